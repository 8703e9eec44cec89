// The screen's statistics: the forced refresh of ready insights.
import { describe, expect, it } from 'vitest';
import {
  disposedAfterEach,
  matchDetected,
  MATCH,
  readyService,
  VIEWER,
} from './testing/screen-harness';

const harness = disposedAfterEach();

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
