import { describe, expect, it } from 'vitest';
import {
  buildLocalGsiRoster,
  classifyGsiSnapshot,
  readLocalGsiPlayer,
  readPositiveId,
  sampleFromSnapshot,
  type GameStateSample,
} from './game-state';

const NOW = Date.UTC(2024, 4, 1, 12, 0, 0);
const PROVIDER = { name: 'Dota 2', appid: 570, version: 47, timestamp: 1714564800 };
const at = (ageMs: number, payload: unknown): GameStateSample => ({ receivedAt: new Date(NOW - ageMs).toISOString(), payload });
const playing = (map: Record<string, unknown> = { matchid: '8000000001', game_state: 'DOTA_GAMERULES_STATE_GAME_IN_PROGRESS' }) => ({
  map,
  player: { activity: 'playing', accountid: 77 },
});

describe('classifyGsiSnapshot', () => {
  it.each<[string, GameStateSample | null, unknown]>([
    ['no sample', null, { state: 'unavailable' }],
    ['exactly 10,000 ms old', at(10_000, playing()), { state: 'active', context: { match_id: 8000000001, viewer_dota_id: 77, source: 'gsi' } }],
    ['10,001 ms old', at(10_001, playing()), { state: 'unavailable' }],
    ['1 ms in the future', at(-1, playing()), { state: 'unavailable' }],
    ['a time that does not parse', { receivedAt: 'yesterday', payload: playing() }, { state: 'unavailable' }],
    ['an array payload', at(0, [playing()]), { state: 'unavailable' }],
    ['menu without a map', at(0, { player: { activity: 'menu' } }), { state: 'ended', match_id: null }],
    ['menu with a match', at(0, { map: { matchid: 5 }, player: { activity: 'MENU' } }), { state: 'ended', match_id: 5 }],
    ['post game while playing', at(0, playing({ matchid: 9, game_state: 'dota_gamerules_state_post_game' })), { state: 'ended', match_id: 9 }],
    ['match_id when matchid is null', at(0, playing({ matchid: null, match_id: 12 })), { state: 'active', context: { match_id: 12, viewer_dota_id: 77, source: 'gsi' } }],
    ['matchid 0 as text', at(0, playing({ matchid: '0' })), { state: 'unavailable' }],
    ['matchid -5', at(0, playing({ matchid: '-5' })), { state: 'unavailable' }],
    ['matchid 12a', at(0, playing({ matchid: '12a' })), { state: 'unavailable' }],
    ['another activity', at(0, { map: { matchid: 3 }, player: { activity: 'spectating' } }), { state: 'unavailable' }],
    ['out of a match: an empty player block and no map', at(0, { provider: PROVIDER, player: {} }), { state: 'ended', match_id: null }],
    ['out of a match with the draft and auth blocks', at(0, { provider: PROVIDER, player: {}, draft: {}, auth: { token: 'orlu' } }), { state: 'ended', match_id: null }],
    ['a player block without activity beside a map', at(0, { provider: PROVIDER, map: { matchid: 3 }, player: {} }), { state: 'unavailable' }],
    ['no player block and no map', at(0, { provider: PROVIDER }), { state: 'unavailable' }],
    ['a player block that is not an object', at(0, { provider: PROVIDER, player: [] }), { state: 'unavailable' }],
  ])('%s', (_, sample, expected) => {
    expect(classifyGsiSnapshot(sample, NOW)).toEqual(expected);
  });

  it('reads the viewer from account_id when accountid is missing, and a sample of the back end by its time', () => {
    const payload = { map: { matchid: 3 }, player: { activity: 'playing', account_id: '42' } };
    expect(classifyGsiSnapshot(sampleFromSnapshot({ received_at_ms: NOW - 5, payload }), NOW)).toEqual({
      state: 'active',
      context: { match_id: 3, viewer_dota_id: 42, source: 'gsi' },
    });
  });
});

// A post may carry both keys of the viewer: "accountid" decides unless it is missing or null, also
// when its value names nobody.
describe.each([
  ['both keys: accountid first', { accountid: 42, account_id: 43 }, 42],
  ['both keys, accountid as text', { accountid: '42', account_id: 43 }, 42],
  ['accountid null: account_id', { accountid: null, account_id: 43 }, 43],
  ['accountid 0 names nobody, account_id is not asked', { accountid: 0, account_id: 43 }, null],
])('the viewer of a post with %s', (_case, keys, viewer) => {
  const payload = { map: { matchid: 3 }, player: { activity: 'playing', ...keys } };
  it('classifies the match with that viewer', () => {
    expect(classifyGsiSnapshot(at(0, payload), NOW)).toEqual({
      state: 'active',
      context: { match_id: 3, viewer_dota_id: viewer, source: 'gsi' },
    });
  });
  it('reads that local player', () => {
    expect(readLocalGsiPlayer(payload).account_id).toBe(viewer);
  });
});

describe('readPositiveId', () => {
  it.each<[unknown, number | null]>([
    [5, 5], ['5', 5], [0, null], ['0', null], [-5, null], ['-5', null], ['12a', null], [1.5, null], [2 ** 53, null], ['', null], [null, null],
  ])('%j', (value, expected) => {
    expect(readPositiveId(value)).toBe(expected);
  });
});

