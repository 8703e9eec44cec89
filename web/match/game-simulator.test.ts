// @vitest-environment node
// The game simulator's posts, read by the page's own game-state functions: each phase of the
// scripted match is classified as the game's would be, and the posts list all ten players.
import { describe, expect, it } from 'vitest';
import { readMatchScenario } from '../../tools/fake-service/server.mjs';
import { gameStatePayload, outOfMatchPayload } from '../../tools/game-simulator/simulator.mjs';
import { buildLocalGsiRoster, classifyGsiSnapshot, readLocalGsiPlayer } from './game-state';

const scenario = readMatchScenario();
const NOW = 1_800_000_000_000;
const sample = (payload: unknown) => ({ receivedAt: new Date(NOW).toISOString(), payload });

describe('game simulator posts', () => {
  const active = { state: 'active', context: { match_id: scenario.match_id, viewer_dota_id: scenario.viewer, source: 'gsi' } };
  it.each<[string, unknown, unknown]>([
    ['out of a match', outOfMatchPayload(7), { state: 'ended', match_id: null }],
    ['draft', gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_HERO_SELECTION', 7), active],
    ['in progress', gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', 7), active],
    ['post game', gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_POST_GAME', 7), { state: 'ended', match_id: scenario.match_id }],
  ])('%s is classified as the game would be', (_, payload, expected) => {
    expect(classifyGsiSnapshot(sample(payload), NOW)).toEqual(expected);
  });

  it('out of a match post what the real client posts: the provider and an empty player block', () => {
    expect(outOfMatchPayload(7)).toEqual({ provider: { name: 'Dota 2', appid: 570, version: 47, timestamp: expect.any(Number) }, player: {} });
  });

  it('list the ten players of the match by team and slot, with the viewer as the own player', () => {
    const payload = gameStatePayload(scenario, 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS', 7);
    const roster = buildLocalGsiRoster(payload, scenario.match_id);
    expect(roster?.players.map((player) => [player.account_id, player.player_name, player.team, player.team_slot])).toEqual(
      scenario.players.map((player) => [player.account_id, player.name, player.team, player.slot]),
    );
    expect(readLocalGsiPlayer(payload)).toMatchObject({ account_id: scenario.viewer, hero_name: 'Juggernaut' });
  });
});
