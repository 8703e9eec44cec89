import { describe, expect, it } from 'vitest';
import { invoke, listen } from '../../shell/bridge';
import { createFakeShell, installNativeBridge } from './fake-shell';

// The stand-in passes on whatever it is given, so the call goes without the typed map.
const rawInvoke = invoke as unknown as (command: string, args?: Record<string, unknown>) => Promise<unknown>;

describe('the fake shell behind the page bridge', () => {
  it('answers calls through the handlers and delivers emitted events', async () => {
    const mock = createFakeShell();
    mock.handle('get_opening_hotkey', (args) => ({ cmd: 'get_opening_hotkey', args }));
    mock.handle('save_player_note', () => {
      throw new Error('invalid Dota ID');
    });
    const uninstall = installNativeBridge(mock);
    await expect(rawInvoke('get_opening_hotkey', { a: 1 })).resolves.toEqual({
      cmd: 'get_opening_hotkey',
      args: { a: 1 },
    });
    await expect(rawInvoke('save_player_note')).rejects.toBe('invalid Dota ID');
    const seen: unknown[] = [];
    const first = { match_id: 1, viewer_dota_id: null, source: 'lobby_match_id' };
    const stop = await listen('match-id-detected', (e) => seen.push(e.payload));
    mock.emit('match-id-detected', first);
    stop();
    mock.emit('match-id-detected', { ...first, match_id: 2 });
    expect(seen).toEqual([first]);
    expect(mock.calls.map((c) => c.command)).toEqual([
      'get_opening_hotkey',
      'save_player_note',
      'plugin:event|listen',
      'plugin:event|unlisten',
    ]);
    uninstall();
    await expect(invoke('get_opening_hotkey')).rejects.toBe('bridge unavailable');
  });
});
