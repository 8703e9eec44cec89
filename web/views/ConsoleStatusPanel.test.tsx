import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ConsoleStatusPanelState, INITIAL_CONSOLE_SNAPSHOT } from '../service/console-status-panel';
import { createFakeShell } from '../service/testing/fake-shell';
import { ManualClock } from '../service/testing/manual-clock';
import { ConsoleStatusPanel } from './ConsoleStatusPanel';

afterEach(cleanup);

describe('ConsoleStatusPanel', () => {
  it('shows the status and match, re-reads, and saves the typed path', async () => {
    const clock = new ManualClock();
    const fake = createFakeShell();
    fake.handle('get_console_log_config', () => ({ path: '/old/console.log' }));
    fake.handle('get_console_status_snapshot', () => ({ ...INITIAL_CONSOLE_SNAPSHOT, state: 'found', message: 'Найден status', match_id: 7, game_state: '<b>STATE</b>' }));
    fake.handle('reread_last_status', () => Promise.reject('console watcher unavailable'));
    fake.handle('set_console_log_path', (args) => ({ path: args?.path.trim() ?? '' }));
    for (const command of ['begin_search_input', 'finish_search_input'] as const) fake.handle(command, () => null);
    const panel = new ConsoleStatusPanelState({ shell: fake });
    panel.start();
    render(<ConsoleStatusPanel panel={panel} />);
    await clock.flush();

    expect(screen.getByText('Dota console.log')).toBeTruthy();
    expect(screen.getByText('Найден status')).toBeTruthy();
    // Outside text is shown as text, never as markup.
    expect(screen.getByText('Матч 7 · <b>STATE</b>')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Перечитать status' }));
    await clock.flush();
    expect(screen.getByText('Ошибка повторного чтения status')).toBeTruthy();

    const field = screen.getByLabelText('Путь к console.log') as HTMLInputElement;
    expect(field.value).toBe('/old/console.log');
    fireEvent.focus(field);
    fireEvent.input(field, { target: { value: ' /new/console.log ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Сохранить' }));
    await clock.flush();
    expect(field.value).toBe('/new/console.log');
    expect(screen.getByText('Найден status')).toBeTruthy();
    expect(fake.commandsCalled()).toContain('begin_search_input');
    panel.dispose();
  });
});
