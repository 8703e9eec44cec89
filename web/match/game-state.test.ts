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

// Two teams in the shape of the game's own spectator posts: entries player0..player9 with their
// SteamID64 and account as texts, team_slot 0 to 4 and player_slot numbers that are no slots.
const CAPTURE_PLAYER_SLOTS = [
  [11, 2, 4, 16, 1],
  [8, 7, 14, 21, 9],
];
function capturedTeams(): { team2: Record<string, Entry>; team3: Record<string, Entry> } {
  const team = (index: number) =>
    Object.fromEntries(
      CAPTURE_PLAYER_SLOTS[index]!.map((playerSlot, slot) => {
        const account = 300 + index * 100 + slot;
        return [
          `player${index * 5 + slot}`,
          {
            steamid: String(76561197960265728n + BigInt(account)),
            accountid: String(account),
            name: `c${account}`,
            team_name: index === 0 ? 'radiant' : 'dire',
            team_slot: slot,
            player_slot: playerSlot,
          },
        ];
      }),
    );
  return { team2: team(0), team3: team(1) };
}

describe("buildLocalGsiRoster on the game's own roster posts", () => {
  type Teams = ReturnType<typeof capturedTeams>;
  const each = (team: Record<string, Entry>, edit: (entry: Entry, index: number) => void) => Object.values(team).forEach(edit);
  const setAll = (team: Record<string, Entry>, key: string, values: readonly unknown[]) => each(team, (entry, i) => void (entry[key] = values[i]));
  const IN_ORDER = [0, 1, 2, 3, 4];

  // Each case edits the captured teams; the answer is each team's slots in the order of its entries.
  it.each<[string, (teams: Teams) => void, [number[], number[]] | null]>([
    ['team_slot 0..4 read as they stand', () => undefined, [IN_ORDER, IN_ORDER]],
    ['team_slot 1..5 less one', (t) => [t.team2, t.team3].forEach((team) => each(team, (entry, i) => void (entry['team_slot'] = i + 1))), [IN_ORDER, IN_ORDER]],
    ['radiant from 1, dire from 0', (t) => setAll(t.team2, 'team_slot', [1, 2, 3, 4, 5]), [IN_ORDER, IN_ORDER]],
    ['team_slot 0..4 in another order than the keys', (t) => setAll(t.team2, 'team_slot', [2, 0, 1, 4, 3]), [[2, 0, 1, 4, 3], IN_ORDER]],
    ['team_slot as texts', (t) => setAll(t.team3, 'team_slot', ['4', '3', '2', '1', '0']), [IN_ORDER, [4, 3, 2, 1, 0]]],
    ['no team_slot, the odd player_slots unused: the keys decide', (t) => [t.team2, t.team3].forEach((team) => setAll(team, 'team_slot', [])), [IN_ORDER, IN_ORDER]],
    [
      'no team_slot, player_slot 0-4 and 128-132',
      (t) => {
        setAll(t.team2, 'team_slot', []);
        setAll(t.team2, 'player_slot', [3, 1, 4, 0, 2]);
        setAll(t.team3, 'team_slot', []);
        setAll(t.team3, 'player_slot', [130, 128, 132, 129, 131]);
      },
      [[3, 1, 4, 0, 2], [2, 0, 4, 1, 3]],
    ],
    ['an entry without team_slot in a team counted from 0: its key', (t) => delete t.team2['player3']!['team_slot'], [IN_ORDER, IN_ORDER]],
    ['a team whose team_slot values hold 0 and 5: player_slot, then the key', (t) => setAll(t.team3, 'team_slot', [5, 0, 1, 2, 3]), [IN_ORDER, IN_ORDER]],
    ['a repeated team_slot', (t) => setAll(t.team2, 'team_slot', [0, 1, 1, 3, 4]), null],
    ['a repeated team_slot counted from 1', (t) => setAll(t.team3, 'team_slot', [1, 2, 2, 4, 5]), null],
    ['no team_slot and two player_slots on one slot', (t) => (setAll(t.team2, 'team_slot', []), setAll(t.team2, 'player_slot', [3, 3, 4, 0, 2])), null],
    [
      'no team_slot or player_slot and a key outside the team',
      (t) => {
        setAll(t.team3, 'team_slot', []);
        const entry = t.team3['player9']!;
        delete t.team3['player9'];
        t.team3['player4'] = entry;
      },
      null,
    ],
  ])('%s', (_, edit, slots) => {
    const teams = capturedTeams();
    edit(teams);
    const roster = buildLocalGsiRoster({ map: { matchid: '8000000001' }, player: teams }, 8000000001);
    if (slots === null) {
      expect(roster).toBeNull();
      return;
    }
    const slotOf = (account: string) => roster?.players.find((player) => String(player.account_id) === account)?.team_slot;
    const read = [teams.team2, teams.team3].map((team) => Object.values(team).map((entry) => slotOf(String(entry['accountid']))));
    expect(read).toEqual(slots);
    expect(roster?.players.map((player) => player.player_name)).toEqual(expect.arrayContaining(['c300', 'c404']));
  });
});
