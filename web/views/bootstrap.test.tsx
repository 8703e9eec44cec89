import { describe, expect, it, vi } from 'vitest';
import { INIT_FAILED_TEXT } from './App';
import { bootstrap } from './bootstrap';

describe('bootstrap', () => {
  it('renders nothing before the ID answer, and only the failure text (showing the window once) when it fails', async () => {
    const root = document.createElement('div');
    let fail: (reason: unknown) => void = () => undefined;
    const showWindow = vi.fn(() => Promise.reject(new Error('not granted')));
    const started = bootstrap({ root, initId: () => new Promise<string>((_, reject) => (fail = reject)), showWindow });
    await Promise.resolve();
    expect(root.innerHTML).toBe('');
    fail('refused');
    await started;
    expect(root.textContent).toBe(INIT_FAILED_TEXT);
    expect(showWindow).toHaveBeenCalledTimes(1);
  });
});
