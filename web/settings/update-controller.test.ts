import { describe, expect, it } from 'vitest';
import type { UpdateDownloadEvent } from '../shell/backend-records';
import { PAGE_VERSION } from '../service/constants';
import { ManualClock } from '../service/testing/manual-clock';
import { scriptedUpdate, scriptedUpdateAdapter } from './testing/scripted-updater';
import {
  UPDATE_INSTALL_TIMEOUT_MS,
  UpdateController,
  UpdateTimeoutError,
  updateErrorText,
  type AvailableUpdate,
  type UpdateState,
} from './update-controller';

function setup() {
  const clock = new ManualClock();
  const scripted = scriptedUpdateAdapter();
  const controller = new UpdateController(scripted.adapter, clock);
  const seen: UpdateState[] = [];
  controller.subscribe((state) => seen.push(state));
  return {
    ...scripted,
    clock,
    controller,
    seen,
    answerCheck: async (update: AvailableUpdate | null, version?: string) => {
      scripted.answerCheck(update, version);
      await clock.flush();
    },
    failCheck: async (failure: unknown) => {
      scripted.failCheck(failure);
      await clock.flush();
    },
  };
}

async function offered() {
  const context = setup();
  const scripted = scriptedUpdate();
  void context.controller.check();
  await context.answerCheck(scripted.update);
  return { ...context, ...scripted };
}

describe('updateErrorText', () => {
  it.each<[string, unknown, string]>([
    ['a page error', new Error('нет сети'), 'Не удалось обновить orlu: нет сети'],
    ['the page time-out', new UpdateTimeoutError(), 'Не удалось обновить orlu: истекло время ожидания'],
    ['a page error without a message', new Error(''), 'Не удалось проверить или установить обновление.'],
    ['a shell rejection', 'cannot reach the update endpoint: timeout', 'Не удалось проверить или установить обновление.'],
    ['the shell being absent', 'shell unavailable', 'Не удалось проверить или установить обновление.'],
    ['nothing', undefined, 'Не удалось проверить или установить обновление.'],
  ])('%s', (_name, failure, text) => {
    expect(updateErrorText(failure)).toBe(text);
  });
});

describe('UpdateController checks', () => {
  it('starts idle with the page version, then shows what the check found', async () => {
    const { controller, answerCheck, seen } = setup();
    expect(controller.getSnapshot()).toEqual({
      status: 'idle',
      currentVersion: PAGE_VERSION,
      nextVersion: null,
      notes: null,
      progress: null,
      error: null,
    });
    const first = controller.check();
    expect(controller.check()).toBe(first);
    expect(controller.getSnapshot().status).toBe('checking');
    await answerCheck(null, '1.0.6-shell');
    await first;
    expect(seen.at(-1)).toEqual({ status: 'up_to_date', currentVersion: '1.0.6-shell', nextVersion: null, notes: null, progress: null, error: null });
  });

  it.each([
    ['the offer names the running version', '1.0.5', '1.0.5'],
    ['the offer names none', '', '1.0.6-shell'],
  ])('an offer: %s', async (_name, offerVersion, shown) => {
    const { controller, answerCheck } = setup();
    void controller.check();
    await answerCheck(scriptedUpdate({ currentVersion: offerVersion, body: '   ' }).update, '1.0.6-shell');
    expect(controller.getSnapshot()).toEqual({ status: 'available', currentVersion: shown, nextVersion: '1.0.7', notes: null, progress: null, error: null });
  });

  it('a failed check after an offer keeps the candidate: the primary action installs it', async () => {
    const { controller, failCheck, downloads } = await offered();
    expect(controller.getSnapshot().notes).toBe('Быстрее');
    void controller.check();
    await failCheck(new Error('нет сети'));
    expect(controller.getSnapshot()).toMatchObject({ status: 'error', nextVersion: '1.0.7', error: 'Не удалось обновить orlu: нет сети' });
    void controller.primaryAction();
    expect(controller.getSnapshot().status).toBe('downloading');
    expect(downloads).toHaveLength(1);
  });

  it('a check without a candidate that fails offers another check', async () => {
    const { controller, failCheck, checks } = setup();
    void controller.check();
    await failCheck('cannot reach the update endpoint');
    expect(controller.getSnapshot()).toMatchObject({ status: 'error', error: 'Не удалось проверить или установить обновление.' });
    void controller.primaryAction();
    expect(checks).toHaveLength(2);
  });

  it.each([
    ['inside the shell', true, 1],
    ['outside the shell', false, 0],
  ])('the start check runs 4000 ms after the dialog is built %s', async (_name, inside, count) => {
    const { controller, clock, checks } = setup();
    controller.scheduleStartCheck(inside);
    await clock.advance(3999);
    expect(checks).toHaveLength(0);
    await clock.advance(1);
    expect(checks).toHaveLength(count);
  });

  it('the start check is cancelled when the dialog goes away first', async () => {
    const { controller, clock, checks } = setup();
    const cancel = controller.scheduleStartCheck(true);
    await clock.advance(2000);
    cancel();
    await clock.advance(10000);
    expect(checks).toHaveLength(0);
  });
});

