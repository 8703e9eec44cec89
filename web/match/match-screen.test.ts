import { afterEach, describe, expect, it } from 'vitest';
import { insight, liveRoster, rosterPlayer } from '../service/testing/fixtures';
import type { ConsoleStatusSnapshot } from './console-status';
import { ENCOUNTERS_STORAGE_KEY } from './encounters';
import { ENCOUNTER_SAVE_FAILED_TEXT, expiryCheckDelay, STATUS_EXPIRY_MS } from './match-screen';
import {
  matchDetected,
  switchSteps,
  MATCH,
  OTHER_MATCH,
  readyService,
  screenHarness,
  VIEWER,
  type ScreenHarness,
  type ServiceRoute,
} from './testing/screen-harness';

let open: ScreenHarness[] = [];
function harness(...args: Parameters<typeof screenHarness>): ScreenHarness {
  const h = screenHarness(...args);
  open.push(h);
  return h;
}
afterEach(() => {
  for (const h of open) h.screen.dispose();
  open = [];
});

const status = (matchId: number | null, names = Array.from({ length: 10 }, (_, i) => `n${i}`)): ConsoleStatusSnapshot => ({
  state: 'found',
  players: names,
  status_players: [],
  match_id: matchId,
  game_mode: null,
  game_state: null,
  message: '',
});

const gsi = (h: ScreenHarness, payload: unknown) => {
  h.gsiSnapshot.value = payload;
};
// Without a match and with the game not running, the game state is polled every 10 s.
const IDLE_POLL_MS = 10_000;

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

describe('insights refresh', () => {
  it('forces one refresh 30 s after the insights became ready; a key change within 30 s cancels the next, and the first key is not refreshed again', async () => {
    const h = harness();
    matchDetected(h, MATCH);
    await h.clock.advance(29_999);
    expect(h.requestsTo('/batch')).toHaveLength(1);
    await h.clock.advance(1);
    const batches = h.requestsTo('/batch');
    expect(batches).toHaveLength(2);
    expect(JSON.parse(batches[1]!.body!)).toMatchObject({ force_refresh: true });
    expect(h.screen.getSnapshot().insights.status).toBe('ready');
    matchDetected(h, MATCH, 4242);
    await h.clock.advance(0);
    matchDetected(h, MATCH, VIEWER);
    await h.clock.advance(120_000);
    const forced = h.requestsTo('/batch').filter((request) => JSON.parse(request.body!).force_refresh === true);
    // The key without viewer was left within 30 s, and the first key was refreshed already.
    expect(forced).toHaveLength(1);
    expect(h.requestsTo('/batch')).toHaveLength(4);
  });

  it('keeps the ready data when the forced refresh fails', async () => {
    let calls = 0;
    const h = harness({
      route: (request, url) => (url.pathname.endsWith('/batch') && ++calls > 1 ? { status: 500 } : readyService(request, url)),
    });
    matchDetected(h, MATCH);
    await h.clock.advance(31_000);
    expect(calls).toBe(2);
    expect(h.screen.getSnapshot().insights).toMatchObject({ status: 'ready' });
    expect(h.screen.getSnapshot().insights.players.size).toBe(10);
  });
});

describe('encounters and notes', () => {
  it('records each other player once per match only while the viewer plays in it', async () => {
    const h = harness();
    matchDetected(h, MATCH, 4242);
    await h.clock.advance(0);
    expect(Object.keys(h.screen.getSnapshot().encounters)).toHaveLength(0);
    matchDetected(h, MATCH, VIEWER);
    await h.clock.advance(60_000);
    const encounters = h.screen.getSnapshot().encounters;
    expect(Object.keys(encounters).sort()).toEqual(Array.from({ length: 9 }, (_, i) => String(1001 + i)));
    expect(encounters['1001']).toMatchObject({ total_encounters: 1, match_ids: [MATCH] });
    expect(JSON.parse(h.storage.items.get(ENCOUNTERS_STORAGE_KEY)!)['1001'].total_encounters).toBe(1);
  });

  it('reports a failed write of the history and keeps it in memory', async () => {
    const h = harness();
    h.storage.failWrites = true;
    matchDetected(h, MATCH);
    await h.clock.advance(0);
    expect(h.screen.getSnapshot().encounterStorageError).toBe(ENCOUNTER_SAVE_FAILED_TEXT);
    expect(Object.keys(h.screen.getSnapshot().encounters)).toHaveLength(9);
    expect(h.warnings).toEqual(['[encounters] the encounter history could not be written to local storage']);
    h.storage.failWrites = false;
    h.screen.tagPlayer(1001, 'avoid');
    expect(h.screen.getSnapshot().encounterStorageError).toBeNull();
  });

  it('starts with the legacy notes, then the back end notes; a saved note goes through the note command', async () => {
    const h = harness({ start: false });
    h.storage.items.set('dota-vorn.player-notes.v1', JSON.stringify({ '7': ' legacy ' }));
    h.screen.start();
    expect(h.screen.getSnapshot().notes).toEqual({ '7': 'legacy' });
    await h.clock.advance(0);
    expect(h.shell.calls.find((call) => call.command === 'load_player_notes')?.args).toEqual({ legacyNotes: { '7': 'legacy' } });
    expect(h.screen.getSnapshot().notes).toEqual({ '7': 'legacy', '42': 'stored note' });
    await h.screen.saveNote(9, ' new ');
    expect(h.shell.calls.at(-1)).toEqual({ command: 'save_player_note', args: { dotaId: 9, text: 'new' } });
    expect(h.screen.getSnapshot().notes['9']).toBe('new');
  });
});

