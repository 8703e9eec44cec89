// The client of the maker's service: every answer is checked before a caller sees it, and every
// failure is one of the four error classes of errors.ts.
import { systemClock, type Clock, type TimerId } from './clock';
import { DEFAULT_TIMEOUT_MS, PAGE_VERSION, PLAYER_INSIGHTS_TIMEOUT_MS, SERVICE_BASE_URL } from './constants';
import { ApiHttpError, ApiInvalidResponseError, ApiTimeoutError, ApiUnavailableError } from './errors';
import { isInstallationUuid } from './installation-id';
import { normalizeName } from './names';
import { readLatestGsi } from './latest-gsi';
import {
  isDraftRecommendRequest,
  isDraftRecommendResponse,
  isFeedbackResponse,
  isHeartbeatRequest,
  isHeartbeatResponse,
  isIncidentCreateResponse,
  isJsonObject,
  isLiveRoster,
  isMatchFriendships,
  isOwnIncident,
  isPlayerInsight,
  isPlayerNameSearchResponse,
  isPositiveId,
  isServiceErrorBody,
} from './record-checks';
import {
  STATISTICS_SCOPES,
  type DraftRecommendRequest,
  type DraftRecommendResponse,
  type FeedbackRequest,
  type FeedbackResponse,
  type HeartbeatRequest,
  type HeartbeatResponse,
  type IncidentCreateRequest,
  type IncidentCreateResponse,
  type LatestGsi,
  type LiveMatchPlayersResult,
  type LiveRoster,
  type LocalRosterPlayer,
  type MatchFriendships,
  type OwnIncident,
  type PlayerInsight,
  type PlayerInsightsRequest,
  type PlayerInsightsResult,
  type PlayerNameSearchResponse,
  type RegistryPlayer,
  type RegistrySuggestion,
  type StatisticsScope,
} from './records';
import { mapRegistryPlayer, mapRegistrySuggestion } from './registry-mapping';
import { notReadyRetryDelayMs, parseRetryAfterSeconds } from './retry-after';
import type { HttpTransport, TransportResponse } from './transport';

export interface ApiClientOptions {
  baseUrl?: string;
  /** The shell's HTTP client inside the shell, the web view's fetch outside it. */
  transport: HttpTransport;
  timeoutMs?: number;
  /** The installation ID sent with each request: a fixed value, or a source read at each request
   * (the cached ID once known); absent, none is sent. */
  orluId?: string | null | (() => string | null);
  clock?: Clock;
}

export interface CallOptions {
  signal?: AbortSignal;
}

export interface PlayerInsightsOptions extends CallOptions {
  forceRefresh?: boolean;
  statisticsScope?: StatisticsScope | null;
}

export interface ApiClient {
  recommendDraft(request: DraftRecommendRequest, options?: CallOptions): Promise<DraftRecommendResponse>;
  sendHeartbeat(payload: HeartbeatRequest, options?: CallOptions): Promise<HeartbeatResponse>;
  createFeedback(text: string, options?: CallOptions): Promise<FeedbackResponse>;
  searchPlayers(query: string): Promise<RegistrySuggestion[]>;
  searchPlayerProfiles(name: string): Promise<PlayerNameSearchResponse>;
  getPlayer(id: string | number): Promise<RegistryPlayer | null>;
  enrichLocalGsiRoster(matchId: number, players: LocalRosterPlayer[], options?: CallOptions): Promise<LiveRoster>;
  getLiveMatchPlayers(matchId: number, targetSteamId64: string, options?: CallOptions): Promise<LiveMatchPlayersResult>;
  getMatchFriendships(matchId: number, options?: CallOptions): Promise<MatchFriendships | null>;
  getPlayerInsights(
    dotaIds: readonly number[],
    viewerDotaId: number | null,
    options?: PlayerInsightsOptions,
  ): Promise<PlayerInsightsResult>;
  createIncident(request: IncidentCreateRequest): Promise<IncidentCreateResponse>;
  getOwnIncidents(installId: string): Promise<OwnIncident[]>;
  getLatestGsi(): Promise<LatestGsi | null>;
}

