// The installation ID: asked of the back end once per page load (it owns the durable copy), cached
// here, and mirrored in local storage so that a later start can hand it back as the legacy value.
import type { CommandArgs } from '../shell/bridge-map';

export const INSTALLATION_ID_STORAGE_KEY = 'dota-vorn-reporter-install-id';

const INSTALLATION_UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

/** A UUID of versions 1 to 5 with the standard variant, hyphenated, letters in either case. */
export function isInstallationUuid(value: unknown): value is string {
  return typeof value === 'string' && INSTALLATION_UUID.test(value);
}

/** The back end's `initialize_installation_id`; the answer is checked here, so it is taken as unknown. */
export type CommandCall = (
  command: 'initialize_installation_id',
  args: CommandArgs<'initialize_installation_id'>,
) => Promise<unknown>;

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function readLegacyInstallationId(storage: KeyValueStorage): string | null {
  let value: string | null;
  try {
    value = storage.getItem(INSTALLATION_ID_STORAGE_KEY);
  } catch {
    return null;
  }
  return isInstallationUuid(value) ? value : null;
}

export interface InstallationIdSource {
  /** Resolves to the installation ID in lower case; concurrent callers share one back-end request. */
  init(call: CommandCall, storage: KeyValueStorage): Promise<string>;
  /** The cached ID, or null before `init` has succeeded. */
  current(): string | null;
}

/** The web view's local storage. */
export const pageStorage = (): KeyValueStorage => globalThis.localStorage;

/** One cache and one pending start request; the page's composition root holds the page's one. */
export function createInstallationIdSource(): InstallationIdSource {
  let cached: string | null = null;
  let pending: Promise<string> | null = null;

  async function start(call: CommandCall, storage: KeyValueStorage): Promise<string> {
    const answer = await call('initialize_installation_id', { legacyId: readLegacyInstallationId(storage) });
    if (!isInstallationUuid(answer)) throw new Error('Invalid native installation ID');
    const id = answer.toLowerCase();
    cached = id;
    try {
      storage.setItem(INSTALLATION_ID_STORAGE_KEY, id);
    } catch {
      // The back end holds the durable copy; a full or blocked storage only loses the mirror.
    }
    return id;
  }

  return {
    init(call, storage) {
      if (cached !== null) return Promise.resolve(cached);
      if (pending !== null) return pending;
      const request = start(call, storage).finally(() => {
        if (pending === request) pending = null;
      });
      pending = request;
      return request;
    },
    current: () => cached,
  };
}
