// Reading the game's own state posts: whether the user plays a match or has left it, the user's
// player and hero, and the ten players when the game lists them (as it does while spectating).
import { parseDateText } from '../service/date-text';
import { isJsonObject } from '../service/record-checks';
import type { LocalRosterPlayer } from '../service/records';
import { STEAM_ID64_BASE } from '../service/constants';

type JsonObject = Record<string, unknown>;

export const FRESH_SNAPSHOT_MS = 10_000;
const MAX_ACCOUNT_ID = 4_294_967_295;
const DIRE_SLOT_OFFSET = 128;
const TEAM_SIZE = 5;

export interface GameStateSample {
  receivedAt: string;
  payload: unknown;
}

export interface GsiMatchContext {
  match_id: number;
  viewer_dota_id: number | null;
  source: 'gsi';
}

export type GsiClassification =
  | { state: 'unavailable' }
  | { state: 'ended'; match_id: number | null }
  | { state: 'active'; context: GsiMatchContext };

export interface LocalGsiPlayer {
  account_id: number | null;
  player_name: string | null;
  player_slot: number | null;
  team_name: string | null;
  hero_name: string | null;
}

export interface LocalGsiRoster {
  match_id: number;
  players: LocalRosterPlayer[];
  fingerprint: string;
}

export const EMPTY_LOCAL_PLAYER: LocalGsiPlayer = Object.freeze({
  account_id: null,
  player_name: null,
  player_slot: null,
  team_name: null,
  hero_name: null,
});

const DECIMAL = /^[0-9]+$/;

/** A safe integer above 0, given as a JSON number or as a text of decimal digits; else null. */
export function readPositiveId(value: unknown): number | null {
  if (typeof value === 'number') return Number.isSafeInteger(value) && value > 0 ? value : null;
  if (typeof value === 'string' && DECIMAL.test(value)) {
    const number = Number(value);
    return Number.isSafeInteger(number) && number > 0 ? number : null;
  }
  return null;
}

// The first key that is present and not null decides ("accountid", else "account_id").
function firstPresent(object: JsonObject, keys: readonly string[]): unknown {
  for (const key of keys) {
    const value = object[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}

const objectOrEmpty = (value: unknown): JsonObject => (isJsonObject(value) ? value : {});

// Which keys name the match a post belongs to. The match identity takes map.matchid, or
// map.match_id when matchid is missing or null; the ten-player roster is taken only from a post
// whose map.matchid names the current match, so a post carrying match_id alone names a match
// but never gives its roster. The two rules differ on purpose.
const MATCH_ID_KEYS = {
  identity: ['matchid', 'match_id'],
  roster: ['matchid'],
} as const satisfies Record<string, readonly string[]>;

function readGsiMatchId(map: JsonObject, rule: keyof typeof MATCH_ID_KEYS): number | null {
  return readPositiveId(firstPresent(map, MATCH_ID_KEYS[rule]));
}

// What the game posts out of a match (the main menu, after leaving a game): a player block
// without an activity and no map block, as in {"provider":{...},"player":{}}.
function isOutOfMatchPost(payload: JsonObject): boolean {
  return !isJsonObject(payload['map']) && isJsonObject(payload['player']) && payload['player']['activity'] === undefined;
}

/** The sample of a back-end snapshot: the arrival time as an ISO text with milliseconds, empty when it is no time. */
export function sampleFromSnapshot(snapshot: { received_at_ms: number; payload: unknown }): GameStateSample {
  const at = new Date(snapshot.received_at_ms);
  return { receivedAt: Number.isNaN(at.getTime()) ? '' : at.toISOString(), payload: snapshot.payload };
}

/** The sample's age in milliseconds at `now`, or null when its time does not parse. */
export function sampleAgeMs(sample: GameStateSample, now: number): number | null {
  const at = typeof sample.receivedAt === 'string' ? parseDateText(sample.receivedAt) : null;
  return at === null ? null : now - at;
}

export function classifyGsiSnapshot(sample: GameStateSample | null | undefined, now: number): GsiClassification {
  if (!sample) return { state: 'unavailable' };
  const age = sampleAgeMs(sample, now);
  if (age === null || age < 0 || age > FRESH_SNAPSHOT_MS || !isJsonObject(sample.payload)) {
    return { state: 'unavailable' };
  }
  const map = objectOrEmpty(sample.payload['map']);
  const player = objectOrEmpty(sample.payload['player']);
  const activity = typeof player['activity'] === 'string' ? player['activity'].toLowerCase() : null;
  const gameState = typeof map['game_state'] === 'string' ? map['game_state'].toUpperCase() : null;
  const matchId = readGsiMatchId(map, 'identity');
  if (activity === 'menu' || (gameState !== null && gameState.includes('POST_GAME'))) {
    return { state: 'ended', match_id: matchId };
  }
  if (isOutOfMatchPost(sample.payload)) return { state: 'ended', match_id: null };
  if (activity !== 'playing' || matchId === null) return { state: 'unavailable' };
  return {
    state: 'active',
    context: {
      match_id: matchId,
      viewer_dota_id: readPositiveId(firstPresent(player, ['accountid', 'account_id'])),
      source: 'gsi',
    },
  };
}

// "npc_dota_hero_shadow_shaman" -> "Shadow Shaman".
function heroNameFromInternal(name: string): string {
  return name
    .replace(/^npc_dota_hero_/, '')
    .split('_')
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1))
    .join(' ');
}