interface RequestPlan {
  method: 'GET' | 'POST';
  path: string;
  query?: Record<string, string>;
  body?: unknown;
  timeoutMs?: number;
  expectedStatus?: number;
  signal?: AbortSignal | undefined;
}

const isSuccess = (status: number) => status >= 200 && status <= 299;

async function readJson(response: TransportResponse): Promise<unknown> {
  return JSON.parse(await response.text()) as unknown;
}

function invalid(message: string): ApiInvalidResponseError {
  return new ApiInvalidResponseError(message);
}

// An internal signal that aborts with the caller's, and a time-out that aborts it too.
class CallGuard {
  readonly controller = new AbortController();
  timedOut = false;
  private readonly timer: TimerId;
  private readonly onCallerAbort = () => this.controller.abort(this.callerSignal?.reason);

  constructor(
    private readonly clock: Clock,
    timeoutMs: number,
    private readonly callerSignal: AbortSignal | undefined,
  ) {
    if (callerSignal?.aborted) this.controller.abort(callerSignal.reason);
    else callerSignal?.addEventListener('abort', this.onCallerAbort, { once: true });
    this.timer = clock.setTimeout(() => {
      this.timedOut = true;
      this.controller.abort(new ApiTimeoutError());
    }, timeoutMs);
  }

  get signal(): AbortSignal {
    return this.controller.signal;
  }

  release(): void {
    this.clock.clearTimeout(this.timer);
    this.callerSignal?.removeEventListener('abort', this.onCallerAbort);
  }
}

function withScope(roster: LiveRoster): LiveRoster {
  if (!Object.hasOwn(roster, 'statistics_scope')) return roster;
  const scope = STATISTICS_SCOPES.find((value) => value === roster.statistics_scope) ?? null;
  return { ...roster, statistics_scope: scope };
}

function hasDistinct<T>(values: readonly T[]): boolean {
  return new Set(values).size === values.length;
}

