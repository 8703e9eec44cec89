import { describe, expect, it } from 'vitest';
import { createApiClient, type ApiClient, type ApiClientOptions } from './api-client';
import { ApiHttpError, ApiInvalidResponseError, ApiTimeoutError, ApiUnavailableError, searchErrorText } from './errors';
import { createInstallationIdSource } from './installation-id';
import type { DraftRecommendRequest, LocalRosterPlayer } from './records';
import { createFakeTransport, never, type FakeAnswer, type FakeHandler } from './testing/fake-http';
import {
  draftResponse,
  feedbackAccepted,
  heartbeatOk,
  insight,
  liveRoster,
  ownIncident,
  peerStats,
} from './testing/fixtures';
import { ManualClock } from './testing/manual-clock';

const BASE = 'https://svc.test';
const ID = '0f8fad5b-d9cb-469f-a165-70867728950e';
const MATCH = 8000000001;

function setup(handler: FakeHandler, options: Partial<ApiClientOptions> & { ignoreAbort?: boolean } = {}) {
  const { ignoreAbort, ...clientOptions } = options;
  const fake = createFakeTransport(handler, ignoreAbort ? { ignoreAbort } : {});
  const clock = new ManualClock();
  const api = createApiClient({ baseUrl: BASE, orluId: ID, clock, transport: fake.transport, ...clientOptions });
  return { api, fake, clock };
}

const answer =
  (status: number, body?: unknown, headers?: Record<string, string>): FakeHandler =>
  () => ({ status, ...(body !== undefined ? { body } : {}), ...(headers ? { headers } : {}) });

// Outcome of a call as one comparable value.
async function outcome(promise: Promise<unknown>): Promise<unknown> {
  try {
    return { ok: await promise };
  } catch (error) {
    if (error instanceof ApiHttpError) return { http: error.status };
    if (error instanceof ApiInvalidResponseError) return { invalid: error.message };
    if (error instanceof ApiTimeoutError) return 'timeout';
    if (error instanceof ApiUnavailableError) return 'unavailable';
    return { other: String(error) };
  }
}

function track<T>(promise: Promise<T>) {
  const state: { settled: boolean; result?: Promise<unknown> } = { settled: false };
  state.result = outcome(promise.finally(() => (state.settled = true)));
  return state;
}

const draftRequest: DraftRecommendRequest = { side: 'radiant', required_position: 2, known_heroes: [], top_k: 10 };
const localPlayers: LocalRosterPlayer[] = Array.from({ length: 10 }, (_, slot) => ({
  account_id: 1000 + slot,
  player_name: `p${slot}`,
  team: slot < 5 ? 0 : 1,
  team_slot: slot % 5,
}));
const registryPlayer = {
  id: 77,
  officialName: 'Official',
  professionalName: '',
  status: 'Руинер',
  reportsThisWeek: 1,
  reports30Days: 2,
  reportsTotal: 3,
  violationBreakdown: [{ type: 'feeding', count: 2 }],
  manuallyModerated: false,
  lastConfirmedIncident: null,
  incidents: [{ type: 'feeding', matchId: null, note: 'kept' }],
};

interface Operation {
  name: string;
  call: (api: ApiClient) => Promise<unknown>;
  method: 'GET' | 'POST';
  url: string;
  body?: unknown;
  valid: unknown;
  validStatus?: number;
  /** What a 404 gives. */
  notFound: unknown;
}

