import { describe, expect, it } from 'vitest';
import { deferred } from '../service/testing/deferred';
import { createFakeShell } from '../service/testing/fake-shell';
import { INIT_FAILED_TEXT } from './App';
import { bootstrap } from './bootstrap';
import { createPageServices } from './page-services';

describe('bootstrap', () => {
  it('renders nothing before the ID answer, and only the failure text (showing the window once) when it fails', async () => {
    const root = document.createElement('div');
    const answer = deferred<string>();
    const shell = createFakeShell();
    shell.handle('initialize_installation_id', () => answer.promise);
    shell.handle('plugin:window|show', () => Promise.reject('not granted'));
    const started = bootstrap(root, createPageServices(shell));
    await Promise.resolve();
    expect(root.innerHTML).toBe('');
    answer.reject('refused');
    await started;
    expect(root.textContent).toBe(INIT_FAILED_TEXT);
    expect(shell.commandsCalled('plugin:window|show')).toHaveLength(1);
  });
});