describe('end of the screen', () => {
  it('stops every timer and listener', async () => {
    const h = harness();
    matchDetected(h, MATCH);
    await h.clock.advance(1000);
    h.screen.timers.schedule('toast', () => undefined, 2600);
    h.screen.dispose();
    await h.clock.advance(0);
    expect(h.clock.pendingTimers()).toBe(0);
    expect(h.shell.listenerCount('match-id-detected')).toBe(0);
    expect(h.shell.listenerCount('match-reset')).toBe(0);
  });
});

describe('note editor and player card follow the rows', () => {
  it('closes an editor whose player is neither a row nor a search result, and follows the selected row', async () => {
    const h = harness();
    matchDetected(h, MATCH);
    await h.clock.advance(0);
    const row = h.screen.view.rows[3]!;
    h.screen.selectRow(row);
    h.screen.setSearchResultDotaIds([77]);
    h.screen.setNoteEditor({ dota_id: 77, draft: 'x', message: '' });
    expect(h.screen.getSnapshot().noteEditor.dota_id).toBe(77);
    h.screen.setSearchResultDotaIds([]);
    expect(h.screen.getSnapshot().noteEditor.dota_id).toBeNull();
    h.screen.setNoteEditor({ dota_id: row.verified_dota_account_id, draft: 'x', message: '' });
    matchDetected(h, OTHER_MATCH);
    expect(h.screen.getSnapshot()).toMatchObject({ selectedRow: null, noteEditor: { dota_id: null } });
  });
});

describe('rows and viewer', () => {
  it('replaces ten status rows with live rows once the live roster arrives', async () => {
    let ready = false;
    const h = harness({
      route: (request, url) => (url.pathname.endsWith('/live-players') && !ready ? { status: 202 } : readyService(request, url)),
    });
    h.screen.onConsoleStatus(status(MATCH));
    await h.clock.advance(0);
    expect(h.screen.view.rows.map((row) => row.source)).toEqual(Array(10).fill('status'));
    ready = true;
    await h.clock.advance(2200);
    expect(h.screen.view.rows.map((row) => row.row_key)).toEqual(Array.from({ length: 10 }, (_, i) => `live:${1000 + i}`));
  });

  it('takes the viewer the service flags when the context viewer is not in the roster, and records for that viewer', async () => {
    const route: ServiceRoute = (request, url) => {
      if (!url.pathname.endsWith('/batch')) return readyService(request, url);
      const ids = JSON.parse(request.body!).dota_ids as number[];
      return { status: 200, body: { players: ids.map((id) => insight(id, { is_viewer: id === 1004 })) } };
    };
    const h = harness({ route });
    matchDetected(h, MATCH, 4242);
    await h.clock.advance(0);
    expect(JSON.parse(h.requestsTo('/batch')[0]!.body!)).not.toHaveProperty('viewer_dota_id');
    expect(h.screen.view).toMatchObject({ requestViewerId: null, viewerId: 1004, displayViewerId: 1004 });
    expect(h.screen.getSnapshot().encounters['1004']).toBeUndefined();
    expect(Object.keys(h.screen.getSnapshot().encounters)).toHaveLength(9);
  });

  it('resets whatever match is current on a "menu" game state without a map block', async () => {
    const h = harness();
    matchDetected(h, MATCH);
    gsi(h, { player: { activity: 'menu' } });
    await h.clock.advance(2000);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
    expect(h.screen.view.rows).toEqual([]);
  });
});
