// The match session through the screen: switches, contexts, game state, console statuses, expiry.
import { describe, expect, it } from 'vitest';
import { liveRoster, rosterPlayer } from '../service/testing/fixtures';
import { expiryCheckDelay, STATUS_EXPIRY_MS } from './match-session';
import {
  consoleStatus as status,
  disposedAfterEach,
  IDLE_POLL_MS,
  matchDetected,
  setGameState as gsi,
  switchSteps,
  MATCH,
  OTHER_MATCH,
  readyService,
  VIEWER,
  type ServiceRoute,
} from './testing/screen-harness';

const harness = disposedAfterEach();

describe('match switch', () => {
  it('runs its reactions in order: view reset, game-state poll, roster, friendships, encounters, insights', async () => {
    const h = harness();
    await h.clock.advance(0);
    h.log.length = 0;
    matchDetected(h, MATCH);
    expect(h.screen.getSnapshot().rosterPhase).toBe('loading');
    await h.clock.advance(0);
    const steps = h.log.filter((line) => !line.includes('gsi/latest'));
    expect(steps).toEqual(switchSteps(MATCH));
    const state = h.screen.getSnapshot();
    expect(h.screen.view.rows.map((row) => row.row_key)).toHaveLength(10);
    expect(state.insights.status).toBe('ready');
    expect(state.rosterPhase).toBe('ready');
    expect(Object.keys(state.encounters)).toHaveLength(9);
    expect(h.requestsTo('/live-players')[0]!.url).toContain(`target_steam_id64=${76561197960265728n + BigInt(VIEWER)}`);
    expect(JSON.parse(h.requestsTo('/batch')[0]!.body!)).toMatchObject({ viewer_dota_id: VIEWER, statistics_scope: 'ranked' });
  });

  it('reads "detected" and no live-roster match until the new entry reports, and drops a late answer of the earlier match', async () => {
    let holdInsights: ((answer: { status: number; body: unknown }) => void) | null = null;
    const route: ServiceRoute = (request, url) => {
      if (url.pathname.endsWith('/batch') && holdInsights === null) {
        return new Promise((resolve) => (holdInsights = resolve));
      }
      return readyService(request, url);
    };
    const h = harness({ route });
    matchDetected(h, MATCH);
    await h.clock.advance(0);
    expect(h.screen.getSnapshot().insights.status).toBe('loading');
    const phases: string[] = [];
    h.screen.subscribe((state) => phases.push(`${state.rosterPhase}:${state.liveRosterMatchId}`));
    matchDetected(h, OTHER_MATCH);
    expect(phases[0]).toBe('loading:null');
    holdInsights!({ status: 200, body: { players: [] } });
    await h.clock.advance(0);
    const state = h.screen.getSnapshot();
    expect(state.currentMatchId).toBe(OTHER_MATCH);
    expect(state.liveRosterMatchId).toBe(OTHER_MATCH);
    expect(state.insights.key.startsWith(`${OTHER_MATCH}:`)).toBe(true);
    expect(state.insights.status).toBe('ready');
  });

  it('ignores a context for the current match except for renewing the viewer, which renews the lookup', async () => {
    const h = harness();
    matchDetected(h, MATCH, 4242);
    await h.clock.advance(0);
    const first = h.requestsTo('/live-players').length;
    matchDetected(h, MATCH, VIEWER);
    await h.clock.advance(0);
    expect(h.screen.getSnapshot().contextViewerId).toBe(VIEWER);
    expect(h.requestsTo('/live-players').length).toBe(first + 1);
  });
});

describe('context race at start', () => {
  it('drops the start-up answer when an event arrived before it', async () => {
    const h = harness();
    await h.clock.advance(0);
    matchDetected(h, OTHER_MATCH);
    h.contextAnswer({ match_id: MATCH, viewer_dota_id: 5, source: 'snapshot' });
    await h.clock.advance(0);
    expect(h.screen.getSnapshot().currentMatchId).toBe(OTHER_MATCH);
  });

  it('takes the start-up answer without an event', async () => {
    const h = harness();
    await h.clock.advance(0);
    h.contextAnswer({ match_id: MATCH, viewer_dota_id: 5, source: 'snapshot' });
    await h.clock.advance(0);
    expect(h.screen.getSnapshot()).toMatchObject({ currentMatchId: MATCH, contextViewerId: 5 });
  });
});