export function readLocalGsiPlayer(payload: unknown): LocalGsiPlayer {
  if (!isJsonObject(payload)) return EMPTY_LOCAL_PLAYER;
  const player = objectOrEmpty(payload['player']);
  const hero = objectOrEmpty(payload['hero']);
  const name = player['name'];
  const heroText = [hero['name'], hero['hero_name']].find((value): value is string => typeof value === 'string') ?? '';
  const heroId = readPositiveId(firstPresent(hero, ['id', 'hero_id']));
  let heroName: string | null = null;
  if (heroText !== '') heroName = heroNameFromInternal(heroText);
  else if (heroId !== null) heroName = `Hero #${heroId}`;
  return {
    account_id: readPositiveId(firstPresent(player, ['accountid', 'account_id'])),
    player_name: typeof name === 'string' && name.trim() !== '' ? name : null,
    player_slot: readPositiveId(player['player_slot']),
    team_name: typeof player['team_name'] === 'string' ? player['team_name'] : null,
    hero_name: heroName,
  };
}

const TEAMS = [
  { key: 'team2', name: 'radiant' },
  { key: 'team3', name: 'dire' },
] as const;

// An integer given as a JSON number or as a text of decimal digits; else null.
function integerOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isSafeInteger(value) ? value : null;
  if (typeof value === 'string' && DECIMAL.test(value.trim())) {
    const number = Number(value);
    return Number.isSafeInteger(number) ? number : null;
  }
  return null;
}

// A team's slots (0 to 4), read the same way for its five entries. team_slot counts from 0 in the
// game's posts and from 1 in some, so the team's own values tell which: holding 0 and no 5 they
// count from 0, holding 5 and no 0 from 1; values that show neither (or both) leave team_slot
// unread. Without a usable team_slot an entry's player_slot decides, less 128 on dire, but only
// while every player_slot of the team lies from 0 to 4 (radiant) or 128 to 132 (dire): the
// game also posts numbers such as 11, 2, 4, 16, 1, which are no slots even where one fits.
// Last comes the entry's own key: player0..player4 for radiant, player5..player9 for dire.
interface TeamSlotReading {
  team: number;
  teamSlotBase: number | null;
  playerSlots: boolean;
}

function inSlotRange(slot: number | null): slot is number {
  return slot !== null && slot >= 0 && slot < TEAM_SIZE;
}

const present = (value: unknown) => value !== undefined && value !== null;

function playerSlotOf(entry: JsonObject, team: number): number | null {
  const playerSlot = integerOf(entry['player_slot']);
  return playerSlot === null ? null : playerSlot - team * DIRE_SLOT_OFFSET;
}

