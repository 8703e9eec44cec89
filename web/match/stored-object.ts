// Reading one JSON object kept under a local-storage key: a missing key reads as "{}"; anything
// that is not an object, or a failed read, gives null.
import type { KeyValueStorage } from '../service/installation-id';
import { isJsonObject } from '../service/record-checks';

/** Keys of the stored maps: a Dota ID in decimal. */
export const DECIMAL_KEY = /^[0-9]+$/;

export function readStoredObject(storage: KeyValueStorage, key: string): Record<string, unknown> | null {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(key) ?? '{}');
    return isJsonObject(parsed) ? parsed : null;
  } catch {
    return null;
  }
}
