import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ConsoleStatusPanelState, INITIAL_CONSOLE_SNAPSHOT } from '../settings/console-status-panel';
import { createFakeShell } from '../service/testing/fake-shell';
import { ManualClock } from '../service/testing/manual-clock';
import { ConsoleStatusPanel } from './ConsoleStatusPanel';

afterEach(cleanup);

const MISSING = { ...INITIAL_CONSOLE_SNAPSHOT, state: 'file_not_found' as const, message: 'Не найден console.log' };
const FOUND = { ...INITIAL_CONSOLE_SNAPSHOT, state: 'found' as const, message: 'Найден status', match_id: 7 };

describe('ConsoleStatusPanel', () => {
  it('shows the status and match, re-reads, and saves the typed path', async () => {
    const clock = new ManualClock();
    const fake = createFakeShell();
    fake.handle('get_console_log_config', () => ({ path: '/old/console.log' }));
    fake.handle('get_console_status_snapshot', () => ({ ...INITIAL_CONSOLE_SNAPSHOT, state: 'found', message: 'Найден status', match_id: 7, game_state: '<b>STATE</b>' }));
    let rereads = 0;
    fake.handle('reread_last_status', () => (rereads++ === 0 ? Promise.reject('console watcher unavailable') : { ...FOUND }));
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

  // The user corrects the path; the status block already in that log shows without a re-read click.
  it.each([
    ['reads the status of the saved path at once', () => FOUND, 'Найден status', 'Матч 7'],
    ['says when reading the saved path fails', () => Promise.reject('console watcher unavailable'), 'Путь сохранён, но повторное чтение status не удалось', 'MatchID ещё не получен'],
  ])('%s', async (_case, reread, message, matchLine) => {
    const clock = new ManualClock();
    const fake = createFakeShell();
    fake.handle('get_console_log_config', () => ({ path: '/wrong/console.log' }));
    fake.handle('get_console_status_snapshot', () => MISSING);
    fake.handle('set_console_log_path', (args) => ({ path: args?.path.trim() ?? '' }));
    fake.handle('reread_last_status', reread);
    for (const command of ['begin_search_input', 'finish_search_input'] as const) fake.handle(command, () => null);
    const heard: string[] = [];
    const panel = new ConsoleStatusPanelState({ shell: fake, onState: (state) => heard.push(state) });
    panel.start();
    render(<ConsoleStatusPanel panel={panel} />);
    await clock.flush();
    expect(screen.getByText('Не найден console.log')).toBeTruthy();
    const field = screen.getByLabelText('Путь к console.log') as HTMLInputElement;
    fireEvent.input(field, { target: { value: '/right/console.log' } });
    fireEvent.click(screen.getByRole('button', { name: 'Сохранить' }));
    await clock.flush();
    expect(screen.getByText(message)).toBeTruthy();
    expect(screen.getByText(matchLine)).toBeTruthy();
    expect(field.value).toBe('/right/console.log');
    expect(fake.commandsCalled().slice(-3)).toEqual(['set_console_log_path', 'reread_last_status', 'finish_search_input']);
    expect((screen.getByRole('button', { name: 'Сохранить' }) as HTMLButtonElement).disabled).toBe(false);
    panel.dispose();
  });

  it('does not re-read after a refused path', async () => {
    const clock = new ManualClock();
    const fake = createFakeShell();
    fake.handle('get_console_log_config', () => ({ path: '/wrong/console.log' }));
    fake.handle('get_console_status_snapshot', () => MISSING);
    fake.handle('set_console_log_path', () => Promise.reject('Путь к console.log не может быть пустым'));
    fake.handle('reread_last_status', () => FOUND);
    for (const command of ['begin_search_input', 'finish_search_input'] as const) fake.handle(command, () => null);
    const panel = new ConsoleStatusPanelState({ shell: fake });
    panel.start();
    render(<ConsoleStatusPanel panel={panel} />);
    await clock.flush();
    fireEvent.input(screen.getByLabelText('Путь к console.log'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Сохранить' }));
    await clock.flush();
    expect(screen.getByText('Не удалось сохранить путь')).toBeTruthy();
    expect(fake.commandsCalled()).not.toContain('reread_last_status');
    panel.dispose();
  });
});