const operations: Operation[] = [
  {
    name: 'recommendDraft',
    call: (api) => api.recommendDraft(draftRequest),
    method: 'POST',
    url: `${BASE}/api/v1/draft/recommend`,
    body: draftRequest,
    valid: draftResponse(),
    notFound: { http: 404 },
  },
  {
    name: 'sendHeartbeat',
    call: (api) => api.sendHeartbeat({ dota_account_id: 5, app_version: '1.0.6' }),
    method: 'POST',
    url: `${BASE}/api/v1/client/heartbeat`,
    body: { app_version: '1.0.6', dota_account_id: 5 },
    valid: heartbeatOk,
    notFound: { http: 404 },
  },
  {
    name: 'createFeedback',
    call: (api) => api.createFeedback(' thanks '),
    method: 'POST',
    url: `${BASE}/api/v1/client/feedback`,
    body: { text: ' thanks ', type: 'feedback', client_version: '1.0.6' },
    valid: feedbackAccepted,
    validStatus: 201,
    notFound: { http: 404 },
  },
  {
    name: 'searchPlayers',
    call: (api) => api.searchPlayers('  Ivan Petrov '),
    method: 'GET',
    url: `${BASE}/api/v1/players/search?q=Ivan+Petrov`,
    valid: [{ id: 3, officialName: 'Ivan', professionalName: 'IP', status: 'Токсик' }],
    notFound: { invalid: 'Invalid suggestions' },
  },
  {
    name: 'searchPlayerProfiles',
    call: (api) => api.searchPlayerProfiles('  Иван  Петров '),
    method: 'GET',
    url: `${BASE}/players/search?name=${encodeURIComponent('иван петров').replace(/%20/g, '+')}`,
    valid: { query: 'иван петров', matches: [] },
    notFound: { invalid: 'Invalid name search' },
  },
  {
    name: 'getPlayer',
    call: (api) => api.getPlayer('a/b 7'),
    method: 'GET',
    url: `${BASE}/api/v1/players/a%2Fb%207`,
    valid: registryPlayer,
    notFound: { ok: null },
  },
  {
    name: 'enrichLocalGsiRoster',
    call: (api) => api.enrichLocalGsiRoster(MATCH, localPlayers),
    method: 'POST',
    url: `${BASE}/api/v1/matches/${MATCH}/local-roster/enrich`,
    body: { players: localPlayers },
    valid: liveRoster(MATCH, { source: 'local_gsi' }),
    notFound: { http: 404 },
  },
  {
    name: 'getLiveMatchPlayers',
    call: (api) => api.getLiveMatchPlayers(MATCH, '76561197960266729'),
    method: 'GET',
    url: `${BASE}/api/v1/matches/${MATCH}/live-players?target_steam_id64=76561197960266729`,
    valid: liveRoster(MATCH),
    notFound: { http: 404 },
  },
  {
    name: 'getMatchFriendships',
    call: (api) => api.getMatchFriendships(MATCH),
    method: 'GET',
    url: `${BASE}/api/v1/matches/${MATCH}/friendships`,
    valid: { relationships: [{ account_id_a: 1, account_id_b: 2 }], accounts: [] },
    notFound: { ok: null },
  },
  {
    name: 'getPlayerInsights',
    call: (api) => api.getPlayerInsights([7, 8], 0, { forceRefresh: true, statisticsScope: 'ranked' }),
    method: 'POST',
    url: `${BASE}/api/v1/player-insights/batch`,
    body: { dota_ids: [7, 8], force_refresh: true, statistics_scope: 'ranked' },
    valid: { players: [insight(7)] },
    notFound: { http: 404 },
  },
  {
    name: 'createIncident',
    call: (api) =>
      api.createIncident({
        dota_id: 5,
        player_name: 'x',
        observed_name: 'x',
        match_id: null,
        category: 'feeding',
        description: '  ten chars at least ',
        evidence_url: null,
        reporter_install_id: ID,
      }),
    method: 'POST',
    url: `${BASE}/incidents`,
    body: {
      dota_id: 5,
      player_name: 'x',
      observed_name: 'x',
      match_id: null,
      category: 'feeding',
      description: '  ten chars at least ',
      evidence_url: null,
      reporter_install_id: ID,
    },
    valid: { incident_id: 9, status: 'pending', resolved_player_id: null },
    notFound: { http: 404 },
  },
  {
    name: 'getOwnIncidents',
    call: (api) => api.getOwnIncidents(ID),
    method: 'GET',
    url: `${BASE}/incidents/mine?reporter_install_id=${ID}`,
    valid: [ownIncident()],
    notFound: { invalid: 'Invalid incidents list' },
  },
  {
    name: 'getLatestGsi',
    call: (api) => api.getLatestGsi(),
    method: 'GET',
    url: `${BASE}/api/v1/gsi/latest`,
    valid: { receivedAt: '2024-05-01T12:00:00Z', payload: { map: {} } },
    notFound: { ok: null },
  },
];

