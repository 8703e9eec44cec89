import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { ManualClock } from '../service/testing/manual-clock';
import { scriptedUpdate, scriptedUpdateAdapter } from '../settings/testing/scripted-updater';
import { UpdateController } from '../settings/update-controller';
import { UpdateDialog } from './UpdateDialog';

afterEach(cleanup);

function setup(insideShell: boolean) {
  const clock = new ManualClock();
  const scripted = scriptedUpdateAdapter();
  const controller = new UpdateController(scripted.adapter, clock);
  render(<UpdateDialog controller={controller} insideShell={insideShell} />);
  return { clock, scripted, controller };
}

describe('UpdateDialog', () => {
  it('offers the version found by the start check, shows the download, the failure and closes on "Позже"', async () => {
    const { clock, scripted } = setup(true);
    await clock.advance(4000);
    const offer = scriptedUpdate({ body: '<img src=x onerror=alert(1)>' });
    scripted.answerCheck(offer.update);
    await clock.flush();

    expect(screen.getByText('Обновление orlu')).toBeTruthy();
    expect(screen.getByRole('heading').textContent).toBe('Доступна версия 1.0.7');
    expect(screen.getByText('Текущая: 1.0.6 · Новая: 1.0.7')).toBeTruthy();
    expect(screen.getByText('<img src=x onerror=alert(1)>')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Обновить' }));
    offer.downloads[0]?.emit({ event: 'Started', data: { contentLength: null } });
    await clock.flush();
    expect(screen.getByText('Загружаем…')).toBeTruthy();
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('12');
    expect((screen.getByRole('button', { name: 'Позже' }) as HTMLButtonElement).disabled).toBe(true);

    offer.downloads[0]?.done.reject('cannot download the update: timeout');
    await clock.flush();
    expect(screen.getByRole('alert').textContent).toBe('Не удалось проверить или установить обновление.');
    expect(screen.getByRole('button', { name: 'Повторить' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Позже' }));
    await clock.flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(offer.closedCount()).toBe(1);
  });

  it('starts no check by itself outside the shell', async () => {
    const { clock, scripted } = setup(false);
    await clock.advance(60000);
    expect(scripted.checks).toHaveLength(0);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
