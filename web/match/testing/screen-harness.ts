// A match screen wired to the fake shell, a scripted in-process service and the manual clock, with
// one ordered log of what the screen asked of the back end, the service and local storage.
import { afterEach } from 'vitest';
import { createApiClient, type ApiClient } from '../../service/api-client';
import { createFakeShell, type FakeShell } from '../../service/testing/fake-shell';
import { createFakeTransport, type FakeAnswer, type RecordedRequest } from '../../service/testing/fake-http';
import { liveRoster, insight } from '../../service/testing/fixtures';
import { ManualClock } from '../../service/testing/manual-clock';
import type { HttpTransport } from '../../service/transport';
import type { KeyValueStorage } from '../../service/installation-id';
import type { ConsoleStatusSnapshot } from '../console-status';
import { ENCOUNTERS_STORAGE_KEY } from '../encounters';
import { MatchScreen } from '../match-screen';

export const BASE = 'https://service.test';
export const MATCH = 8000000001;
export const OTHER_MATCH = 8000000002;
/** The viewer: the first player of the fixture roster. */
export const VIEWER = 1000;

export type ServiceRoute = (request: RecordedRequest, url: URL) => FakeAnswer | Promise<FakeAnswer> | undefined;

/** The service answering at once: live players ready, no friendships, insights for every asked ID. */
export const readyService: ServiceRoute = (request, url) => {
  const live = /^\/api\/v1\/matches\/(\d+)\/live-players$/.exec(url.pathname);
  if (live) return { status: 200, body: liveRoster(Number(live[1])) };
  if (/\/friendships$/.test(url.pathname)) return { status: 200, body: { relationships: [], accounts: [] } };
  if (url.pathname === '/api/v1/player-insights/batch') {
    const body = JSON.parse(request.body ?? '{}') as { dota_ids: number[]; viewer_dota_id?: number };
    return { status: 200, body: { players: body.dota_ids.map((id) => insight(id, { is_viewer: id === body.viewer_dota_id })) } };
  }
  if (url.pathname === '/api/v1/gsi/latest') return { status: 404, body: { detail: { code: 'no_snapshot' } } };
  return undefined;
};

export function memoryStorage(log?: string[]): KeyValueStorage & { items: Map<string, string>; failWrites: boolean } {
  const items = new Map<string, string>();
  const storage = {
    items,
    failWrites: false,
    getItem: (key: string) => items.get(key) ?? null,
    setItem(key: string, value: string) {
      log?.push(`storage ${key}`);
      if (storage.failWrites) throw new DOMException('full', 'QuotaExceededError');
      items.set(key, value);
    },
  };
  return storage;
}

export interface ScreenHarness {
  screen: MatchScreen;
  /** The client of the scripted service the screen asks. */
  api: ApiClient;
  shell: FakeShell;
  clock: ManualClock;
  storage: ReturnType<typeof memoryStorage>;
  /** Commands, service requests and storage writes in the order the screen made them. */
  log: string[];
  requests: RecordedRequest[];
  /** Service requests whose path ends with `suffix`. */
  requestsTo(suffix: string): RecordedRequest[];
  contextAnswer(value: unknown): void;
  /** The game-state post the back end holds (null: none) and when it arrived; `setGameState` posts. */
  gsiSnapshot: { value: unknown; receivedAtMs: number };
  heartbeatAccounts: (number | null)[];
  warnings: string[];
}

export interface HarnessOptions {
  route?: ServiceRoute;
  /** Another transport (the fake service over HTTP); its calls are logged too. */
  transport?: HttpTransport;
  baseUrl?: string;
  start?: boolean;
}

