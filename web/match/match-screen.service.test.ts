// @vitest-environment node
// The match screen against the fake service over HTTP: the page's real client, transport and
// records, with the back end played by the fake shell and time by the manual clock.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startFakeService, type FakeService } from '../../tools/fake-service/server.mjs';
import { liveRoster } from '../service/testing/fixtures';
import { webFetchTransport } from '../service/transport';
import { matchDetected, MATCH, OTHER_MATCH, screenHarness, switchSteps, VIEWER, type ScreenHarness } from './testing/screen-harness';

let service: FakeService;
let h: ScreenHarness | null = null;
beforeAll(async () => {
  service = await startFakeService();
});
afterAll(() => service.close());
afterEach(() => {
  h?.screen.dispose();
  h = null;
  service.reset();
});

// Only real HTTP is awaited here; every timer of the screen stays on the manual clock.
const settled = (check: () => void) => vi.waitFor(check, { timeout: 60_000, interval: 5 });

describe('match switch against the fake service', () => {
  it('starts roster, friendships, encounters and insights in order and ends with ten enriched rows', async () => {
    for (const match of [MATCH, OTHER_MATCH]) {
      service.script({ method: 'GET', path: `/api/v1/matches/${match}/live-players`, body: liveRoster(match), repeat: true });
    }
    h = screenHarness({ transport: webFetchTransport, baseUrl: service.url, start: false });
    const harness = h;
    // The back end holds a game state without a match, so no pass waits on the service's fallback.
    harness.gsiSnapshot.value = { provider: { name: 'Dota 2' } };
    harness.screen.start();
    await harness.clock.advance(0);
    for (const match of [MATCH, OTHER_MATCH]) {
      harness.log.length = 0;
      matchDetected(harness, match);
      expect(harness.screen.getSnapshot()).toMatchObject({ currentMatchId: match, rosterPhase: 'loading', liveRosterMatchId: null });
      await settled(() => expect(harness.screen.getSnapshot().insights.status).toBe('ready'));
      expect(harness.log).toEqual(switchSteps(match));
      const state = harness.screen.getSnapshot();
      expect(harness.screen.view.rows.map((row) => row.row_key)).toEqual(Array.from({ length: 10 }, (_, i) => `live:${1000 + i}`));
      expect(state.friendships).toEqual({ matchId: match, data: { relationships: [], accounts: [] } });
      expect(state.insights.players.get(VIEWER)?.is_viewer).toBe(true);
      expect(harness.screen.view.displayViewerId).toBe(VIEWER);
    }
    const batch = service.requestsFor('getPlayerInsights').at(-1)!;
    expect(batch.body).toEqual({ dota_ids: Array.from({ length: 10 }, (_, i) => 1000 + i), viewer_dota_id: VIEWER, statistics_scope: 'ranked' });
    expect(harness.screen.getSnapshot().encounters['1001']?.total_encounters).toBe(2);
  });
});
