// Writes overlay states that page tests built into the folder that the back end's contract test
// reads (every file there must pass its reader and validator). The folder comes from
// ORLU_OVERLAY_CONTRACT_DIR, by default build/test/overlay-contract of the repository.
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { NativeOverlaySnapshot } from '../overlay-state';

export const CONTRACT_DIR_VARIABLE = 'ORLU_OVERLAY_CONTRACT_DIR';

export function contractDir(): string {
  const given = process.env[CONTRACT_DIR_VARIABLE];
  if (given) return resolve(given);
  return resolve(dirname(fileURLToPath(import.meta.url)), '../../../build/test/overlay-contract');
}

/** Writes the state as the publisher sends it (revision appended), as `<name>.json`. */
export function writeContractState(name: string, state: NativeOverlaySnapshot, revision = 1): string {
  if (!/^[a-z0-9-]+$/.test(name)) throw new Error(`contract state name must be kebab-case: ${name}`);
  const folder = contractDir();
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${name}.json`);
  writeFileSync(path, JSON.stringify({ ...state, revision }));
  return path;
}
