import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { createShellAdapter } from '../service/shell';
import { createFakeShell } from '../service/testing/fake-shell';
import { ManualClock } from '../service/testing/manual-clock';
import { HotkeySetting } from './HotkeySetting';

afterEach(cleanup);

describe('HotkeySetting', () => {
  it('captures a combination, shows the refusal, and resets to the default', async () => {
    const clock = new ManualClock();
    const fake = createFakeShell();
    fake.handle('get_opening_hotkey', () => 'Alt+F5');
    fake.handle('begin_search_input', () => null);
    fake.handle('finish_search_input', () => null);
    fake.handle('set_opening_hotkey', (args) => (args?.hotkey === 'Ctrl+Q' ? Promise.reject('hotkey taken') : args?.hotkey));
    render(<HotkeySetting invoke={createShellAdapter(fake).invoke} storage={{ getItem: () => null, setItem: () => undefined }} />);
    await clock.flush();
    expect(screen.getByText('Открыть ORLU')).toBeTruthy();
    expect(screen.getByText('Alt+F5')).toBeTruthy();
    expect(screen.getByText('Можно назначить одну клавишу или сочетание.')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Изменить' }));
    await clock.flush();
    expect(screen.getByText('Нажмите клавишу или сочетание…')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Сбросить' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(document.body, { code: 'ControlLeft', key: 'Control', ctrlKey: true });
    expect(screen.getByText('Ctrl+…')).toBeTruthy();
    fireEvent.keyDown(document.body, { code: 'KeyQ', key: 'q', ctrlKey: true });
    await clock.flush();
    expect(screen.getByText('Не удалось назначить сочетание')).toBeTruthy();
    expect(screen.getByText('Alt+F5')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Сбросить' }));
    await clock.flush();
    expect(screen.getByText('Ctrl+Shift+D')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Сбросить' }) as HTMLButtonElement).disabled).toBe(true);

    fireEvent.click(screen.getByRole('button', { name: 'Изменить' }));
    await clock.flush();
    fireEvent.click(screen.getByRole('button', { name: 'Отмена' }));
    expect(screen.getByRole('button', { name: 'Изменить' })).toBeTruthy();
  });
});