describe('operations', () => {
  it.each(operations)('$name sends its request', async (op) => {
    const { api, fake } = setup(answer(op.validStatus ?? 200, op.valid));
    const result = await outcome(op.call(api));
    expect(result).toHaveProperty('ok');
    expect(fake.requests).toHaveLength(1);
    const request = fake.requests[0]!;
    expect([request.method, request.url]).toEqual([op.method, op.url]);
    expect(request.headers['X-Orlu-ID']).toBe(ID);
    if (op.method === 'POST') {
      expect(request.headers['content-type']).toBe('application/json');
      expect(JSON.parse(request.body ?? 'null')).toEqual(op.body);
      // The keys go out in the order the service documents.
      expect(request.body).toBe(JSON.stringify(op.body));
    } else {
      expect(request.body).toBeUndefined();
    }
  });

  it.each(operations)('$name by status: 404, 500, an invalid body', async (op) => {
    const codes = [
      await outcome(op.call(setup(answer(404, { detail: { code: 'missing' } })).api)),
      await outcome(op.call(setup(answer(500, {})).api)),
      await outcome(op.call(setup(() => ({ status: op.validStatus ?? 200, rawBody: '{not json' })).api)),
    ];
    const invalidJson = op.name === 'getLiveMatchPlayers' ? 'Invalid live players JSON' : 'Invalid JSON';
    expect(codes).toEqual([op.notFound, { http: 500 }, { invalid: invalidJson }]);
  });

  it('createFeedback counts only 201 as success', async () => {
    expect(await outcome(setup(answer(200, feedbackAccepted)).api.createFeedback('hi'))).toEqual({ http: 200 });
    expect(await outcome(setup(answer(202, feedbackAccepted)).api.createFeedback('hi'))).toEqual({ http: 202 });
    expect(await outcome(setup(answer(201, feedbackAccepted)).api.createFeedback('hi'))).toEqual({ ok: feedbackAccepted });
    expect(await outcome(setup(answer(201, { ...feedbackAccepted, status: 'ok' })).api.createFeedback('hi'))).toEqual({
      invalid: 'Invalid feedback response',
    });
  });

  it.each<[string, (api: ApiClient) => Promise<unknown>, unknown]>([
    ['a draft for position 0', (api) => api.recommendDraft({ ...draftRequest, required_position: 0 }), 'Invalid draft recommendation request'],
    ['a heartbeat with a short fingerprint', (api) => api.sendHeartbeat({ device_fingerprint_hash: 'ab' }), 'Invalid heartbeat payload'],
    ['a roster of 9', (api) => api.enrichLocalGsiRoster(MATCH, localPlayers.slice(0, 9)), 'Invalid local GSI roster'],
    [
      'a roster with a repeated account',
      (api) => api.enrichLocalGsiRoster(MATCH, [...localPlayers.slice(0, 9), localPlayers[0]!]),
      'Invalid local GSI roster',
    ],
    ['a roster for match 0', (api) => api.enrichLocalGsiRoster(0, localPlayers), 'Invalid local GSI roster'],
    ['friendships of match 1.5', (api) => api.getMatchFriendships(1.5), 'Invalid match ID'],
    ['insights for no one', (api) => api.getPlayerInsights([], null), 'Invalid insights request'],
    ['insights for 11', (api) => api.getPlayerInsights(Array.from({ length: 11 }, (_, i) => i + 1), null), 'Invalid insights request'],
    ['insights for a repeated ID', (api) => api.getPlayerInsights([4, 4], null), 'Invalid insights request'],
    ['insights for ID 0', (api) => api.getPlayerInsights([0], null), 'Invalid insights request'],
  ])('refuses %s without sending', async (_, call, message) => {
    const { api, fake } = setup(answer(200, {}));
    expect(await outcome(call(api))).toEqual({ invalid: message });
    expect(fake.requests).toHaveLength(0);
  });

  it.each<[string, (api: ApiClient) => Promise<unknown>, FakeAnswer, unknown]>([
    ['a draft for another position', (api) => api.recommendDraft(draftRequest), { status: 200, body: draftResponse({ required_position: 3 }) }, 'Invalid draft recommendation response'],
    ['an enrichment from another source', (api) => api.enrichLocalGsiRoster(MATCH, localPlayers), { status: 200, body: liveRoster(MATCH) }, 'Invalid local roster enrichment response'],
    ['an enrichment of another match', (api) => api.enrichLocalGsiRoster(MATCH, localPlayers), { status: 200, body: liveRoster(MATCH + 1, { source: 'local_gsi' }) }, 'Invalid local roster enrichment response'],
    ['live players of another match', (api) => api.getLiveMatchPlayers(MATCH, ''), { status: 200, body: liveRoster(MATCH + 1) }, 'Invalid live players response'],
    ['insights without a list', (api) => api.getPlayerInsights([7], null), { status: 200, body: { players: null } }, 'Invalid player insights response'],
    ['incidents with one bad element', (api) => api.getOwnIncidents(ID), { status: 200, body: [ownIncident(), ownIncident({ status: 'lost' })] }, 'Invalid incidents list'],
    ['a GSI answer without payload', (api) => api.getLatestGsi(), { status: 200, body: { receivedAt: '2024-05-01T12:00:00Z' } }, 'Invalid GSI response'],
    ['a GSI answer with a bad time', (api) => api.getLatestGsi(), { status: 200, body: { receivedAt: 'now', payload: null } }, 'Invalid GSI timestamp'],
    ['a GSI answer with no time', (api) => api.getLatestGsi(), { status: 200, body: { receivedAt: null, payload: null } }, 'Invalid GSI timestamp'],
    ['a friendship with a equal to b', (api) => api.getMatchFriendships(MATCH), { status: 200, body: { relationships: [{ account_id_a: 2, account_id_b: 2 }], accounts: [] } }, 'Invalid friendships response'],
  ])('rejects %s', async (_, call, reply, message) => {
    const { api } = setup(() => reply);
    expect(await outcome(call(api))).toEqual({ invalid: message });
  });
});

