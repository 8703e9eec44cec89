import { describe, expect, it } from 'vitest';
import { invoke, listen } from './bridge';
import { installMockBridge } from './testing';

describe('installMockBridge', () => {
  it('answers calls through the handler and delivers emitted events', async () => {
    const mock = installMockBridge((cmd, args) => {
      if (cmd === 'save_player_note') throw new Error('invalid Dota ID');
      return { cmd, args };
    });
    await expect(invoke('get_opening_hotkey', { a: 1 })).resolves.toEqual({
      cmd: 'get_opening_hotkey',
      args: { a: 1 },
    });
    await expect(invoke('save_player_note')).rejects.toBe('invalid Dota ID');
    const seen: unknown[] = [];
    const stop = await listen('match-reset', (e) => seen.push(e.payload));
    mock.emit('match-reset', 1);
    stop();
    mock.emit('match-reset', 2);
    expect(seen).toEqual([1]);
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