function teamSlotReading(entries: readonly JsonObject[], team: number): TeamSlotReading {
  const values = new Set(entries.map((entry) => integerOf(entry['team_slot'])));
  const teamSlotBase = values.has(0) === values.has(TEAM_SIZE) ? null : values.has(0) ? 0 : 1;
  const playerSlots = entries.every((entry) => !present(entry['player_slot']) || inSlotRange(playerSlotOf(entry, team)));
  return { team, teamSlotBase, playerSlots };
}

function slotOf(entry: JsonObject, key: string, reading: TeamSlotReading): number | null {
  const teamSlot = integerOf(entry['team_slot']);
  const fromTeamSlot = reading.teamSlotBase === null || teamSlot === null ? null : teamSlot - reading.teamSlotBase;
  if (inSlotRange(fromTeamSlot)) return fromTeamSlot;
  const fromPlayerSlot = reading.playerSlots ? playerSlotOf(entry, reading.team) : null;
  if (inSlotRange(fromPlayerSlot)) return fromPlayerSlot;
  const index = /^player([0-9])$/.exec(key);
  const fromKey = index ? Number(index[1]) - reading.team * TEAM_SIZE : null;
  return inSlotRange(fromKey) ? fromKey : null;
}

function steamIdMatches(value: unknown, accountId: number): boolean {
  const expected = STEAM_ID64_BASE + BigInt(accountId);
  if (typeof value === 'string') return DECIMAL.test(value) && BigInt(value) === expected;
  if (typeof value === 'number') return Number.isInteger(value) && value === Number(expected);
  return false;
}

function rosterEntry(entry: JsonObject, key: string, reading: TeamSlotReading): LocalRosterPlayer | null {
  const team = reading.team;
  const accountId = readPositiveId(firstPresent(entry, ['accountid', 'account_id']));
  if (accountId === null || accountId > MAX_ACCOUNT_ID) return null;
  const slot = slotOf(entry, key, reading);
  if (slot === null) return null;
  const name = entry['team_name'];
  if (name !== undefined && name !== null && (typeof name !== 'string' || name.toLowerCase() !== TEAMS[team]!.name)) return null;
  const steamId = firstPresent(entry, ['steamid', 'steam_id64']);
  if (steamId !== undefined && !steamIdMatches(steamId, accountId)) return null;
  const playerName = typeof entry['name'] === 'string' ? entry['name'].trim() : '';
  return { account_id: accountId, player_name: playerName === '' ? null : playerName, team, team_slot: slot };
}

// A team's five entries by their keys; null unless the block is an object of five objects.
function teamEntries(block: unknown): [string, JsonObject][] | null {
  if (!isJsonObject(block)) return null;
  const entries: [string, JsonObject][] = [];
  for (const [key, entry] of Object.entries(block)) {
    if (!isJsonObject(entry)) return null;
    entries.push([key, entry]);
  }
  return entries.length === TEAM_SIZE ? entries : null;
}

export function rosterFingerprint(players: readonly LocalRosterPlayer[]): string {
  return players.map((player) => `${player.account_id}:${player.team}:${player.team_slot}`).join('|');
}

export function buildLocalGsiRoster(payload: unknown, currentMatchId: number | null): LocalGsiRoster | null {
  if (!isJsonObject(payload) || !isJsonObject(payload['map']) || !isJsonObject(payload['player'])) return null;
  const matchId = readGsiMatchId(payload['map'], 'roster');
  if (matchId === null || matchId !== currentMatchId) return null;
  const players: LocalRosterPlayer[] = [];
  for (const [team, { key }] of TEAMS.entries()) {
    const entries = teamEntries(payload['player'][key]);
    if (entries === null) return null;
    const reading = teamSlotReading(entries.map(([, entry]) => entry), team);
    const slots = new Set<number>();
    for (const [entryKey, entry] of entries) {
      const player = rosterEntry(entry, entryKey, reading);
      if (player === null) return null;
      slots.add(player.team_slot);
      players.push(player);
    }
    if (slots.size !== TEAM_SIZE) return null;
  }
  if (players.length !== 10 || new Set(players.map((player) => player.account_id)).size !== 10) return null;
  players.sort((a, b) => a.team - b.team || a.team_slot - b.team_slot);
  return { match_id: matchId, players, fingerprint: rosterFingerprint(players) };
}