describe('answers as the callers get them', () => {
  it('keeps the first valid copy of each asked player in answer order', async () => {
    const { api } = setup(
      answer(200, {
        players: [
          insight(8, { games_7d: 1, wins_7d: 1, losses_7d: 0 }),
          insight(9),
          insight(7, { peer_stats: peerStats({ with_losses: 5 }) }),
          insight(7),
          insight(8),
          { dota_id: 7 },
        ],
      }),
    );
    const result = await api.getPlayerInsights([7, 8], 7);
    expect(result.players.map((p) => [p.dota_id, p.games_7d])).toEqual([
      [8, 1],
      [7, 5],
    ]);
  });

  it.each<[string, unknown, unknown]>([
    ['ranked stays', 'ranked', 'ranked'],
    ['normal_pvp stays', 'normal_pvp', 'normal_pvp'],
    ['another value becomes null', 'turbo', null],
    ['null stays null', null, null],
  ])('normalises statistics_scope: %s', async (_, sent, kept) => {
    const live = await setup(answer(200, liveRoster(MATCH, { statistics_scope: sent }))).api.getLiveMatchPlayers(MATCH, '');
    expect(live.state === 'ready' && live.data.statistics_scope).toBe(kept);
    const enriched = await setup(
      answer(200, liveRoster(MATCH, { source: 'local_gsi', statistics_scope: sent })),
    ).api.enrichLocalGsiRoster(MATCH, localPlayers);
    expect(enriched.statistics_scope).toBe(kept);
  });

  it('leaves a missing statistics_scope missing', async () => {
    const live = await setup(answer(200, liveRoster(MATCH))).api.getLiveMatchPlayers(MATCH, '');
    expect(live.state === 'ready' && Object.hasOwn(live.data, 'statistics_scope')).toBe(false);
  });

  it('reads the GSI time from received_at when receivedAt is null', async () => {
    const body = { receivedAt: null, received_at: 'Wed, 01 May 2024 12:00:00 GMT', payload: [1] };
    expect(await setup(answer(200, body)).api.getLatestGsi()).toEqual({
      receivedAt: 'Wed, 01 May 2024 12:00:00 GMT',
      payload: [1],
    });
  });

  it('carries a registry player through and fails outside the four classes on a bad shape', async () => {
    const player = await setup(answer(200, registryPlayer)).api.getPlayer(77);
    expect(player).toMatchObject({
      id: '77',
      status: 'Руинер',
      reportsTotal: 3,
      incidents: [{ type: 'feeding', matchId: '—', note: 'kept' }],
      lastConfirmedIncident: null,
    });
    const failure = await setup(answer(200, { ...registryPlayer, incidents: {} }))
      .api.getPlayer(77)
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TypeError);
    expect(searchErrorText(failure)).toBe('Ошибка поиска');
  });

  it('answers a one-letter name search itself', async () => {
    const { api, fake } = setup(answer(200, {}));
    expect(await api.searchPlayerProfiles('  Ё ')).toEqual({ query: 'ё', matches: [] });
    expect(fake.requests).toHaveLength(0);
  });

  it('releases the unread body of a GET answered 404 and of a roster not ready', async () => {
    const { api, fake } = setup((request) => (request.url.includes('live-players') ? { status: 202 } : { status: 404 }));
    await api.getLatestGsi();
    await api.getLiveMatchPlayers(MATCH, '');
    expect(fake.discarded).toBe(2);
  });

  it('asks live players without a target and without caching', async () => {
    const { api, fake } = setup(answer(200, liveRoster(MATCH)));
    await api.getLiveMatchPlayers(MATCH, '');
    expect(fake.requests[0]).toMatchObject({ url: `${BASE}/api/v1/matches/${MATCH}/live-players`, cache: 'no-store' });
  });
});