describe('game state and the ended-match rule', () => {
  const playing = (matchid: number) => ({ map: { matchid }, player: { activity: 'playing', accountid: VIEWER } });

  it('drops a console context for the match the game reported ended until the game plays again', async () => {
    const h = harness();
    gsi(h, playing(MATCH));
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.screen.getSnapshot()).toMatchObject({ currentMatchId: MATCH, contextViewerId: VIEWER });
    gsi(h, { map: { matchid: MATCH }, player: { activity: 'menu' } });
    await h.clock.advance(2000);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
    h.gsiSnapshot.value = null;
    matchDetected(h, MATCH);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
    matchDetected(h, OTHER_MATCH);
    expect(h.screen.getSnapshot().currentMatchId).toBe(OTHER_MATCH);
    h.screen.resetMatch();
    gsi(h, playing(777));
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.screen.getSnapshot().currentMatchId).toBe(777);
    h.gsiSnapshot.value = null;
    matchDetected(h, MATCH);
    expect(h.screen.getSnapshot().currentMatchId).toBe(MATCH);
  });

  // The game's post out of a match, posted once and repeated every 30 s; the console's match line
  // (a lobby line) comes some seconds before or after it.
  it.each<[string, number, number | null]>([
    ['2 s before the console line leaves the match current', -2000, MATCH],
    ['3 s after the console line ends it', 3000, null],
  ])('a menu post %s 20 s later', async (_, postAfterLineMs, current) => {
    const h = harness();
    const menuPost = { provider: { name: 'Dota 2', appid: 570 }, player: {} };
    await h.clock.advance(IDLE_POLL_MS);
    if (postAfterLineMs < 0) {
      gsi(h, menuPost);
      await h.clock.advance(-postAfterLineMs);
      matchDetected(h, MATCH);
    } else {
      matchDetected(h, MATCH);
      await h.clock.advance(postAfterLineMs);
      gsi(h, menuPost);
    }
    await h.clock.advance(20_000);
    expect(h.screen.getSnapshot().currentMatchId).toBe(current);
    expect(h.screen.view.rows).toHaveLength(current === null ? 0 : 10);
  });

  // The back end answered, with a time that is no time: its sample tells nothing, and the service is not asked.
  it.each<[string, unknown]>([
    ['a text', 'soon'],
    ['beyond the dates', Number.MAX_SAFE_INTEGER],
    ['a fraction', 1.5],
    ['an object', {}],
  ])('takes a back-end sample whose received_at_ms is %s as unavailable, without the service fallback', async (_case, receivedAt) => {
    const route: ServiceRoute = (request, url) =>
      url.pathname === '/api/v1/gsi/latest'
        ? { status: 200, body: { receivedAt: new Date(h.clock.now()).toISOString(), payload: playing(OTHER_MATCH) } }
        : readyService(request, url);
    const h = harness({ route, start: false });
    h.shell.handle('get_local_gsi_snapshot', () => ({ received_at_ms: receivedAt, payload: playing(MATCH) }));
    h.screen.start();
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.requestsTo('/gsi/latest')).toHaveLength(0);
    expect(h.screen.getSnapshot()).toMatchObject({ currentMatchId: null, localPlayer: { account_id: null } });
  });

  it('keeps the current match when another match ended, and resets on "match-reset"', async () => {
    const h = harness();
    matchDetected(h, MATCH);
    gsi(h, { map: { matchid: 5 }, player: { activity: 'menu' } });
    await h.clock.advance(2000);
    expect(h.screen.getSnapshot().currentMatchId).toBe(MATCH);
    h.shell.emit('match-reset', null);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
  });

  it('keeps the local player of fresh samples, clears it 10 s after the last one, and tells the heartbeat', async () => {
    const h = harness();
    gsi(h, { player: { accountid: 77, team_name: 'dire' }, hero: { name: 'npc_dota_hero_axe' } });
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.screen.view.gsiSummary).toBe('GSI: accountid 77 · hero Axe · team dire');
    expect(h.heartbeatAccounts).toEqual([77]);
    gsi(h, null);
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.screen.getSnapshot().localPlayer.account_id).toBe(77);
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.screen.getSnapshot().localPlayer.account_id).toBeNull();
    expect(h.screen.view.gsiSummary).toBe('GSI: accountid — · hero — · team —');
    expect(h.heartbeatAccounts).toEqual([77, null]);
  });

  it('hands a ten-player game roster to the lookup, which enriches it when the service does not know the match', async () => {
    const route: ServiceRoute = (request, url) => {
      if (url.pathname.endsWith('/live-players')) return { status: 202, headers: { 'retry-after': '2' } };
      if (url.pathname.endsWith('/local-roster/enrich')) {
        const players = JSON.parse(request.body!).players as { account_id: number; team: number; team_slot: number }[];
        return {
          status: 200,
          body: { ...liveRoster(MATCH), source: 'local_gsi', players: players.map((p, i) => rosterPlayer(i, { dota_id: p.account_id, account_id: p.account_id, steam_id64: 76561197960265728 + p.account_id })) },
        };
      }
      return readyService(request, url);
    };
    const h = harness({ route });
    const team = (base: number, name: string) =>
      Object.fromEntries(Array.from({ length: 5 }, (_, slot) => [`p${base + slot}`, { accountid: base + slot, team_slot: slot + 1, name: `g${base + slot}`, team_name: name }]));
    gsi(h, { map: { matchid: MATCH }, player: { activity: 'playing', accountid: 100, team2: team(100, 'radiant'), team3: team(200, 'dire') } });
    await h.clock.advance(IDLE_POLL_MS);
    expect(h.screen.getSnapshot().localRosterFingerprint).toMatch(/^100:0:0\|/);
    await h.clock.advance(300);
    expect(h.requestsTo('/local-roster/enrich')).toHaveLength(1);
    expect(h.screen.view.rows[0]).toMatchObject({ row_key: 'live:100', verified_dota_account_id: 100 });
    expect(h.screen.view.displayViewerId).toBe(100);
  });
});

