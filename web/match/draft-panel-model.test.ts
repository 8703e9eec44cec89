import { describe, expect, it } from 'vitest';
import type { DraftRecommendRequest, DraftRecommendResponse, DraftSide, LiveRosterPlayer } from '../service/records';
import { rosterPlayer } from '../service/testing/fixtures';
import { ManualClock } from '../service/testing/manual-clock';
import { DraftPanelModel, type DraftRoster } from './draft-panel-model';

const MATCH = 8000000001;
const answer: DraftRecommendResponse = {
  model_version: 'm',
  mode: 'draft',
  stage: 2,
  required_position: 3,
  latency_ms: 1,
  recommendations: [{ rank: 1, hero_id: 14, hero_name: 'Pudge', score: 0.5 }],
};

function player(dotaId: number, team: number, heroId: number | null): LiveRosterPlayer {
  return rosterPlayer(0, { dota_id: dotaId, account_id: dotaId, hero_id: heroId, team }) as unknown as LiveRosterPlayer;
}

function panel(roster: Partial<DraftRoster> = {}) {
  const clock = new ManualClock();
  const sent: DraftRecommendRequest[] = [];
  const model = new DraftPanelModel(
    { matchId: MATCH, players: null, viewerId: null, teamName: null, ...roster },
    async (request) => {
      sent.push(request);
      return answer;
    },
    clock,
  );
  return { clock, sent, model };
}

describe('DraftPanelModel', () => {
  it.each<[string, Partial<DraftRoster>, DraftSide | null, DraftSide | null, DraftSide | null]>([
    ["the viewer's team in the roster", { players: [player(3, 3, 74)], viewerId: 3 }, 'radiant', 'dire', 'dire'],
    ["the game's team name", { teamName: ' Radiant ' }, 'dire', 'radiant', 'radiant'],
    ['no roster side: the pick', {}, 'dire', null, 'dire'],
    ['no roster side and no pick', {}, null, null, null],
  ])('takes the side from %s', (_name, roster, picked, rosterSide, side) => {
    const { model } = panel(roster);
    model.pickSide(picked);
    expect(model.getSnapshot()).toMatchObject({ rosterSide, side });
  });

  it('asks for the draft once side and position are known, after the wait, with the heroes given positions', async () => {
    const players = [player(3, 3, 74), player(4, 3, 8), player(9, 2, 1)];
    const { clock, sent, model } = panel({ players, viewerId: 3 });
    model.setHeroPosition(4, 2);
    expect(model.getSnapshot().recommendation).toEqual({ status: 'idle' });
    model.setPosition(3);
    expect(model.getSnapshot().recommendation).toEqual({ status: 'loading' });
    await clock.advance(249);
    expect(sent).toEqual([]);
    await clock.advance(1);
    expect(sent).toEqual([{ side: 'dire', required_position: 3, known_heroes: [{ hero_id: 8, position: 2, team: 'ally' }], top_k: 10 }]);
    expect(model.getSnapshot().recommendation).toEqual({ status: 'success', data: answer });

    // The same draft again (a new roster object with the same players) asks nothing more.
    model.setRoster({ matchId: MATCH, players: [...players], viewerId: 3, teamName: null });
    await clock.advance(250);
    expect(sent).toHaveLength(1);
  });

  it('sends nothing once disposed, also for a change after it, and tells no listener', async () => {
    const { clock, sent, model } = panel({ teamName: 'dire' });
    const heard: unknown[] = [];
    model.subscribe((state) => heard.push(state));
    model.setPosition(1);
    const heardBefore = heard.length;
    model.dispose();
    model.toggle();
    model.setPosition(2);
    await clock.advance(1000);
    expect([sent, heard.length, model.getSnapshot().open]).toEqual([[], heardBefore, false]);
  });
});