describe('error answers', () => {
  it.each<[string, FakeAnswer, string | null, number | undefined]>([
    ['a service error code', { status: 409, body: { detail: { code: 'verified_player_not_confirmed' } } }, 'verified_player_not_confirmed', undefined],
    ['a body that is not JSON', { status: 409, rawBody: '<html>' }, null, undefined],
    ['a detail without a code', { status: 422, body: { detail: [{ msg: 'bad' }] } }, null, undefined],
    ['a retry-after with blanks', { status: 429, headers: { 'Retry-After': ' 17 ' } }, null, 17],
    ['a retry-after with a fraction', { status: 429, headers: { 'retry-after': '1.5' } }, null, undefined],
    ['a retry-after word', { status: 429, headers: { 'retry-after': 'soon' } }, null, undefined],
  ])('%s', async (_, reply, code, retryAfterSeconds) => {
    const failure = await setup(() => reply)
      .api.createIncident({} as never)
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiHttpError);
    const http = failure as ApiHttpError;
    expect([http.code, http.retryAfterSeconds, http.message]).toEqual([
      code,
      retryAfterSeconds,
      `orlu API returned HTTP ${reply.status}`,
    ]);
    expect(Object.hasOwn(http, 'retryAfterSeconds')).toBe(retryAfterSeconds !== undefined);
  });

  it('gives live players not ready their wait, reading dates by the injected clock', async () => {
    const cases: [number, string | null, number][] = [
      [202, null, 2200],
      [202, '0', 1000],
      [202, '5', 5000],
      [503, '120', 60000],
      [202, 'in-30s', 30000],
      [202, 'Thu, 01 Jan 1970 00:00:00 GMT', 1000],
      [503, 'whenever', 10000],
    ];
    for (const [status, header, wait] of cases) {
      const { api, clock } = setup(() => ({
        status,
        headers: header === null ? {} : { 'retry-after': header === 'in-30s' ? new Date(clock.now() + 30000).toUTCString() : header },
      }));
      expect(await api.getLiveMatchPlayers(MATCH, '')).toEqual({
        state: 'not_ready',
        retryAfterMs: wait,
        ...(status === 503 && { unavailable: true }),
      });
    }
  });

  it('gives live players 404 without a code', async () => {
    const failure = await setup(answer(404, { detail: { code: 'x' } }))
      .api.getLiveMatchPlayers(MATCH, '')
      .catch((error: unknown) => error);
    expect([failure instanceof ApiHttpError, (failure as ApiHttpError).code]).toEqual([true, null]);
  });

  it.each<[unknown, string]>([
    [new ApiTimeoutError(), 'Превышено время ожидания API'],
    [new ApiUnavailableError(), 'API недоступен'],
    [new ApiHttpError(502), 'HTTP ошибка (502)'],
    [new ApiInvalidResponseError('Invalid JSON'), 'Некорректный ответ API'],
    [new Error('x'), 'Ошибка поиска'],
  ])('searchErrorText of %s', (failure, text) => {
    expect(searchErrorText(failure)).toBe(text);
  });
});