describe('readLocalGsiPlayer', () => {
  it.each<[string, unknown, unknown]>([
    ['not an object', 'x', { account_id: null, player_name: null, player_slot: null, team_name: null, hero_name: null }],
    [
      'a full block',
      { player: { accountid: 7, name: ' me ', player_slot: 3, team_name: 'radiant' }, hero: { name: 'npc_dota_hero_shadow_shaman' } },
      { account_id: 7, player_name: ' me ', player_slot: 3, team_name: 'radiant', hero_name: 'Shadow Shaman' },
    ],
    [
      'slot 0, a blank name and a hero with only an id',
      { player: { account_id: '8', name: '  ', player_slot: 0 }, hero: { hero_id: 14 } },
      { account_id: 8, player_name: null, player_slot: null, team_name: null, hero_name: 'Hero #14' },
    ],
    ['a hero without name or id', { player: {}, hero: {} }, { account_id: null, player_name: null, player_slot: null, team_name: null, hero_name: null }],
    ['hero_name when name is missing', { hero: { hero_name: 'npc_dota_hero_antimage', id: 1 } }, expect.objectContaining({ hero_name: 'Antimage' })],
  ])('%s', (_, payload, expected) => {
    expect(readLocalGsiPlayer(payload)).toEqual(expected);
  });
});

type Entry = Record<string, unknown>;
function rosterPayload(edit: (teams: { team2: Record<string, Entry>; team3: Record<string, Entry> }) => void = () => undefined, matchid: unknown = 55) {
  const team = (base: number, teamIndex: number) =>
    Object.fromEntries(
      Array.from({ length: 5 }, (_, slot) => [
        `player${teamIndex * 5 + slot}`,
        { accountid: base + slot, team_slot: slot + 1, name: ` p${base + slot} `, team_name: teamIndex === 0 ? 'radiant' : 'dire' },
      ]),
    );
  const teams = { team2: team(100, 0), team3: team(200, 1) };
  edit(teams);
  return { map: { matchid }, player: teams };
}

describe('buildLocalGsiRoster', () => {
  it('builds ten players sorted by team and slot with their fingerprint', () => {
    const roster = buildLocalGsiRoster(rosterPayload(), 55);
    expect(roster?.players[0]).toEqual({ account_id: 100, player_name: 'p100', team: 0, team_slot: 0 });
    expect(roster?.players[9]).toEqual({ account_id: 204, player_name: 'p204', team: 1, team_slot: 4 });
    expect(roster?.fingerprint.split('|')[5]).toBe('200:1:0');
  });

  it.each<[string, (t: { team2: Record<string, Entry>; team3: Record<string, Entry> }) => void, boolean]>([
    ['radiant in capitals', (t) => void Object.assign(t.team2['player0']!, { team_name: 'RaDiAnT' }), true],
    ['a dire entry by player_slot 130', (t) => void Object.assign(t.team3['player7']!, { team_slot: undefined, player_slot: 130 }), true],
    ['a text player_slot', (t) => void Object.assign(t.team2['player2']!, { team_slot: undefined, player_slot: '2' }), true],
    ['team_slot the number 0 and slot 1 moved', (t) => void Object.assign(t.team2['player0']!, { team_slot: 0 }), true],
    ['a matching SteamID64 text', (t) => void Object.assign(t.team2['player0']!, { steamid: '76561197960265828' }), true],
    ['a matching SteamID64 number', (t) => void Object.assign(t.team2['player0']!, { steamid: 76561197960265828 }), true],
    ['a wrong SteamID64', (t) => void Object.assign(t.team2['player0']!, { steamid: '76561197960265829' }), false],
    ['a SteamID64 of another kind', (t) => void Object.assign(t.team2['player0']!, { steamid: true }), false],
    ['team name of the other side', (t) => void Object.assign(t.team3['player5']!, { team_name: 'radiant' }), false],
    ['an eleventh entry', (t) => void (t.team3['player10'] = { accountid: 999, team_slot: 5 }), false],
    ['a repeated account', (t) => void Object.assign(t.team3['player5']!, { accountid: 100 }), false],
    ['two entries on one slot', (t) => void Object.assign(t.team2['player1']!, { team_slot: 1 }), false],
    ['an account above 32 bits', (t) => void Object.assign(t.team2['player1']!, { accountid: 4294967296 }), false],
    ['an entry that is not an object', (t) => void (t.team2['player1'] = 'x' as never), false],
  ])('%s', (_, edit, builds) => {
    expect(buildLocalGsiRoster(rosterPayload(edit), 55) !== null).toBe(builds);
  });

  it('needs map.matchid to name the current match', () => {
    expect(buildLocalGsiRoster(rosterPayload(undefined, 56), 55)).toBeNull();
    expect(buildLocalGsiRoster({ ...rosterPayload(), map: { match_id: 55 } }, 55)).toBeNull();
    expect(buildLocalGsiRoster(rosterPayload(), null)).toBeNull();
  });
});
