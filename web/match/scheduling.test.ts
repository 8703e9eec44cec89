import { describe, expect, it } from 'vitest';
import { ManualClock } from '../service/testing/manual-clock';
import { createAdaptivePoller, KeyedTimers, RefreshKeySet } from './scheduling';

describe('RefreshKeySet', () => {
  it('keeps its keys for the same match and forgets them for another or none', () => {
    const keys = new RefreshKeySet();
    keys.activate(5);
    keys.add('a');
    keys.activate(5);
    expect(keys.has('a')).toBe(true);
    keys.activate(6);
    expect(keys.size()).toBe(0);
    keys.add('b');
    keys.activate(null);
    expect(keys.has('b')).toBe(false);
  });
});

describe('KeyedTimers', () => {
  it('runs only the second of two timers of one name and forgets a name before its action', async () => {
    const clock = new ManualClock(0);
    const timers = new KeyedTimers(clock);
    const ran: string[] = [];
    timers.schedule('toast', () => ran.push('first'), 2600);
    timers.schedule('toast', () => ran.push(`second ${timers.size()}`), 2600);
    await clock.advance(2600);
    expect(ran).toEqual(['second 0']);
  });

  it('cancels by prefix', async () => {
    const clock = new ManualClock(0);
    const timers = new KeyedTimers(clock);
    const ran: string[] = [];
    for (const name of ['native-settings-copy', 'copy', 'toast']) timers.schedule(name, () => ran.push(name), 1500);
    timers.cancelPrefix('native-');
    expect(timers.size()).toBe(2);
    await clock.advance(1500);
    expect(ran).toEqual(['copy', 'toast']);
    timers.schedule('copy', () => ran.push('late'), 10);
    timers.clear();
    await clock.advance(100);
    expect(ran).toHaveLength(2);
    expect(clock.pendingTimers()).toBe(0);
  });
});

describe('createAdaptivePoller', () => {
  it('runs at once, then after each run by the delay of that moment; a wake during a run reruns at its end', async () => {
    const clock = new ManualClock(0);
    const runs: number[] = [];
    let release: (() => void) | null = null;
    let delay = 2000;
    const poller = createAdaptivePoller(
      () => {
        runs.push(clock.now());
        return runs.length === 2 ? new Promise<void>((resolve) => (release = resolve)) : Promise.resolve();
      },
      () => delay,
      clock,
    );
    await clock.advance(2000);
    expect(runs).toEqual([0, 2000]);
    poller.wake();
    delay = 10000;
    await clock.advance(500);
    release!();
    await clock.advance(0);
    expect(runs).toEqual([0, 2000, 2500]);
    await clock.advance(9999);
    expect(runs).toHaveLength(3);
    poller.wake();
    expect(runs).toEqual([0, 2000, 2500, 12499]);
    poller.stop();
    await clock.advance(60000);
    expect(runs).toHaveLength(4);
    expect(clock.pendingTimers()).toBe(0);
  });
});
