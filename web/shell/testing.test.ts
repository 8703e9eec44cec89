import { describe, expect, it } from 'vitest';
import { invoke, listen } from './bridge';
import { installMockBridge } from './testing';

// The stand-in passes on whatever it is given, so the call goes without the typed map.
const rawInvoke = invoke as unknown as (command: string, args?: Record<string, unknown>) => Promise<unknown>;

describe('installMockBridge', () => {
  it('answers calls through the handler and delivers emitted events', async () => {
    const mock = installMockBridge((cmd, args) => {
      if (cmd === 'save_player_note') throw new Error('invalid Dota ID');
      return { cmd, args };
    });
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
    expect(mock.calls.map((c) => c.cmd)).toEqual([
      'get_opening_hotkey',
      'save_player_note',
      'plugin:event|listen',
      'plugin:event|unlisten',
    ]);
    mock.uninstall();
    await expect(invoke('get_opening_hotkey')).rejects.toBe('bridge unavailable');
  });
});
