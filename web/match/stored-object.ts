// Reading one JSON object kept under a local-storage key: a missing key reads as "{}"; anything
// that is not an object, or a failed read, gives null.
import { isJsonObject } from '../service/record-checks';

export interface TextStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** Keys of the stored maps: a Dota ID in decimal. */
export const DECIMAL_KEY = /^[0-9]+$/;

export const pageStorage = (): TextStorage => globalThis.localStorage;

export function readStoredObject(storage: TextStorage, key: string): Record<string, unknown> | null {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(key) ?? '{}');
    return isJsonObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}
