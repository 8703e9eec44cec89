// @vitest-environment node
// The game simulator's posts, read by the page's own game-state functions: each phase of the
// scripted match is classified as the game's would be, a player's posts give the own player, and
// a spectator's posts list all ten players of the watched match.
import { describe, expect, it } from 'vitest';
import { readMatchScenario } from '../../tools/fake-service/server.mjs';
import { gameStatePayload, outOfMatchPayload, readWatchedMatch, spectatorPayload } from '../../tools/game-simulator/simulator.mjs';
import { buildLocalGsiRoster, classifyGsiSnapshot, readLocalGsiPlayer } from './game-state';

const scenario = readMatchScenario();
const watched = readWatchedMatch();
const NOW = 1_800_000_000_000;
const sample = (payload: unknown) => ({ receivedAt: new Date(NOW).toISOString(), payload });

describe('game simulator posts', () => {
  const active = { state: 'active', context: { match_id: scenario.match_id, viewer_dota_id: scenario.viewer, source: 'gsi' } };
  it.each<[string, unknown, unknown]>([
    ['out of a match', outOfMatchPayload(7), { state: 'ended', match_id: null }],
    ['draft', gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_HERO_SELECTION', 7), active],
    ['in progress', gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', 7), active],
    ['post game', gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_POST_GAME', 7), { state: 'ended', match_id: scenario.match_id }],
    // A spectator plays no match: the console names the watched one.
    ['a watched match in its hero selection', spectatorPayload(watched, 'DOTA_GAMERULES_STATE_HERO_SELECTION', 7), { state: 'unavailable' }],
  ])('%s is classified as the game would be', (_, payload, expected) => {
    expect(classifyGsiSnapshot(sample(payload), NOW)).toEqual(expected);
  });

  it('out of a match post what the real client posts: the provider and an empty player block', () => {
    expect(outOfMatchPayload(7)).toEqual({ provider: { name: 'Dota 2', appid: 570, version: 47, timestamp: expect.any(Number) }, player: {} });
  });

  it("give the player's own block and hero and no roster", () => {
    const payload = gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', 7);
    expect(readLocalGsiPlayer(payload)).toEqual({ account_id: scenario.viewer, player_name: 'Ведьмак', player_slot: null, team_name: 'radiant', hero_name: 'Juggernaut' });
    expect(payload).toMatchObject({ player: { team_slot: 0, player_slot: 0 } });
    expect(buildLocalGsiRoster(payload, scenario.match_id)).toBeNull();
  });

  it("list a watched match's ten players by team and slot, with the game's player_slot numbers beside them", () => {
    const payload = spectatorPayload(watched, 'DOTA_GAMERULES_STATE_HERO_SELECTION', 7);
    const roster = buildLocalGsiRoster(payload, watched.match_id);
    expect(roster?.players.map((player) => [player.account_id, player.player_name, player.team, player.team_slot])).toEqual(
      watched.players.map((player) => [player.account_id, player.name, player.team, player.slot]),
    );
    expect(watched.players.map((player) => player.player_slot)).toEqual([11, 2, 4, 16, 1, 8, 7, 14, 21, 9]);
  });
});
