import { describe, expect, it } from 'vitest';
import {
  DraftRecommender,
  assignHeroPosition,
  buildDraftRequest,
  buildKnownHeroes,
  draftPanelKey,
  draftRequestKey,
  formatDraftScore,
  heroRelation,
  resolveDraftSide,
  teamSideOf,
  type DraftRecommendationState,
  type HeroPositions,
} from './draft';
import type { DraftRecommendRequest, DraftRecommendResponse, LiveRosterPlayer } from './records';
import { draftResponse, rosterPlayer } from './testing/fixtures';
import { ManualClock } from './testing/manual-clock';
import { deferred, type Deferred } from './testing/deferred';

function player(dotaId: number, team: number, heroId: number | null): LiveRosterPlayer {
  return rosterPlayer(0, { dota_id: dotaId, account_id: dotaId, hero_id: heroId, team }) as unknown as LiveRosterPlayer;
}

// Two Radiant players, two Dire players, one with no hero yet and one with no side.
const roster = [player(1, 2, 14), player(2, 2, 8), player(3, 3, 74), player(4, 3, null), player(5, 5, 1)];
const positions = (entries: Array<[number, number]>): HeroPositions =>
  new Map(entries.map(([id, position]) => [id, { position, source: 'manual' as const }]));

describe('sides', () => {
  it.each<[number, string | null]>([
    [0, 'radiant'],
    [2, 'radiant'],
    [1, 'dire'],
    [3, 'dire'],
    [4, null],
    [-1, null],
  ])('team %i is %s', (team, side) => {
    expect(teamSideOf(team)).toBe(side);
  });

  it.each<[number, 'radiant' | 'dire', string | null]>([
    [2, 'radiant', 'ally'],
    [3, 'radiant', 'enemy'],
    [5, 'dire', null],
  ])('a player of team %i seen from %s is %s', (team, side, relation) => {
    expect(heroRelation({ team }, side)).toBe(relation);
  });

  it.each<[string, LiveRosterPlayer[] | null, number | null, string | null, string | null]>([
    ['the viewer in the roster with team 3', roster, 3, 'radiant', 'dire'],
    ['the viewer found by account ID', [{ ...player(9, 0, 1), dota_id: 0, account_id: 9 }], 9, null, 'radiant'],
    ['the viewer without a side falls back to the team name', roster, 5, ' Dire ', 'dire'],
    ['no viewer: the team name', roster, null, 'RADIANT', 'radiant'],
    ['no roster and an unknown name', null, 3, 'spectator', null],
    ['nothing', [], null, null, null],
  ])('%s', (_name, players, viewer, teamName, side) => {
    expect(resolveDraftSide(players, viewer, teamName)).toBe(side);
  });
});

describe('assignHeroPosition', () => {
  it.each<[string, Array<[number, number]>, number, number | null, Array<[number, number]>]>([
    ['sets a position', [], 1, 2, [[1, 2]]],
    ['moves position 2 to a second player of the same team', [[1, 2]], 2, 2, [[2, 2]]],
    ['lets the other team hold the same position', [[1, 2]], 3, 2, [[1, 2], [3, 2]]],
    ['clears with none', [[1, 2], [3, 4]], 1, null, [[3, 4]]],
    ['ignores position 6', [[1, 2]], 2, 6, [[1, 2]]],
    ['ignores position 1.5', [], 2, 1.5, []],
    ['ignores a player not in the roster', [], 42, 1, []],
  ])('%s', (_name, before, dotaId, position, after) => {
    expect([...assignHeroPosition(positions(before), roster, dotaId, position)]).toEqual([...positions(after)]);
  });
});

