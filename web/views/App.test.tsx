import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderApp, text, type ViewHarness } from './testing/view-harness';

let harness: ViewHarness | null = null;
afterEach(() => {
  harness?.unmount();
  harness = null;
});

describe('App frame', () => {
  it('starts the heartbeat and re-applies the stored hotkey once, and stops both listeners when it goes away', async () => {
    const reapply = vi.fn(async () => undefined);
    const heartbeat = { start: vi.fn(), stop: vi.fn() };
    const view = renderApp(undefined, { reapplyOpeningHotkey: reapply, heartbeat });
    harness = view;
    await view.settle();
    expect(heartbeat.start).toHaveBeenCalledTimes(1);
    expect(view.shell.commandsCalled('plugin:window|show')).toHaveLength(1);
    expect(view.shell.listenerCount('overlay-escape')).toBe(1);
    await act(() => view.services.screen.addReportedName('someone'));
    await view.settle();
    expect(reapply).toHaveBeenCalledTimes(1);
    view.unmount();
    harness = null;
    expect(heartbeat.stop).toHaveBeenCalledTimes(1);
    expect(view.shell.listenerCount('overlay-escape')).toBe(0);
  });

  it('shows the footer links and version, and the links open through the back end', async () => {
    const view = renderApp();
    harness = view;
    await view.settle();
    const links = [...view.root.querySelectorAll('.product-link')];
    expect(links.map((link) => link.textContent)).toEqual(['Telegram', 'Что нового']);
    expect(text(view.root.querySelector('.footer-version'))).toBe('v1.0.6');
    (links[0] as HTMLElement).click();
    await view.settle();
    expect(view.shell.commandsCalled('open_product_link')).toHaveLength(1);
  });
});
