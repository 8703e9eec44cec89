import { describe, expect, it } from 'vitest';
import type { LiveMatchPlayersResult, LiveRoster } from '../service/records';
import { liveRoster, rosterPlayer } from '../service/testing/fixtures';
import { ManualClock } from '../service/testing/manual-clock';
import { LiveRosterPoller, type RosterLookup, type RosterStatus } from './live-roster-poller';

const MATCH = 8000000001;
const roster = (overrides: Record<string, unknown> = {}) => liveRoster(MATCH, overrides) as unknown as LiveRoster;
const ready = (data: LiveRoster): LiveMatchPlayersResult => ({ state: 'ready', data });
const unnamed = () => roster({ players: Array.from({ length: 10 }, (_, slot) => rosterPlayer(slot, { player_name: String(1000 + slot) })) });

function harness(answer: (n: number) => LiveMatchPlayersResult | Promise<LiveMatchPlayersResult>) {
  const clock = new ManualClock(0);
  const poller = new LiveRosterPoller(clock);
  const times: number[] = [];
  const lookup: RosterLookup = (_, signal) => {
    times.push(clock.now());
    const result = answer(times.length);
    return result instanceof Promise
      ? Promise.race([result, new Promise<never>((_, reject) => signal.addEventListener('abort', () => reject(new Error('cancelled'))))])
      : Promise.resolve(result);
  };
  const rosters: LiveRoster[] = [];
  const statuses: RosterStatus[] = [];
  const stop = poller.subscribe(MATCH, lookup, (r) => rosters.push(r), (s) => statuses.push(s));
  return { clock, poller, times, rosters, statuses, stop, lookup };
}

describe('live-roster poller timeline', () => {
  it('polls every 4 s up to 88 s, at 90 s, then every 15 s, and stops at the first scheduling at or after 30 min', async () => {
    const h = harness(() => ready(unnamed()));
    await h.clock.advance(2_000_000);
    const expected = [
      ...Array.from({ length: 23 }, (_, i) => i * 4000),
      90_000,
      ...Array.from({ length: 113 }, (_, i) => 105_000 + i * 15_000),
    ];
    expect(expected.at(-1)).toBe(1_785_000);
    expect(h.times).toEqual(expected);
    expect(h.poller.entry(MATCH)).toBeUndefined();
    expect(h.clock.pendingTimers()).toBe(0);
  });

  it.each<[number, number]>([
    [1_000, 2_200],
    [60_000, 60_000],
  ])('waits at least 2.2 s after a not-ready answer with retryAfterMs %d', async (retry, wait) => {
    const h = harness(() => ({ state: 'not_ready', retryAfterMs: retry }));
    await h.clock.advance(wait * 2);
    expect(h.times).toEqual([0, wait, wait * 2]);
    expect(h.statuses).toEqual(['loading']);
  });

  it('says a service that answers 503 is failing, keeps its wait, and loads again on a plain not-ready answer', async () => {
    const answers: LiveMatchPlayersResult[] = [
      { state: 'not_ready', retryAfterMs: 5_000, unavailable: true },
      { state: 'not_ready', retryAfterMs: 1_000 },
    ];
    const h = harness((n) => answers[n - 1] ?? ready(unnamed()));
    await h.clock.advance(5_000 + 2_200);
    expect(h.times).toEqual([0, 5_000, 7_200]);
    expect(h.statuses).toEqual(['loading', 'retrying', 'loading', 'ready']);
    h.stop();
  });

  it('retries after 15 s while no roster is known, after 4 s once one is, and keeps the roster', async () => {
    const h = harness((n) => (n === 2 ? ready(unnamed()) : Promise.reject(new Error('down'))));
    await h.clock.advance(15_000 + 4_000 + 4_000);
    expect(h.times).toEqual([0, 15_000, 19_000, 23_000]);
    expect(h.statuses).toEqual(['loading', 'retrying', 'ready']);
    expect(h.rosters).toHaveLength(1);
    h.stop();
  });

  it('stops as soon as heroes and names are complete when answers carry no scope', async () => {
    const h = harness(() => ready(roster()));
    await h.clock.advance(60_000);
    expect(h.times).toEqual([0]);
  });

  it('with a scope of null keeps polling until 90 s of roster age, then stops at the next answer', async () => {
    const h = harness(() => ready(roster({ statistics_scope: null })));
    await h.clock.advance(200_000);
    expect(h.times.at(-1)).toBe(90_000);
  });

  it('with a settled scope stops after the second answer carrying it', async () => {
    const h = harness(() => ready(roster({ statistics_scope: 'ranked' })));
    await h.clock.advance(60_000);
    expect(h.times).toEqual([0, 4000]);
  });

  it('shares one entry between subscribers; the second gets the status at once and the roster with the next answer', async () => {
    const h = harness(() => ready(unnamed()));
    await h.clock.advance(0);
    const second: (LiveRoster | RosterStatus)[] = [];
    const stop = h.poller.subscribe(MATCH, h.lookup, (r) => second.push(r), (s) => second.push(s));
    expect(second).toEqual(['ready']);
    await h.clock.advance(4000);
    expect(h.times).toEqual([0, 4000]);
    expect(second).toHaveLength(2);
    stop();
    h.stop();
    await h.clock.advance(0);
    expect(h.poller.entry(MATCH)).toBeUndefined();
  });

  it('a subscriber coming back in the same turn with another lookup cancels the running one, repolls with the new one and keeps the roster', async () => {
    const h = harness((n) => (n === 1 ? ready(unnamed()) : new Promise(() => undefined)));
    await h.clock.advance(4000);
    expect(h.times).toEqual([0, 4000]);
    const calls: string[] = [];
    h.stop();
    const again = h.poller.subscribe(MATCH, async () => {
      calls.push('new');
      return ready(unnamed());
    }, () => undefined);
    await h.clock.advance(0);
    expect(calls).toEqual(['new']);
    expect(h.poller.entry(MATCH)?.roster).not.toBeNull();
    again();
  });

  it('ignores an answer with other players and gives the listeners the unchanged roster', async () => {
    const other = roster({ players: Array.from({ length: 10 }, (_, slot) => rosterPlayer(slot + 20)) });
    const h = harness((n) => ready(n === 1 ? unnamed() : other));
    await h.clock.advance(4000);
    expect(h.rosters).toHaveLength(2);
    expect(h.rosters[1]).toBe(h.rosters[0]);
    h.stop();
  });
});
