import { describe, expect, it } from 'vitest';
import { createShellAdapter } from './shell';
import { createFakeShell } from './testing/fake-shell';
import { createWindowBridge } from './window-bridge';

function setup() {
  const fake = createFakeShell();
  for (const command of ['hide_window', 'begin_search_input', 'finish_search_input', 'open_product_link', 'plugin:window|minimize'] as const) {
    fake.handle(command, () => null);
  }
  fake.handle('plugin:window|show', () => {
    throw 'plugin:window|show not allowed';
  });
  return { fake, bridge: createWindowBridge(createShellAdapter(fake).invoke) };
}

describe('window bridge', () => {
  it('maps each operation to its command', async () => {
    const { fake, bridge } = setup();
    await bridge.hideWindow();
    await bridge.minimizeWindow();
    await bridge.beginSearchInput();
    await bridge.finishSearchInput();
    await bridge.openProductLink('https://t.example/orl');
    expect(fake.calls).toEqual([
      { command: 'hide_window', args: undefined },
      { command: 'plugin:window|minimize', args: { label: 'main' } },
      { command: 'begin_search_input', args: undefined },
      { command: 'finish_search_input', args: undefined },
      { command: 'open_product_link', args: { url: 'https://t.example/orl' } },
    ]);
  });

  it('asks for the show once, also after the refusal, and resolves', async () => {
    const { fake, bridge } = setup();
    await bridge.showWindowOnce();
    await bridge.showWindowOnce();
    expect(fake.calls).toEqual([{ command: 'plugin:window|show', args: { label: 'main' } }]);
  });

  it('passes a failure on to the caller', async () => {
    const { fake, bridge } = setup();
    fake.handle('begin_search_input', () => {
      throw 'main window unavailable';
    });
    await expect(bridge.beginSearchInput()).rejects.toBe('main window unavailable');
  });
});
