import { describe, expect, it } from 'vitest';
import {
  INSTALLATION_ID_STORAGE_KEY,
  createInstallationIdSource,
  readLegacyInstallationId,
  type CommandCall,
  type KeyValueStorage,
} from './installation-id';

const V4 = '0f8fad5b-d9cb-469f-a165-70867728950e';

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (key) => data[key] ?? null,
    setItem: (key, value) => {
      data[key] = value;
    },
  };
}

function scriptedCall(...answers: (string | Error)[]) {
  const calls: Record<string, unknown>[] = [];
  const call: CommandCall = async (command, args) => {
    expect(command).toBe('initialize_installation_id');
    calls.push(args);
    const next = answers.shift();
    if (next instanceof Error) throw next.message;
    return next;
  };
  return { call, calls };
}

describe('readLegacyInstallationId', () => {
  it.each<[string | undefined, string | null]>([
    [V4, V4],
    [V4.toUpperCase(), V4.toUpperCase()],
    ['0f8fad5b-d9cb-169f-8165-70867728950e', '0f8fad5b-d9cb-169f-8165-70867728950e'],
    ['0f8fad5b-d9cb-669f-a165-70867728950e', null],
    ['0f8fad5b-d9cb-469f-c165-70867728950e', null],
    ['0f8fad5b-d9cb-069f-a165-70867728950e', null],
    [` ${V4}`, null],
    ['{' + V4 + '}', null],
    [undefined, null],
  ])('%j -> %j', (stored, expected) => {
    const storage = memoryStorage(stored === undefined ? {} : { [INSTALLATION_ID_STORAGE_KEY]: stored });
    expect(readLegacyInstallationId(storage)).toBe(expected);
  });

  it('treats an unreadable storage as no legacy value', () => {
    const storage = { getItem: () => { throw new Error('SecurityError'); }, setItem: () => undefined };
    expect(readLegacyInstallationId(storage)).toBeNull();
  });
});

describe('initInstallationId', () => {
  it('sends a valid legacy value unchanged and keeps the answer in lower case', async () => {
    const source = createInstallationIdSource();
    const storage = memoryStorage({ [INSTALLATION_ID_STORAGE_KEY]: V4.toUpperCase() });
    const { call, calls } = scriptedCall(V4.toUpperCase());
    expect(source.current()).toBeNull();
    expect(await source.init(call, storage)).toBe(V4);
    expect(calls).toEqual([{ legacyId: V4.toUpperCase() }]);
    expect([source.current(), storage.data[INSTALLATION_ID_STORAGE_KEY]]).toEqual([V4, V4]);
  });

  it('sends null for an invalid legacy value', async () => {
    const { call, calls } = scriptedCall(V4);
    await createInstallationIdSource().init(call, memoryStorage({ [INSTALLATION_ID_STORAGE_KEY]: 'not-a-uuid' }));
    expect(calls).toEqual([{ legacyId: null }]);
  });

  it('shares one request between concurrent callers and never repeats a success', async () => {
    const source = createInstallationIdSource();
    const { call, calls } = scriptedCall(V4, 'unused');
    const storage = memoryStorage();
    const results = await Promise.all([source.init(call, storage), source.init(call, storage)]);
    expect(await source.init(call, storage)).toBe(V4);
    expect([results, calls.length]).toEqual([[V4, V4], 1]);
  });

  it.each<[string, string | Error, string]>([
    ['an answer that is not a UUID', 'abc', 'Invalid native installation ID'],
    ['a version 6 answer', '0f8fad5b-d9cb-669f-a165-70867728950e', 'Invalid native installation ID'],
    ['a failed command', new Error('installation ID state unavailable'), 'installation ID state unavailable'],
  ])('fails on %s, caches nothing, and retries on the next call', async (_, first, failure) => {
    const source = createInstallationIdSource();
    const storage = memoryStorage();
    const { call, calls } = scriptedCall(first, V4);
    const waiting = [source.init(call, storage), source.init(call, storage)];
    for (const attempt of waiting) await expect(attempt).rejects.toSatisfy((e: unknown) => String(e).includes(failure));
    expect([source.current(), storage.data[INSTALLATION_ID_STORAGE_KEY]]).toEqual([null, undefined]);
    expect(await source.init(call, storage)).toBe(V4);
    expect(calls).toHaveLength(2);
  });

  it('succeeds when the storage refuses the copy', async () => {
    const storage = { getItem: () => null, setItem: () => { throw new Error('QuotaExceededError'); } };
    const { call } = scriptedCall(V4);
    expect(await createInstallationIdSource().init(call, storage)).toBe(V4);
  });
});