describe('console status intake', () => {
  it('warns only while no match is current, switches on an accepted status, and renews an accepted one without switching', async () => {
    const h = harness();
    h.screen.onConsoleStatus(status(null));
    expect(h.screen.getSnapshot().intakeWarning).toBe('Status не принят: MatchID ещё не получен.');
    h.screen.onConsoleStatus(status(MATCH, ['a', 'b']));
    expect(h.screen.getSnapshot().intakeWarning).toBe('Этот status не содержит состав матча. Вероятно, открыт режим просмотра.');
    h.screen.onConsoleStatus({ ...status(MATCH), state: 'error' });
    expect(h.screen.getSnapshot()).toMatchObject({ consoleReadState: 'error', currentMatchId: null });
    h.screen.onConsoleStatus(status(MATCH, [' a ', ...Array.from({ length: 9 }, (_, i) => `n${i}`), 'SourceTV']));
    const accepted = h.screen.getSnapshot();
    expect(accepted).toMatchObject({ currentMatchId: MATCH, intakeWarning: '', consoleReadState: 'found' });
    expect(accepted.acceptedStatus?.players[0]).toBe('a');
    expect(h.screen.view.rows.map((row) => row.source)).toEqual(Array(10).fill('status'));
    const generation = h.screen.matchGeneration;
    h.screen.onConsoleStatus(status(MATCH));
    expect(h.screen.matchGeneration).toBe(generation);
    h.screen.onConsoleStatus(status(null));
    expect(h.screen.getSnapshot().intakeWarning).toBe('');
  });

  it('a reset with no current match changes no generation and keeps the warning', () => {
    const h = harness();
    h.screen.onConsoleStatus(status(null));
    const generation = h.screen.matchGeneration;
    h.screen.resetMatch();
    expect(h.screen.matchGeneration).toBe(generation);
    expect(h.screen.getSnapshot().intakeWarning).not.toBe('');
  });
});

describe('90-minute expiry', () => {
  it('ends a match known only from a console status 90 minutes after its last status', async () => {
    const h = harness({ route: () => ({ status: 202 }) });
    h.screen.onConsoleStatus(status(MATCH));
    await h.clock.jump(STATUS_EXPIRY_MS - 60_000);
    await h.clock.advance(60_000);
    expect(h.screen.getSnapshot().currentMatchId).toBe(MATCH);
    await h.clock.advance(30_000);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
  });

  it('keeps the 30-second rhythm from the start and follows a renewed status', async () => {
    const h = harness({ route: () => ({ status: 202 }) });
    await h.clock.advance(10_000);
    h.screen.onConsoleStatus(status(MATCH));
    await h.clock.jump(60 * 60_000);
    // The renewal moves the expiry: 90 minutes from now, at the next check of the rhythm.
    h.screen.onConsoleStatus(status(MATCH));
    await h.clock.jump(STATUS_EXPIRY_MS - 60_000);
    await h.clock.advance(60_000 + 19_999);
    expect(h.screen.getSnapshot().currentMatchId).toBe(MATCH);
    await h.clock.advance(1);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
  });

  it('waits from an accepted status to the first check of the rhythm that finds it too old', () => {
    const start = 1_000_000;
    const cases: Array<[acceptedAfterStart: number, nowAfterStart: number, delay: number]> = [
      [0, 0, STATUS_EXPIRY_MS + 30_000],
      [10_000, 10_000, STATUS_EXPIRY_MS + 20_000],
      [29_999, 29_999, STATUS_EXPIRY_MS + 1],
      [30_000, 30_000, STATUS_EXPIRY_MS + 30_000],
      // Already too old: the next check of the rhythm.
      [0, STATUS_EXPIRY_MS + 45_000, 15_000],
      [0, STATUS_EXPIRY_MS + 60_000, 30_000],
    ];
    for (const [accepted, now, delay] of cases) {
      expect(expiryCheckDelay(start, start + accepted, start + now)).toBe(delay);
    }
  });

  it('does not end a live match because a status of an earlier match was accepted 90 minutes ago', async () => {
    const h = harness({ route: () => ({ status: 202 }) });
    h.screen.onConsoleStatus(status(MATCH));
    await h.clock.jump(80 * 60_000);
    matchDetected(h, OTHER_MATCH);
    // Stepped through the moment the earlier status turns 90 minutes old.
    await h.clock.jump(9 * 60_000);
    await h.clock.advance(2 * 60_000);
    await h.clock.jump(4 * 60_000);
    expect(h.screen.getSnapshot().currentMatchId).toBe(OTHER_MATCH);
    await h.clock.jump(120 * 60_000);
    expect(h.screen.getSnapshot().currentMatchId).toBe(OTHER_MATCH);
  });
});