describe('buildKnownHeroes and the request', () => {
  it('lists positioned heroes by relation, position and hero, a hero picked twice once', () => {
    const players = [...roster, { ...player(6, 2, 74) }];
    const known = buildKnownHeroes(players, 'radiant', positions([[3, 1], [1, 3], [2, 1], [4, 2], [5, 1], [6, 5]]));
    expect(known).toEqual([
      { hero_id: 8, position: 1, team: 'ally' },
      { hero_id: 14, position: 3, team: 'ally' },
      { hero_id: 74, position: 1, team: 'enemy' },
    ]);
  });

  it('sends no known heroes without a side, and no request', () => {
    const known = buildKnownHeroes(roster, null, positions([[1, 2]]));
    expect(known).toEqual([]);
    expect(buildDraftRequest(7, null, 2, known)).toBeNull();
  });

  it.each<[string, number | null, 'radiant' | null, number | null, boolean]>([
    ['a match, a side and a position', 7, 'radiant', 2, true],
    ['no match', null, 'radiant', 2, false],
    ['match ID 0', 0, 'radiant', 2, false],
    ['an unsafe match ID', 2 ** 53, 'radiant', 2, false],
    ['no position', 7, 'radiant', null, false],
  ])('a request for %s: %s', (_name, matchId, side, position, built) => {
    const request = buildDraftRequest(matchId, side, position, []);
    expect(request).toEqual(built ? { side: 'radiant', required_position: 2, known_heroes: [], top_k: 10 } : null);
  });

  it('keys requests by their content in a fixed order', () => {
    const request: DraftRecommendRequest = {
      side: 'dire',
      required_position: 4,
      known_heroes: [
        { hero_id: 9, position: 2, team: 'enemy' },
        { hero_id: 3, position: 1, team: 'ally' },
      ],
      top_k: 10,
    };
    expect(draftRequestKey(request)).toBe(
      '{"side":"dire","required_position":4,"known_heroes":[{"hero_id":3,"position":1,"team":"ally"},{"hero_id":9,"position":2,"team":"enemy"}],"top_k":10}',
    );
  });

  it.each<[number, string]>([
    [0.4567, '45.7%'],
    [0.5, '50%'],
    [1, '100%'],
    [0.123456, '12.3%'],
    [0, '0%'],
    [0.0005, '0.1%'],
  ])('score %d shows %s', (score, text) => {
    expect(formatDraftScore(score)).toBe(text);
  });

  it.each<[number | null, string]>([
    [77, 'draft:77'],
    [null, 'draft:no-match'],
    [-1, 'draft:no-match'],
  ])('panel key of %j is %s', (matchId, key) => {
    expect(draftPanelKey(matchId)).toBe(key);
  });
});

describe('DraftRecommender', () => {
  const request = (position: number): DraftRecommendRequest => ({ side: 'radiant', required_position: position, known_heroes: [], top_k: 10 });
  const answer = (position: number) => draftResponse({ required_position: position }) as unknown as DraftRecommendResponse;

  function setup() {
    const clock = new ManualClock();
    const sent: Array<{ request: DraftRecommendRequest; signal: AbortSignal; reply: Deferred<DraftRecommendResponse> }> = [];
    const recommender = new DraftRecommender((sentRequest, signal) => {
      const reply = deferred<DraftRecommendResponse>();
      sent.push({ request: sentRequest, signal, reply });
      return reply.promise;
    }, clock);
    const reports: DraftRecommendationState[] = [];
    const report = (state: DraftRecommendationState) => reports.push(state);
    return { clock, sent, recommender, reports, report };
  }

  it('sends one request 250 ms after the choice, and an equal request never again', async () => {
    const { clock, sent, recommender, reports, report } = setup();
    recommender.update(request(2), report);
    expect(reports).toEqual([{ status: 'loading' }]);
    await clock.advance(249);
    expect(sent).toHaveLength(0);
    await clock.advance(1);
    expect(sent.map((call) => call.request)).toEqual([request(2)]);
    sent[0]?.reply.resolve(answer(2));
    await clock.flush();
    recommender.update(request(2), report);
    await clock.advance(1000);
    expect(sent).toHaveLength(1);
    expect(reports).toEqual([{ status: 'loading' }, { status: 'success', data: answer(2) }]);
  });

  it('changing the position twice within 250 ms sends only the last', async () => {
    const { clock, sent, recommender, report } = setup();
    recommender.update(request(1), report);
    await clock.advance(100);
    recommender.update(request(3), report);
    await clock.advance(100);
    recommender.update(request(4), report);
    await clock.advance(250);
    expect(sent.map((call) => call.request.required_position)).toEqual([4]);
  });

  it('drops the late answer of a superseded request and aborts it', async () => {
    const { clock, sent, recommender, reports, report } = setup();
    recommender.update(request(1), report);
    await clock.advance(250);
    recommender.update(request(2), report);
    expect(sent[0]?.signal.aborted).toBe(true);
    await clock.advance(250);
    sent[0]?.reply.resolve(answer(1));
    sent[1]?.reply.reject(new Error('timeout'));
    await clock.flush();
    expect(reports).toEqual([{ status: 'loading' }, { status: 'loading' }, { status: 'error' }]);
  });

  it('a request withdrawn reports idle; after dispose nothing is reported', async () => {
    const { clock, sent, recommender, reports, report } = setup();
    recommender.update(request(1), report);
    recommender.update(null, report);
    await clock.advance(500);
    expect(sent).toHaveLength(0);
    recommender.update(request(1), report);
    await clock.advance(250);
    recommender.dispose();
    sent[0]?.reply.resolve(answer(1));
    await clock.flush();
    expect(reports).toEqual([{ status: 'loading' }, { status: 'idle' }, { status: 'loading' }]);
    expect(clock.pendingTimers()).toBe(0);
  });

  it('a request the client refuses at once ends in the error', async () => {
    const clock = new ManualClock();
    const reports: DraftRecommendationState[] = [];
    const recommender = new DraftRecommender(() => {
      throw new Error('Invalid draft recommendation request');
    }, clock);
    recommender.update(request(2), (state) => reports.push(state));
    await clock.advance(250);
    expect(reports).toEqual([{ status: 'loading' }, { status: 'error' }]);
  });
});
