// Comparing and merging live rosters so that unchanged players keep their records.
import type { LiveRoster, LiveRosterPlayer } from '../service/records';
import { STEAM_ID64_BASE } from '../service/constants';
import { NO_STATUS_LABEL } from '../service/names';
import type { LocalGsiRoster } from './game-state';

// The fields a fresh answer updates in a kept player, and how: "known" takes the answer's value
// only when it has one (a null or missing name, avatar or hero keeps the old), "fresh" always.
const MERGED_FIELDS = {
  player_name: 'known',
  profile_avatar_url: 'known',
  hero_id: 'known',
  team: 'fresh',
  team_slot: 'fresh',
  status: 'fresh',
  confirmed_incidents: 'fresh',
} as const satisfies Partial<Record<keyof LiveRosterPlayer, 'known' | 'fresh'>>;

const MERGED_KEYS = Object.keys(MERGED_FIELDS) as (keyof typeof MERGED_FIELDS)[];

// The kept player itself when no merged field changes, else a copy with the changed fields.
function mergedPlayer(player: LiveRosterPlayer, next: LiveRosterPlayer): LiveRosterPlayer {
  let updated: Record<string, unknown> | null = null;
  for (const key of MERGED_KEYS) {
    const value = MERGED_FIELDS[key] === 'known' ? (next[key] ?? player[key]) : next[key];
    if (value === player[key]) continue;
    updated ??= { ...player };
    updated[key] = value;
  }
  return (updated as LiveRosterPlayer | null) ?? player;
}

/** The old roster's players with the fresh answer's fields, paired by dota_id or account_id; the
 * old list itself when nothing changed, and each unchanged player kept as it was. */
export function mergeRosterPlayers(
  old: readonly LiveRosterPlayer[] | null,
  fresh: readonly LiveRosterPlayer[],
): LiveRosterPlayer[] {
  if (!old) return fresh as LiveRosterPlayer[];
  const byDotaId = new Map(fresh.map((player) => [player.dota_id, player]));
  const byAccountId = new Map(fresh.map((player) => [player.account_id, player]));
  let changed = false;
  const merged = old.map((player) => {
    const next = byDotaId.get(player.dota_id) ?? byAccountId.get(player.account_id);
    const kept = next ? mergedPlayer(player, next) : player;
    if (kept !== player) changed = true;
    return kept;
  });
  return changed ? merged : (old as LiveRosterPlayer[]);
}

/** Named: a trimmed name that is not just one of the player's numbers in decimal. */
export function hasDisplayName(player: LiveRosterPlayer): boolean {
  const name = player.player_name?.trim() ?? '';
  return (
    name !== '' &&
    name !== String(player.dota_id) &&
    name !== String(player.account_id) &&
    name !== String(player.steam_id64) &&
    name !== (STEAM_ID64_BASE + BigInt(player.account_id)).toString()
  );
}

export function sameTeams(a: readonly LiveRosterPlayer[], b: readonly LiveRosterPlayer[]): boolean {
  if (a.length !== 10 || b.length !== 10) return false;
  return a.every((player) => b.some((other) => other.account_id === player.account_id && other.team === player.team));
}

/** Each player of a pairs with a different player of b by dota_id or account_id, and all of b pair. */
export function sameIdentity(a: LiveRoster, b: LiveRoster): boolean {
  if (a.players.length !== b.players.length) return false;
  const paired = new Set<number>();
  for (const player of a.players) {
    const index = b.players.findIndex(
      (other, at) => !paired.has(at) && (other.dota_id === player.dota_id || other.account_id === player.account_id),
    );
    if (index < 0) return false;
    paired.add(index);
  }
  return paired.size === b.players.length;
}

export function localRosterAsLiveRoster(roster: LocalGsiRoster): LiveRoster {
  return {
    match_id: roster.match_id,
    source: 'local_gsi',
    statistics_scope: null,
    players: roster.players.map((player) => ({
      dota_id: player.account_id,
      account_id: player.account_id,
      steam_id64: Number(STEAM_ID64_BASE + BigInt(player.account_id)),
      player_name: player.player_name,
      hero_id: null,
      team: player.team,
      team_slot: player.team_slot,
      status: NO_STATUS_LABEL,
      confirmed_incidents: 0,
    })),
  };
}