export function screenHarness(options: HarnessOptions = {}): ScreenHarness {
  const clock = new ManualClock(Date.UTC(2024, 4, 1, 12, 0, 0));
  const log: string[] = [];
  const shell = createFakeShell();
  const gsiSnapshot = { value: null as unknown, receivedAtMs: clock.now() };
  let answerContext: (value: unknown) => void = () => undefined;
  shell.handle('get_local_gsi_snapshot', () => {
    log.push('command get_local_gsi_snapshot');
    return gsiSnapshot.value === null ? null : { received_at_ms: gsiSnapshot.receivedAtMs, payload: gsiSnapshot.value };
  });
  shell.handle('get_current_match_context', () => {
    log.push('command get_current_match_context');
    return new Promise((resolve) => (answerContext = resolve));
  });
  shell.handle('load_player_notes', (args) => {
    log.push('command load_player_notes');
    return { ...(args?.['legacyNotes'] as object), '42': 'stored note' };
  });
  shell.handle('save_player_note', () => void log.push('command save_player_note'));
  shell.handle('delete_player_note', () => void log.push('command delete_player_note'));

  const route = options.route ?? readyService;
  const fake = createFakeTransport((request) => {
    const answer = route(request, new URL(request.url));
    return answer ?? { status: 404, body: { detail: { code: 'not_found' } } };
  });
  const inner = options.transport ?? fake.transport;
  const requests: RecordedRequest[] = [];
  const transport: HttpTransport = (url, request) => {
    const path = new URL(url).pathname;
    log.push(`${request.method} ${path}`);
    const recorded: RecordedRequest = { url, method: request.method, headers: { ...request.headers } };
    if (request.body !== undefined) recorded.body = request.body;
    requests.push(recorded);
    return inner(url, request);
  };
  const api = createApiClient({ baseUrl: options.baseUrl ?? BASE, transport, clock, orluId: null });
  const storage = memoryStorage(log);
  const heartbeatAccounts: (number | null)[] = [];
  const warnings: string[] = [];
  const screen = new MatchScreen({
    shell,
    api,
    clock,
    storage,
    onHeartbeatAccount: (id) => heartbeatAccounts.push(id),
    warn: (line) => warnings.push(line),
  });
  if (options.start !== false) screen.start();
  return {
    screen,
    api,
    shell,
    clock,
    storage,
    log,
    requests,
    requestsTo: (suffix) => requests.filter((request) => new URL(request.url).pathname.endsWith(suffix)),
    contextAnswer: (value) => answerContext(value),
    gsiSnapshot,
    heartbeatAccounts,
    warnings,
  };
}

/** What a match switch asks, in order: game state, roster, friendships, the history write, insights. */
export function switchSteps(matchId: number): string[] {
  return [
    'command get_local_gsi_snapshot',
    `GET /api/v1/matches/${matchId}/live-players`,
    `GET /api/v1/matches/${matchId}/friendships`,
    `storage ${ENCOUNTERS_STORAGE_KEY}`,
    'POST /api/v1/player-insights/batch',
  ];
}

export function matchDetected(harness: ScreenHarness, matchId: number, viewer: number | null = VIEWER): void {
  harness.shell.emit('match-id-detected', { match_id: matchId, viewer_dota_id: viewer, source: 'lobby_match_id' });
}

/** A harness maker for one test file: every screen it made is disposed after each test. */
export function disposedAfterEach(): (...args: Parameters<typeof screenHarness>) => ScreenHarness {
  let open: ScreenHarness[] = [];
  afterEach(() => {
    for (const h of open) h.screen.dispose();
    open = [];
  });
  return (...args) => {
    const h = screenHarness(...args);
    open.push(h);
    return h;
  };
}

/** A found console status of that match with ten names. */
export const consoleStatus = (matchId: number | null, names = Array.from({ length: 10 }, (_, i) => `n${i}`)): ConsoleStatusSnapshot => ({
  state: 'found',
  players: names,
  status_players: [],
  match_id: matchId,
  game_mode: null,
  game_state: null,
  message: '',
});

/** The game posts `payload`: the back end holds it with its arrival time, now unless given. */
export const setGameState = (h: ScreenHarness, payload: unknown, receivedAtMs = h.clock.now()) => {
  h.gsiSnapshot.value = payload;
  h.gsiSnapshot.receivedAtMs = receivedAtMs;
};

/** Without a match and with the game not running, the game state is polled every 10 s. */
export const IDLE_POLL_MS = 10_000;
