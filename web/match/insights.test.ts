import { describe, expect, it } from 'vitest';
import type { ApiClient } from '../service/api-client';
import { ApiHttpError, ApiInvalidResponseError, ApiTimeoutError, ApiUnavailableError } from '../service/errors';
import type { PlayerInsight } from '../service/records';
import { insight } from '../service/testing/fixtures';
import { ManualClock } from '../service/testing/manual-clock';
import {
  IDLE_INSIGHTS,
  insightsKey,
  insightsReducer,
  isCurrentInsightsAnswer,
  loadInsightsWithRetries,
  statisticsScopeFor,
  type InsightsAction,
  type InsightsState,
  type LoadResult,
} from './insights';

const IDS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
const players = (ids: number[]) => ids.map((id) => insight(id) as unknown as PlayerInsight);

describe('insights key and scope', () => {
  it('writes the match, the roster, an empty viewer part without a viewer and the scope', () => {
    expect(insightsKey(5, [1, 2], null)).toBe('5:1,2:viewer::scope:ranked');
    expect(insightsKey(5, [1, 2], 2, 'normal_pvp')).toBe('5:1,2:viewer:2:scope:normal_pvp');
  });

  it.each<[string | null, string | null, string]>([
    ['normal_pvp', 'DOTA_GAMEMODE_AP', 'normal_pvp'],
    ['ranked', 'DOTA_GAMEMODE_TURBO', 'ranked'],
    [null, 'DOTA_GAMEMODE_TURBO', 'normal_pvp'],
    ['turbo', null, 'ranked'],
  ])('live scope %j with game mode %j', (scope, mode, expected) => {
    expect(statisticsScopeFor(scope, mode)).toBe(expected);
  });

  it.each<[string, number | null, PlayerInsight[], boolean]>([
    ['the asked players', 5, players([1, 2]), true],
    ['another current match', 6, players([1]), false],
    ['a player twice', 5, players([1, 1]), false],
    ['a player not asked for', 5, players([11]), false],
  ])('answer check: %s', (_, current, answer, ok) => {
    expect(isCurrentInsightsAnswer(5, current, IDS, answer)).toBe(ok);
  });
});

describe('insightsReducer', () => {
  const ready: InsightsState = { key: 'k', status: 'ready', players: new Map([[1, players([1])[0]!]]) };
  it.each<[string, InsightsState, InsightsAction, Partial<InsightsState> | 'same']>([
    ['start of the same key keeps the state', ready, { type: 'start', key: 'k' }, 'same'],
    ['start of a new key loads with no players', ready, { type: 'start', key: 'j' }, { key: 'j', status: 'loading' }],
    ['refresh keeps the state', ready, { type: 'refresh', key: 'k' }, 'same'],
    ['apply of another key is dropped', ready, { type: 'apply', key: 'j', players: new Map() }, 'same'],
    ['a failed refresh keeps the ready data', ready, { type: 'fail', key: 'k', preserveExisting: true }, 'same'],
    ['a failure drops the data', ready, { type: 'fail', key: 'k', preserveExisting: false }, { status: 'error' }],
    ['reset', ready, { type: 'reset' }, { key: '', status: 'idle' }],
  ])('%s', (_, state, action, expected) => {
    const next = insightsReducer(state, action);
    if (expected === 'same') expect(next).toBe(state);
    else expect(next).toMatchObject(expected);
  });
});

describe('loadInsightsWithRetries', () => {
  function run(answers: (() => Promise<PlayerInsight[]>)[], signal = new AbortController().signal) {
    const clock = new ManualClock(0);
    const times: number[] = [];
    const client = {
      getPlayerInsights: () => {
        times.push(clock.now());
        const next = answers.shift() ?? (() => Promise.reject(new Error('no more')));
        return next().then((list) => ({ players: list }));
      },
    } as unknown as Pick<ApiClient, 'getPlayerInsights'>;
    let state = IDLE_INSIGHTS;
    const states: string[] = [];
    const key = insightsKey(5, IDS, null);
    let result: LoadResult | undefined;
    void loadInsightsWithRetries({
      client,
      key,
      matchId: 5,
      rosterIds: IDS,
      viewerId: null,
      currentMatch: () => 5,
      signal,
      refresh: false,
      scope: 'ranked',
      deferFailure: false,
      clock,
      dispatch: (action) => {
        state = insightsReducer(state, action);
        states.push(state.status);
      },
    }).then((r) => (result = r));
    return { clock, times, states: () => states, result: () => result, state: () => state };
  }
  const fail = (error: unknown) => () => Promise.reject(error);
  const ok = () => Promise.resolve(players(IDS));

  it('applies the data on the third attempt after two transient failures, with no error in between', async () => {
    const h = run([fail(new ApiTimeoutError()), fail(new ApiHttpError(503)), ok]);
    await h.clock.advance(10_000);
    expect(h.times).toEqual([0, 2500, 10_000]);
    expect(h.result()).toBe('applied');
    expect(h.states()).toEqual(['loading', 'loading', 'loading', 'ready']);
    expect(h.state().players.size).toBe(10);
  });

  it.each<[string, unknown, LoadResult]>([
    ['a 404', new ApiHttpError(404), 'permanent_failure'],
    ['an invalid answer', new ApiInvalidResponseError('Invalid player insights response'), 'permanent_failure'],
  ])('fails at once on %s', async (_, error, expected) => {
    const h = run([fail(error)]);
    await h.clock.advance(20_000);
    expect(h.times).toEqual([0]);
    expect(h.result()).toBe(expected);
    expect(h.state().status).toBe('error');
  });

  it('gives up after the third transient failure', async () => {
    const h = run([fail(new ApiUnavailableError()), fail(new ApiUnavailableError()), fail(new ApiUnavailableError())]);
    await h.clock.advance(20_000);
    expect(h.times).toEqual([0, 2500, 10_000]);
    expect(h.result()).toBe('transient_failure');
    expect(h.states().at(-1)).toBe('error');
  });

  it('ends as aborted when cancelled during a wait', async () => {
    const controller = new AbortController();
    const h = run([fail(new ApiUnavailableError())], controller.signal);
    await h.clock.advance(1000);
    controller.abort();
    await h.clock.advance(20_000);
    expect(h.result()).toBe('aborted');
    expect(h.times).toEqual([0]);
    expect(h.clock.pendingTimers()).toBe(0);
  });
});
