// The screen as a whole: its end, and the rows and viewer it derives.
import { describe, expect, it } from 'vitest';
import { insight } from '../service/testing/fixtures';
import {
  consoleStatus as status,
  disposedAfterEach,
  matchDetected,
  setGameState as gsi,
  MATCH,
  readyService,
  type ServiceRoute,
} from './testing/screen-harness';

const harness = disposedAfterEach();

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

  const provider = { name: 'Dota 2', appid: 570, version: 47, timestamp: 1765900000 };
  it.each<[string, unknown]>([
    ['a "menu" game state without a map block', { player: { activity: 'menu' } }],
    ['the empty player block the game posts out of a match', { provider, player: {} }],
    ['the same with an empty draft block and the auth block', { provider, player: {}, draft: {}, auth: { token: 'orlu' } }],
  ])('resets whatever match is current on %s', async (_, payload) => {
    const h = harness();
    matchDetected(h, MATCH);
    await h.clock.advance(0);
    expect(h.screen.getSnapshot().currentMatchId).toBe(MATCH);
    gsi(h, payload);
    await h.clock.advance(2000);
    expect(h.screen.getSnapshot().currentMatchId).toBeNull();
    expect(h.screen.view.rows).toEqual([]);
  });
});
