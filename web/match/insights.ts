// Loading the player insights of the ten roster players: one batch per roster, viewer and scope,
// two retries of transient failures, answers of an earlier match dropped; and the friendships.
import type { ApiClient } from '../service/api-client';
import type { Clock } from '../service/clock';
import { ApiHttpError, ApiTimeoutError, ApiUnavailableError } from '../service/errors';
import type { MatchFriendships, PlayerInsight, StatisticsScope } from '../service/records';

export type InsightsStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface InsightsState {
  key: string;
  status: InsightsStatus;
  players: ReadonlyMap<number, PlayerInsight>;
}

export type InsightsAction =
  | { type: 'reset' }
  | { type: 'start'; key: string }
  | { type: 'refresh'; key: string }
  | { type: 'apply'; key: string; players: ReadonlyMap<number, PlayerInsight> }
  | { type: 'fail'; key: string; preserveExisting: boolean };

export type LoadResult = 'applied' | 'stale' | 'aborted' | 'transient_failure' | 'permanent_failure';

export const RETRY_WAITS_MS = [2_500, 7_500] as const;
export const FORCED_REFRESH_DELAY_MS = 30_000;

export const IDLE_INSIGHTS: InsightsState = Object.freeze({ key: '', status: 'idle', players: new Map() });

type InsightsClient = Pick<ApiClient, 'getPlayerInsights'>;
type FriendshipsClient = Pick<ApiClient, 'getMatchFriendships'>;

export function insightsKey(
  matchId: number,
  rosterIds: readonly number[],
  viewerId: number | null,
  scope: StatisticsScope = 'ranked',
): string {
  return `${matchId}:${rosterIds.join(',')}:viewer:${viewerId ?? ''}:scope:${scope}`;
}

export function statisticsScopeFor(liveScope: string | null | undefined, gameMode: string | null | undefined): StatisticsScope {
  if (liveScope === 'ranked' || liveScope === 'normal_pvp') return liveScope;
  return gameMode === 'DOTA_GAMEMODE_TURBO' ? 'normal_pvp' : 'ranked';
}

export function isCurrentInsightsAnswer(
  matchId: number,
  currentMatchId: number | null,
  rosterIds: readonly number[],
  players: readonly PlayerInsight[],
): boolean {
  if (matchId !== currentMatchId || players.length > rosterIds.length) return false;
  const seen = new Set<number>();
  for (const player of players) {
    if (!rosterIds.includes(player.dota_id) || seen.has(player.dota_id)) return false;
    seen.add(player.dota_id);
  }
  return true;
}

export async function fetchInsightsBatch(
  client: InsightsClient,
  matchId: number,
  rosterIds: readonly number[],
  viewerId: number | null,
  currentMatch: () => number | null,
  signal: AbortSignal,
  force = false,
  scope?: StatisticsScope,
): Promise<Map<number, PlayerInsight> | null> {
  const viewer = viewerId !== null && rosterIds.includes(viewerId) ? viewerId : null;
  const answer = await client.getPlayerInsights([...rosterIds], viewer, {
    signal,
    ...(force ? { forceRefresh: true } : {}),
    ...(scope ? { statisticsScope: scope } : {}),
  });
  if (!isCurrentInsightsAnswer(matchId, currentMatch(), rosterIds, answer.players)) return null;
  return new Map(answer.players.map((player) => [player.dota_id, player]));
}

export function insightsReducer(state: InsightsState, action: InsightsAction): InsightsState {
  switch (action.type) {
    case 'reset':
      return IDLE_INSIGHTS;
    case 'start':
      return state.key === action.key && state.status !== 'idle'
        ? state
        : { key: action.key, status: 'loading', players: new Map() };
    case 'refresh':
      return state;
    case 'apply':
      return action.key === state.key ? { key: action.key, status: 'ready', players: action.players } : state;
    case 'fail':
      if (action.key !== state.key) return state;
      return action.preserveExisting && state.status === 'ready'
        ? state
        : { key: action.key, status: 'error', players: new Map() };
  }
}

export interface LoadOptions {
  client: InsightsClient;
  key: string;
  matchId: number;
  rosterIds: readonly number[];
  viewerId: number | null;
  currentMatch: () => number | null;
  signal: AbortSignal;
  refresh: boolean;
  scope: StatisticsScope;
  dispatch: (action: InsightsAction) => void;
  deferFailure: boolean;
  clock: Clock;
}

function isTransient(failure: unknown): boolean {
  return (
    failure instanceof ApiTimeoutError ||
    failure instanceof ApiUnavailableError ||
    (failure instanceof ApiHttpError && failure.status >= 500)
  );
}

export async function loadInsights(options: LoadOptions): Promise<LoadResult> {
  const { key, refresh, dispatch } = options;
  dispatch(refresh ? { type: 'refresh', key } : { type: 'start', key });
  const fail = () => {
    if (!options.deferFailure) dispatch({ type: 'fail', key, preserveExisting: refresh });
  };
  try {
    const players = await fetchInsightsBatch(
      options.client,
      options.matchId,
      options.rosterIds,
      options.viewerId,
      options.currentMatch,
      options.signal,
      refresh,
      options.scope,
    );
    if (players === null) {
      fail();
      return 'stale';
    }
    dispatch({ type: 'apply', key, players });
    return 'applied';
  } catch (failure) {
    if (options.signal.aborted) return 'aborted';
    fail();
    return isTransient(failure) ? 'transient_failure' : 'permanent_failure';
  }
}

/** Waits `ms`; false at once or as soon as the signal is cancelled. */
export function delayUnlessAborted(ms: number, signal: AbortSignal, clock: Clock): Promise<boolean> {
  if (signal.aborted) return Promise.resolve(false);
  return new Promise((resolve) => {
    const onAbort = () => {
      clock.clearTimeout(timer);
      resolve(false);
    };
    const timer = clock.setTimeout(() => {
      signal.removeEventListener('abort', onAbort);
      resolve(true);
    }, ms);
    signal.addEventListener('abort', onAbort, { once: true });
  });
}

export async function loadInsightsWithRetries(options: LoadOptions): Promise<LoadResult> {
  for (let attempt = 0; ; attempt += 1) {
    const result = await loadInsights({ ...options, deferFailure: true });
    if (result === 'applied' || result === 'aborted') return result;
    const wait = RETRY_WAITS_MS[attempt];
    if (result !== 'transient_failure' || wait === undefined) {
      options.dispatch({ type: 'fail', key: options.key, preserveExisting: options.refresh });
      return result;
    }
    if (!(await delayUnlessAborted(wait, options.signal, options.clock))) return 'aborted';
  }
}

export interface MatchFriendshipsRecord {
  matchId: number;
  data: MatchFriendships;
}

export async function loadMatchFriendships(
  client: FriendshipsClient,
  matchId: number,
  currentMatch: () => number | null,
  signal: AbortSignal,
): Promise<MatchFriendshipsRecord | null> {
  const data = await client.getMatchFriendships(matchId, { signal });
  if (data === null || signal.aborted || currentMatch() !== matchId) return null;
  return { matchId, data };
}
