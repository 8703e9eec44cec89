import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ManualClock } from '../service/testing/manual-clock';
import { scriptedUpdate, scriptedUpdateAdapter } from '../settings/testing/scripted-updater';
import { UpdateController } from '../settings/update-controller';
import { UpdateSetting } from './UpdateSetting';

afterEach(cleanup);

describe('UpdateSetting', () => {
  it('checks on a click, shows the offer and installs it with the same button', async () => {
    const clock = new ManualClock();
    const scripted = scriptedUpdateAdapter();
    const controller = new UpdateController(scripted.adapter, clock);
    render(<UpdateSetting controller={controller} />);
    expect(screen.getByText('Обновления')).toBeTruthy();
    expect(screen.getByText('Текущая версия: 1.0.6')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Проверить обновления' }));
    await clock.flush();
    expect(screen.getByText('Проверяем…')).toBeTruthy();
    expect((screen.getByRole('button') as HTMLButtonElement).disabled).toBe(true);

    const offer = scriptedUpdate();
    scripted.answerCheck(offer.update, '1.0.6');
    await clock.flush();
    expect(screen.getByText('Доступна 1.0.7')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Обновить' }));
    await clock.flush();
    expect(offer.downloads).toHaveLength(1);
    expect((screen.getByRole('button') as HTMLButtonElement).disabled).toBe(true);
  });
});