describe('UpdateController installs', () => {
  type Step = UpdateDownloadEvent | 'complete';
  const started = (contentLength: number | null): Step => ({ event: 'Started', data: { contentLength } });
  const chunk = (chunkLength: number): Step => ({ event: 'Progress', data: { chunkLength } });
  const finished: Step = { event: 'Finished' };

  it.each<[string, Step[], Array<[string, number | null]>]>([
    [
      'a known total, rounded and clamped at 100',
      [started(1000), chunk(333), chunk(334), chunk(400), finished, 'complete'],
      [['downloading', 0], ['downloading', 0], ['downloading', 33], ['downloading', 67], ['downloading', 100], ['installing', 100], ['installing', 100]],
    ],
    [
      'thirds round half away',
      [started(3), chunk(1), chunk(1), chunk(1)],
      [['downloading', 0], ['downloading', 0], ['downloading', 33], ['downloading', 67], ['downloading', 100]],
    ],
    [
      'an unknown total until installation begins',
      [started(null), chunk(10), chunk(5000), finished],
      [['downloading', 0], ['downloading', null], ['downloading', null], ['downloading', null], ['installing', 100]],
    ],
    ['a total of 0 counts as unknown', [started(0), chunk(10)], [['downloading', 0], ['downloading', null], ['downloading', null]]],
  ])('%s', async (_name, steps, expected) => {
    const { controller, downloads, seen, clock } = await offered();
    seen.length = 0;
    void controller.install();
    for (const step of steps) {
      if (step === 'complete') downloads[0]?.done.resolve();
      else downloads[0]?.emit(step);
      await clock.flush();
    }
    expect(seen.map((state) => [state.status, state.progress])).toEqual(expected);
  });

  it('restarts after a completed installation; a failed restart ends in the error', async () => {
    const { controller, downloads, clock, relaunches, failRelaunch } = await offered();
    failRelaunch('restart failed');
    void controller.install();
    downloads[0]?.done.resolve();
    await clock.flush();
    expect(relaunches()).toBe(1);
    expect(controller.getSnapshot()).toMatchObject({ status: 'error', progress: null, error: 'Не удалось проверить или установить обновление.' });
  });

  it('ignores dismiss while downloading or installing, and joins a second install or check', async () => {
    const { controller, downloads, clock, closedCount, checks } = await offered();
    const flight = controller.install();
    expect(controller.install()).toBe(flight);
    expect(controller.check()).toBe(flight);
    controller.dismiss();
    expect(controller.getSnapshot().status).toBe('downloading');
    downloads[0]?.emit({ event: 'Finished' });
    await clock.flush();
    controller.dismiss();
    expect(controller.getSnapshot()).toMatchObject({ status: 'installing', nextVersion: '1.0.7' });
    expect(closedCount()).toBe(0);
    expect(downloads).toHaveLength(1);
    expect(checks).toHaveLength(1);
  });

  it('after a failed installation the offer stays for a retry; dismiss then drops it', async () => {
    const { controller, downloads, clock, closedCount } = await offered();
    void controller.install();
    downloads[0]?.done.reject('minisign: signature does not match');
    await clock.flush();
    expect(controller.getSnapshot()).toMatchObject({ status: 'error', nextVersion: '1.0.7', progress: null });
    void controller.primaryAction();
    expect(downloads).toHaveLength(2);
    downloads[1]?.done.reject('again');
    await clock.flush();
    controller.dismiss();
    expect(controller.getSnapshot()).toEqual({
      status: 'idle',
      currentVersion: '1.0.6',
      nextVersion: null,
      notes: null,
      progress: null,
      error: null,
    });
    expect(closedCount()).toBe(1);
  });

  it('a page time-out stops the back end download and ignores its later events', async () => {
    const { controller, downloads, clock, closedCount } = await offered();
    void controller.install();
    downloads[0]?.emit({ event: 'Started', data: { contentLength: 100 } });
    await clock.advance(UPDATE_INSTALL_TIMEOUT_MS - 1);
    expect(controller.getSnapshot().status).toBe('downloading');
    await clock.advance(1);
    expect(closedCount()).toBe(1);
    expect(controller.getSnapshot()).toMatchObject({ status: 'error', error: 'Не удалось обновить orlu: истекло время ожидания' });
    downloads[0]?.emit({ event: 'Progress', data: { chunkLength: 50 } });
    expect(controller.getSnapshot().status).toBe('error');
    expect(controller.hasCandidate()).toBe(true);
  });

  it('install without a candidate does nothing', async () => {
    const { controller, seen } = setup();
    await controller.install();
    expect(seen).toEqual([]);
  });
});