describe('time-outs and cancellation', () => {
  it.each<[string, number, (api: ApiClient) => Promise<unknown>]>([
    ['getPlayerInsights', 60000, (api) => api.getPlayerInsights([7], null)],
    ['sendHeartbeat', 5000, (api) => api.sendHeartbeat({})],
    ['getPlayer', 5000, (api) => api.getPlayer(1)],
    ['getLiveMatchPlayers', 5000, (api) => api.getLiveMatchPlayers(MATCH, '')],
  ])('%s times out after %d ms', async (_, limit, call) => {
    const { api, clock } = setup(never);
    const call$ = track(call(api));
    await clock.advance(limit - 1);
    expect(call$.settled).toBe(false);
    await clock.advance(1);
    expect(await call$.result).toBe('timeout');
    expect(clock.pendingTimers()).toBe(0);
  });

  it('uses the timeoutMs option for every call but insights', async () => {
    const { api, clock } = setup(never, { timeoutMs: 800 });
    const call$ = track(api.getLatestGsi());
    await clock.advance(800);
    expect(await call$.result).toBe('timeout');
  });

  it('fails with a time-out when the answer arrives after an abort', async () => {
    for (const abortBy of ['caller', 'timer'] as const) {
      let release: (reply: FakeAnswer) => void = () => undefined;
      const { api, clock } = setup(() => new Promise<FakeAnswer>((resolve) => (release = resolve)), { ignoreAbort: true });
      const caller = new AbortController();
      const call$ = track(api.sendHeartbeat({}, { signal: caller.signal }));
      if (abortBy === 'caller') caller.abort();
      else await clock.advance(5000);
      await clock.flush();
      expect(call$.settled).toBe(false);
      release({ status: 200, body: heartbeatOk });
      expect(await call$.result).toBe('timeout');
    }
  });

  it('fails as unavailable when the caller cancels before an answer', async () => {
    const { api, fake } = setup(never);
    const caller = new AbortController();
    const call$ = track(api.recommendDraft(draftRequest, { signal: caller.signal }));
    caller.abort();
    expect(await call$.result).toBe('unavailable');
    const early = new AbortController();
    early.abort();
    expect(await outcome(api.sendHeartbeat({}, { signal: early.signal }))).toBe('unavailable');
    expect(fake.requests).toHaveLength(2);
  });

  it('fails live players as cancelled when the caller cancels', async () => {
    const { api } = setup(never);
    const caller = new AbortController();
    const reason = new DOMException('gone', 'AbortError');
    const call = api.getLiveMatchPlayers(MATCH, '', { signal: caller.signal }).catch((error: unknown) => error);
    caller.abort(reason);
    expect(await call).toBe(reason);
  });

  it('fails with invalid JSON when the time-out hits while the body is read', async () => {
    const { api, clock } = setup(() => ({ status: 200, holdBody: true }));
    const call$ = track(api.getMatchFriendships(MATCH));
    await clock.advance(5000);
    expect(await call$.result).toEqual({ invalid: 'Invalid JSON' });
  });

  it('fails as unavailable when the transport fails', async () => {
    const { api } = setup(() => Promise.reject(new Error('connection refused')));
    expect(await outcome(api.getLatestGsi())).toBe('unavailable');
    expect(await outcome(api.getLiveMatchPlayers(MATCH, ''))).toBe('unavailable');
  });

  it('keeps concurrent calls apart: cancelling one leaves the other', async () => {
    const { api, clock } = setup((request) => (request.url.includes('gsi') ? { status: 200, body: { receivedAt: '2024-05-01T12:00:00Z', payload: 1 } } : never()));
    const caller = new AbortController();
    const cancelled = track(api.getPlayer(1));
    const other = track(api.sendHeartbeat({}, { signal: caller.signal }));
    caller.abort();
    expect(await other.result).toBe('unavailable');
    expect(cancelled.settled).toBe(false);
    await clock.advance(5000);
    expect(await cancelled.result).toBe('timeout');
  });
});

