import { describe, expect, it } from 'vitest';
import type { ApiClient } from '../service/api-client';
import { ApiUnavailableError } from '../service/errors';
import type { LiveMatchPlayersResult, LiveRoster, LocalRosterPlayer } from '../service/records';
import { ManualClock } from '../service/testing/manual-clock';
import { rosterFingerprint, type LocalGsiRoster } from './game-state';
import { LiveRosterLookup, PROBE_WAIT_MS } from './live-roster-lookup';
import { localRosterAsLiveRoster } from './roster-merge';

const MATCH = 55;

function localRoster(base = 100): LocalGsiRoster {
  const players: LocalRosterPlayer[] = Array.from({ length: 10 }, (_, i) => ({
    account_id: base + i,
    player_name: `p${i}`,
    team: i < 5 ? 0 : 1,
    team_slot: i % 5,
  }));
  return { match_id: MATCH, players, fingerprint: rosterFingerprint(players) };
}

const serviceRoster = (local: LocalGsiRoster, source: LiveRoster['source'] = 'dota_gc_sourcetv'): LiveRoster => ({
  ...localRosterAsLiveRoster(local),
  source,
  statistics_scope: 'ranked',
  players: localRosterAsLiveRoster(local).players.map((p) => ({ ...p, hero_id: 3 })),
});

type Live = (signal: AbortSignal | undefined) => Promise<LiveMatchPlayersResult>;
type Enrich = (players: LocalRosterPlayer[], signal: AbortSignal | undefined) => Promise<LiveRoster>;

const untilAbort = (signal: AbortSignal | undefined) =>
  new Promise<never>((_, reject) => signal?.addEventListener('abort', () => reject(new ApiUnavailableError())));

function harness(live: Live, enrich: Enrich) {
  const clock = new ManualClock(0);
  const calls: string[] = [];
  const client = {
    getLiveMatchPlayers: (_: number, target: string, options?: { signal?: AbortSignal }) => {
      calls.push(`live@${clock.now()}:${target}`);
      return live(options?.signal);
    },
    enrichLocalGsiRoster: (_: number, players: LocalRosterPlayer[], options?: { signal?: AbortSignal }) => {
      calls.push(`enrich@${clock.now()}`);
      return enrich(players, options?.signal);
    },
  } as unknown as Pick<ApiClient, 'getLiveMatchPlayers' | 'enrichLocalGsiRoster'>;
  return { clock, calls, lookup: new LiveRosterLookup(client, clock) };
}

async function settle<T>(clock: ManualClock, promise: Promise<T>, ms = 0): Promise<T> {
  let value: T | undefined;
  void promise.then((v) => (value = v));
  await clock.advance(ms);
  return value as T;
}

describe('LiveRosterLookup', () => {
  it('without a local roster is the plain service request, failures included', async () => {
    const h = harness(() => Promise.reject(new ApiUnavailableError()), () => Promise.reject(new Error('no')));
    await expect(h.lookup.lookup(MATCH, '765', new AbortController().signal)).rejects.toBeInstanceOf(ApiUnavailableError);
    expect(h.calls).toEqual(['live@0:765']);
  });

  it('answers the local roster after the 300 ms probe when the enrichment fails', async () => {
    const local = localRoster();
    const h = harness(untilAbort, () => Promise.reject(new ApiUnavailableError()));
    h.lookup.setRoster(local);
    const result = await settle(h.clock, h.lookup.lookup(MATCH, null, new AbortController().signal), PROBE_WAIT_MS);
    expect(h.calls).toEqual(['live@0:', `enrich@${PROBE_WAIT_MS}`]);
    expect(result).toEqual({ state: 'ready', data: localRosterAsLiveRoster(local) });
    expect(result.state === 'ready' && result.data.players[0]).toMatchObject({ status: 'Без статуса', hero_id: null, dota_id: 100 });
  });

  it('takes the enrichment when the probe gives nothing, and the service roster once it has the same teams', async () => {
    const local = localRoster();
    const enriched = serviceRoster(local, 'local_gsi');
    const answers: LiveMatchPlayersResult[] = [{ state: 'not_ready', retryAfterMs: 2000 }, { state: 'not_ready', retryAfterMs: 2000 }, { state: 'ready', data: serviceRoster(local) }];
    const h = harness(async () => answers.shift()!, async () => enriched);
    h.lookup.setRoster(local);
    const signal = new AbortController().signal;
    expect(await settle(h.clock, h.lookup.lookup(MATCH, null, signal))).toEqual({ state: 'ready', data: enriched });
    expect(await settle(h.clock, h.lookup.lookup(MATCH, null, signal))).toEqual({ state: 'ready', data: enriched });
    const third = await settle(h.clock, h.lookup.lookup(MATCH, null, signal));
    expect(third.state === 'ready' && third.data.source).toBe('dota_gc_sourcetv');
  });

  it('keeps the known roster when the service lists other teams', async () => {
    const local = localRoster();
    const other = serviceRoster(localRoster(500));
    const h = harness(async () => ({ state: 'ready', data: other }), () => Promise.reject(new Error('no')));
    h.lookup.setRoster(local);
    const signal = new AbortController().signal;
    await settle(h.clock, h.lookup.lookup(MATCH, null, signal));
    const later = await settle(h.clock, h.lookup.lookup(MATCH, null, signal));
    expect(later).toEqual({ state: 'ready', data: localRosterAsLiveRoster(local) });
  });

  it('restarts the probe and enrichment for a roster with another fingerprint, and not for an equal one', async () => {
    const h = harness(untilAbort, async (players) => ({ ...localRosterAsLiveRoster(localRoster(players[0]!.account_id)) }));
    const signal = new AbortController().signal;
    expect(h.lookup.setRoster(localRoster())).toBe(true);
    await settle(h.clock, h.lookup.lookup(MATCH, null, signal), PROBE_WAIT_MS);
    expect(h.lookup.setRoster(localRoster())).toBe(false);
    expect(h.lookup.setRoster(localRoster(300))).toBe(true);
    h.calls.length = 0;
    await settle(h.clock, h.lookup.lookup(MATCH, null, signal), PROBE_WAIT_MS);
    expect(h.calls).toEqual([`live@${PROBE_WAIT_MS}:`, `enrich@${2 * PROBE_WAIT_MS}`]);
    expect(h.lookup.setRoster(null)).toBe(true);
    expect(h.lookup.setRoster(null)).toBe(false);
  });
});
