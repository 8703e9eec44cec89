import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { invoke, isInsideShell, listen } from './bridge';

// The transport itself, without the typed map: these tests send what the map would refuse.
const rawInvoke = invoke as unknown as (command: string, args?: Record<string, unknown>) => Promise<unknown>;
const rawListen = listen as unknown as (
  event: string,
  handler: (event: { payload: unknown }) => void,
) => Promise<() => void>;

// The script the back end injects, read from the file the back end embeds, so that both sides are
// tested together.
function injectedScript(token: string): string {
  const script = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../src/shell/bridge_script.js'), 'utf8');
  return script.replaceAll('@HANDLER@', 'orlu').replaceAll('@TOKEN@', token);
}

interface Posted {
  token: string;
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}
type Answer = (message: Posted) => Promise<unknown>;

let answer: Answer = async () => ({ ok: true, value: null });
const posted: Posted[] = [];

function dispatchEvent(event: string, payload: unknown): void {
  (window.__orluBridge as unknown as { dispatchEvent(e: string, p: unknown): void }).dispatchEvent(
    event,
    payload,
  );
}

describe('without the shell', () => {
  it('rejects calls and subscriptions with "bridge unavailable"', async () => {
    await expect(invoke('plugin:app|version')).rejects.toBe('bridge unavailable');
    await expect(listen('console-status', () => undefined)).rejects.toBe('bridge unavailable');
    expect(isInsideShell()).toBe(false);
  });
});

describe('over the injected script', () => {
  beforeAll(() => {
    (window as unknown as { webkit: unknown }).webkit = {
      messageHandlers: {
        orlu: {
          // As the shell does: the call comes as JSON text and is answered as JSON text.
          postMessage: async (text: string) => {
            const message = JSON.parse(text) as Posted;
            posted.push(message);
            return JSON.stringify(await answer(message));
          },
        },
      },
    };
    new Function(injectedScript('0123-abcd'))();
  });

  beforeEach(() => {
    posted.length = 0;
    answer = async () => ({ ok: true, value: null });
  });

  it('knows it runs inside the shell', () => {
    expect(isInsideShell()).toBe(true);
  });

  it('posts the token, a call number, the command and JSON arguments', async () => {
    answer = async (message) => ({ ok: true, value: { echoed: message.args } });
    const date = new Date(Date.UTC(2024, 0, 2));
    await expect(rawInvoke('save_player_note', { dotaId: 5, text: 'hi', skipped: undefined, date }))
      .resolves.toEqual({ echoed: { dotaId: 5, text: 'hi', date: '2024-01-02T00:00:00.000Z' } });
    await invoke('get_opening_hotkey');
    expect(posted).toHaveLength(2);
    expect(posted[0]?.token).toBe('0123-abcd');
    expect(posted[0]?.cmd).toBe('save_player_note');
    expect(posted[1]?.args).toEqual({});
    expect(posted[1]?.id).toBeGreaterThan(posted[0]?.id ?? Infinity);
  });

  it.each([
    ['a refusal', async () => ({ ok: false, error: 'invalid Dota ID' }), 'invalid Dota ID'],
    ['a failed post', async () => Promise.reject(new Error('handler gone')), 'handler gone'],
    ['no reply', async () => undefined, 'no reply'],
  ])('rejects with the bare text on %s', async (_name, reply, text) => {
    answer = reply as Answer;
    await expect(rawInvoke('save_player_note', {})).rejects.toBe(text);
  });

  it('rejects arguments that are not JSON without posting', async () => {
    await expect(rawInvoke('save_player_note', { big: 1n })).rejects.toMatch(
      /^arguments are not JSON: /,
    );
    expect(posted).toHaveLength(0);
  });

  it('delivers events to listeners until they unlisten', async () => {
    let nextEventId = 40;
    answer = async (message) => ({
      ok: true,
      value: message.cmd === 'plugin:event|listen' ? nextEventId++ : null,
    });
    const first: unknown[] = [];
    const second: unknown[] = [];
    const stopFirst = await rawListen('console-status', (e) => {
      first.push(e.payload);
      throw new Error('a failing handler does not stop the others');
    });
    const stopSecond = await rawListen('console-status', (e) =>
      second.push(e.payload),
    );
    expect(posted.map((m) => [m.cmd, m.args['event']])).toEqual([
      ['plugin:event|listen', 'console-status'],
      ['plugin:event|listen', 'console-status'],
    ]);
    expect(typeof posted[0]?.args['handler']).toBe('number');

    dispatchEvent('console-status', { state: 'found' });
    dispatchEvent('match-reset', null);
    stopFirst();
    stopFirst();
    dispatchEvent('console-status', { state: 'waiting' });
    stopSecond();
    dispatchEvent('console-status', { state: 'error' });

    expect(first).toEqual([{ state: 'found' }]);
    expect(second).toEqual([{ state: 'found' }, { state: 'waiting' }]);
    const unlistens = posted.filter((m) => m.cmd === 'plugin:event|unlisten');
    expect(unlistens.map((m) => m.args)).toEqual([
      { event: 'console-status', eventId: 40 },
      { event: 'console-status', eventId: 41 },
    ]);
  });

  it('drops the handler when the subscription is refused', async () => {
    answer = async () => ({ ok: false, error: 'invalid event name' });
    const seen: unknown[] = [];
    await expect(rawListen('bad name!', (e) => seen.push(e.payload))).rejects.toBe(
      'invalid event name',
    );
    dispatchEvent('bad name!', 1);
    expect(seen).toEqual([]);
  });
});