describe('installation ID header and base address', () => {
  it.each<[string, string | null, string | undefined]>([
    ['a lower-case v4 UUID', ID, ID],
    ['an upper-case v1 UUID', 'C232AB00-9414-11EC-B3C8-9E6BDECED846', 'C232AB00-9414-11EC-B3C8-9E6BDECED846'],
    ['version digit 6', '0f8fad5b-d9cb-669f-a165-70867728950e', undefined],
    ['variant digit c', '0f8fad5b-d9cb-469f-c165-70867728950e', undefined],
    ['no hyphens', '0f8fad5bd9cb469fa16570867728950e', undefined],
    ['null', null, undefined],
  ])('%s', async (_, orluId, header) => {
    const { api, fake } = setup(answer(404), { orluId });
    await api.getLatestGsi();
    expect(fake.requests[0]?.headers['X-Orlu-ID']).toBe(header);
  });

  it('reads the installation ID source at each request: none sent before the ID is known', async () => {
    const fake = createFakeTransport(answer(404));
    const ids = createInstallationIdSource();
    const api = createApiClient({ baseUrl: BASE, transport: fake.transport, clock: new ManualClock(), orluId: ids.current });
    await api.getLatestGsi();
    const storage = { getItem: () => null, setItem: () => undefined };
    await ids.init(async () => ID.toUpperCase(), storage);
    await api.getLatestGsi();
    expect(fake.requests.map((request) => request.headers['X-Orlu-ID'])).toEqual([undefined, ID]);
  });

  it.each([
    ['https://svc.test', 'https://svc.test/api/v1/gsi/latest'],
    ['https://svc.test/', 'https://svc.test/api/v1/gsi/latest'],
    ['https://svc.test/prefix', 'https://svc.test/prefix/api/v1/gsi/latest'],
    ['https://svc.test/prefix/', 'https://svc.test/prefix/api/v1/gsi/latest'],
  ])('joins paths to %s', async (baseUrl, url) => {
    const { api, fake } = setup(answer(404), { baseUrl });
    await api.getLatestGsi();
    expect(fake.requests[0]?.url).toBe(url);
  });
});