export function createApiClient(options: ApiClientOptions): ApiClient {
  const rawBase = options.baseUrl ?? SERVICE_BASE_URL;
  const baseUrl = new URL(rawBase.endsWith('/') ? rawBase : `${rawBase}/`);
  const { transport } = options;
  const timeoutMs = options.timeoutMs ?? DEFAULT_TIMEOUT_MS;
  const clock = options.clock ?? systemClock;
  const orluId = options.orluId;

  function urlFor(path: string, query?: Record<string, string>): string {
    const url = new URL(path.replace(/^\//, ''), baseUrl);
    if (query) url.search = new URLSearchParams(query).toString();
    return url.toString();
  }

  function headersFor(extra: Record<string, string>): Record<string, string> {
    const id = typeof orluId === 'function' ? orluId() : orluId;
    return isInstallationUuid(id) ? { ...extra, 'X-Orlu-ID': id } : { ...extra };
  }

  function send(plan: RequestPlan, signal: AbortSignal, extraHeaders: Record<string, string> = {}) {
    const post = plan.method === 'POST';
    return transport(urlFor(plan.path, plan.query), {
      method: plan.method,
      headers: headersFor(post ? { ...extraHeaders, 'content-type': 'application/json' } : extraHeaders),
      signal,
      ...(post ? { body: JSON.stringify(plan.body) } : {}),
    });
  }

  // Resolves with the parsed body, or null for a GET answered 404.
  async function request(plan: RequestPlan): Promise<unknown> {
    const guard = new CallGuard(clock, plan.timeoutMs ?? timeoutMs, plan.signal);
    try {
      let response: TransportResponse;
      try {
        response = await send(plan, guard.signal);
      } catch {
        throw guard.timedOut ? new ApiTimeoutError() : new ApiUnavailableError();
      }
      if (guard.signal.aborted) {
        response.discard?.();
        throw new ApiTimeoutError();
      }
      if (plan.method === 'GET' && response.status === 404) {
        response.discard?.();
        return null;
      }
      const expected = plan.expectedStatus;
      if (!isSuccess(response.status) || (expected !== undefined && response.status !== expected)) {
        const body = await readJson(response).catch(() => undefined);
        throw new ApiHttpError(
          response.status,
          isServiceErrorBody(body) ? body.detail.code : null,
          parseRetryAfterSeconds(response.headers.get('retry-after')),
        );
      }
      try {
        return await readJson(response);
      } catch {
        throw invalid('Invalid JSON');
      }
    } finally {
      guard.release();
    }
  }

  function checked<T>(body: unknown, check: (value: unknown) => value is T, message: string): T {
    if (!check(body)) throw invalid(message);
    return body;
  }

  async function getLiveMatchPlayers(
    matchId: number,
    targetSteamId64: string,
    callOptions: CallOptions = {},
  ): Promise<LiveMatchPlayersResult> {
    const callerSignal = callOptions.signal;
    const guard = new CallGuard(clock, timeoutMs, callerSignal);
    const plan: RequestPlan = {
      method: 'GET',
      path: `/api/v1/matches/${encodeURIComponent(String(matchId))}/live-players`,
      ...(targetSteamId64 !== '' ? { query: { target_steam_id64: targetSteamId64 } } : {}),
    };
    try {
      const response = await transport(urlFor(plan.path, plan.query), {
        method: 'GET',
        headers: headersFor({}),
        signal: guard.signal,
        cache: 'no-store',
      });
      if (response.status === 202 || response.status === 503) {
        response.discard?.();
        return {
          state: 'not_ready',
          retryAfterMs: notReadyRetryDelayMs(response.headers.get('retry-after'), clock.now()),
          ...(response.status === 503 && { unavailable: true as const }),
        };
      }
      if (!isSuccess(response.status)) {
        response.discard?.();
        throw new ApiHttpError(response.status);
      }
      let body: unknown;
      try {
        body = await readJson(response);
      } catch {
        throw invalid('Invalid live players JSON');
      }
      if (!isLiveRoster(body) || body.match_id !== matchId) throw invalid('Invalid live players response');
      return { state: 'ready', data: withScope(body) };
    } catch (error) {
      if (error instanceof ApiHttpError || error instanceof ApiInvalidResponseError) throw error;
      if (callerSignal?.aborted) throw callerSignal.reason;
      if (guard.timedOut) throw new ApiTimeoutError();
      throw new ApiUnavailableError();
    } finally {
      guard.release();
    }
  }

  return {
    async recommendDraft(draft, { signal } = {}) {
      if (!isDraftRecommendRequest(draft)) throw invalid('Invalid draft recommendation request');
      const body = await request({ method: 'POST', path: '/api/v1/draft/recommend', body: draft, signal });
      const answer = checked(body, isDraftRecommendResponse, 'Invalid draft recommendation response');
      if (answer.required_position !== draft.required_position) throw invalid('Invalid draft recommendation response');
      return answer;
    },

    async sendHeartbeat(payload, { signal } = {}) {
      if (!isHeartbeatRequest(payload)) throw invalid('Invalid heartbeat payload');
      // Keys in their fixed order, each only when known.
      const ordered: HeartbeatRequest = {
        ...(payload.device_fingerprint_hash !== undefined
          ? { device_fingerprint_hash: payload.device_fingerprint_hash }
          : {}),
        ...(payload.app_version !== undefined ? { app_version: payload.app_version } : {}),
        ...(payload.dota_account_id !== undefined ? { dota_account_id: payload.dota_account_id } : {}),
      };
      const body = await request({ method: 'POST', path: '/api/v1/client/heartbeat', body: ordered, signal });
      return checked(body, isHeartbeatResponse, 'Invalid heartbeat response');
    },

    async createFeedback(text, { signal } = {}) {
      const feedback: FeedbackRequest = { text, type: 'feedback', client_version: PAGE_VERSION };
      const body = await request({
        method: 'POST',
        path: '/api/v1/client/feedback',
        body: feedback,
        expectedStatus: 201,
        signal,
      });
      return checked(body, isFeedbackResponse, 'Invalid feedback response');
    },

    async searchPlayers(query) {
      const body = await request({ method: 'GET', path: '/api/v1/players/search', query: { q: query.trim() } });
      if (!Array.isArray(body) || !body.every(isJsonObject)) throw invalid('Invalid suggestions');
      return body.map(mapRegistrySuggestion);
    },

    async searchPlayerProfiles(name) {
      const normalized = normalizeName(name);
      if ([...normalized].length < 2) return { query: normalized, matches: [] };
      const body = await request({ method: 'GET', path: '/players/search', query: { name: normalized } });
      return checked(body, isPlayerNameSearchResponse, 'Invalid name search');
    },

    async getPlayer(id) {
      const body = await request({ method: 'GET', path: `/api/v1/players/${encodeURIComponent(String(id))}` });
      return body === null ? null : mapRegistryPlayer(body);
    },

    async enrichLocalGsiRoster(matchId, players, { signal } = {}) {
      const accountIds = Array.isArray(players) ? players.map((player) => player?.account_id) : [];
      if (!isPositiveId(matchId) || accountIds.length !== 10 || !hasDistinct(accountIds)) {
        throw invalid('Invalid local GSI roster');
      }
      const body = await request({
        method: 'POST',
        path: `/api/v1/matches/${matchId}/local-roster/enrich`,
        body: { players },
        signal,
      });
      if (!isLiveRoster(body) || body.match_id !== matchId || body.source !== 'local_gsi') {
        throw invalid('Invalid local roster enrichment response');
      }
      return withScope(body);
    },

    getLiveMatchPlayers,

    async getMatchFriendships(matchId, { signal } = {}) {
      if (!isPositiveId(matchId)) throw invalid('Invalid match ID');
      const body = await request({ method: 'GET', path: `/api/v1/matches/${matchId}/friendships`, signal });
      return body === null ? null : checked(body, isMatchFriendships, 'Invalid friendships response');
    },

    async getPlayerInsights(dotaIds, viewerDotaId, { forceRefresh, statisticsScope, signal } = {}) {
      if (
        !Array.isArray(dotaIds) ||
        dotaIds.length < 1 ||
        dotaIds.length > 10 ||
        !dotaIds.every(isPositiveId) ||
        !hasDistinct(dotaIds)
      ) {
        throw invalid('Invalid insights request');
      }
      const insightsRequest: PlayerInsightsRequest = {
        dota_ids: [...dotaIds],
        ...(isPositiveId(viewerDotaId) ? { viewer_dota_id: viewerDotaId } : {}),
        ...(forceRefresh === true ? { force_refresh: true } : {}),
        ...(statisticsScope ? { statistics_scope: statisticsScope } : {}),
      };
      const body = await request({
        method: 'POST',
        path: '/api/v1/player-insights/batch',
        body: insightsRequest,
        timeoutMs: PLAYER_INSIGHTS_TIMEOUT_MS,
        signal,
      });
      if (!isJsonObject(body) || !Array.isArray(body['players'])) throw invalid('Invalid player insights response');
      const asked = new Set(dotaIds);
      const kept = new Set<number>();
      const players: PlayerInsight[] = [];
      for (const element of body['players'] as unknown[]) {
        if (!isPlayerInsight(element) || !asked.has(element.dota_id) || kept.has(element.dota_id)) continue;
        kept.add(element.dota_id);
        players.push(element);
      }
      return { players };
    },

    async createIncident(incident) {
      const body = await request({ method: 'POST', path: '/incidents', body: incident });
      return checked(body, isIncidentCreateResponse, 'Invalid incident create response');
    },

    async getOwnIncidents(installId) {
      const body = await request({ method: 'GET', path: '/incidents/mine', query: { reporter_install_id: installId } });
      if (!Array.isArray(body) || !body.every(isOwnIncident)) throw invalid('Invalid incidents list');
      return body;
    },

    async getLatestGsi() {
      const body = await request({ method: 'GET', path: '/api/v1/gsi/latest' });
      return body === null ? null : readLatestGsi(body);
    },
  };
}
