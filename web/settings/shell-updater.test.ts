import { describe, expect, it } from 'vitest';
import type { UpdateCheckAnswer, UpdateDownloadEvent } from '../shell/backend-records';
import { createShellUpdateAdapter } from './shell-updater';
import { createFakeShell } from '../service/testing/fake-shell';
import { ManualClock } from '../service/testing/manual-clock';

const offer = (rid: number, version = '1.0.7'): UpdateCheckAnswer => ({
  rid,
  currentVersion: '1.0.6',
  version,
  date: null,
  body: 'notes',
  rawJson: { version, url: 'https://example.invalid/p' },
});

function setup() {
  const clock = new ManualClock();
  const fake = createFakeShell();
  const offers = [offer(1), offer(2)];
  fake.handle('plugin:app|version', () => '1.0.6');
  fake.handle('plugin:updater|check', () => offers.shift() ?? null);
  fake.handle('plugin:resources|close', () => null);
  fake.handle('plugin:updater|download_and_install', (args) => {
    const name = args?.onEvent as `update-progress-${number}`;
    fake.emit(name, { event: 'Started', data: { contentLength: 10 } });
    fake.emit(name, { event: 'Progress', data: { chunkLength: 10 } });
    fake.emit(name, { event: 'Finished' });
    return null;
  });
  return { clock, fake, adapter: createShellUpdateAdapter(fake, clock) };
}

describe('the shell update adapter', () => {
  it('checks with the time-out, downloads on a progress event of its own, and stops listening after', async () => {
    const { fake, adapter } = setup();
    expect(await adapter.currentVersion()).toBe('1.0.6');
    const update = await adapter.check(10000);
    expect(update).toMatchObject({ version: '1.0.7', currentVersion: '1.0.6', rawJson: { version: '1.0.7' } });
    const events: UpdateDownloadEvent[] = [];
    await update?.downloadAndInstall((event) => events.push(event), 120000);
    expect(events.map((event) => event.event)).toEqual(['Started', 'Progress', 'Finished']);
    const download = fake.calls.find((call) => call.command === 'plugin:updater|download_and_install');
    expect(download?.args).toEqual({ rid: 1, onEvent: 'update-progress-1', timeoutMs: 120000 });
    expect(fake.calls.find((call) => call.command === 'plugin:updater|check')?.args).toEqual({ timeoutMs: 10000 });
    expect(fake.listenerCount('update-progress-1')).toBe(0);
  });

  it('a released offer is asked for again before a retry downloads it', async () => {
    const { fake, adapter } = setup();
    const update = await adapter.check(10000);
    await update?.close();
    await update?.close();
    await update?.downloadAndInstall(() => undefined, 120000);
    expect(fake.commandsCalled('plugin:')).toEqual([
      'plugin:updater|check',
      'plugin:resources|close',
      'plugin:updater|check',
      'plugin:updater|download_and_install',
    ]);
    expect(fake.calls.at(-1)?.args).toMatchObject({ rid: 2 });
  });

  it('a retry fails when the offer is gone or changed, releasing a changed one', async () => {
    const { fake, adapter } = setup();
    const answers = [offer(4), offer(5, '1.0.8'), null];
    fake.handle('plugin:updater|check', () => answers.shift());
    const update = await adapter.check(10000);
    await update?.close();
    for (let retry = 0; retry < 2; retry += 1) {
      await expect(update?.downloadAndInstall(() => undefined, 120000)).rejects.toBe('the update is no longer offered');
    }
    expect(fake.calls.filter((call) => call.command === 'plugin:resources|close').map((call) => call.args)).toEqual([
      { rid: 4 },
      { rid: 5 },
    ]);
    expect(fake.commandsCalled('plugin:updater|download')).toEqual([]);
  });

  it('a check that outlives its time-out fails and its late offer is released', async () => {
    const { clock, fake, adapter } = setup();
    let answer: (value: UpdateCheckAnswer) => void = () => undefined;
    fake.handle('plugin:updater|check', () => new Promise((resolve) => (answer = resolve)));
    const check = adapter.check(10000);
    const verdict = expect(check).rejects.toThrow('истекло время ожидания');
    await clock.advance(10000);
    await verdict;
    answer(offer(9));
    await clock.flush();
    expect(fake.calls.at(-1)).toEqual({ command: 'plugin:resources|close', args: { rid: 9 } });
  });
});
