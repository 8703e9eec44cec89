// Comparing and merging live rosters so that unchanged players keep their records.
import type { LiveRoster, LiveRosterPlayer } from '../service/records';
import { STEAM_ID64_BASE } from '../service/constants';
import { NO_STATUS_LABEL } from '../service/names';
import type { LocalGsiRoster } from './game-state';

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
    if (!next) return player;
    const updated: LiveRosterPlayer = {
      ...player,
      player_name: next.player_name ?? player.player_name,
      hero_id: next.hero_id ?? player.hero_id,
      team: next.team,
      team_slot: next.team_slot,
      status: next.status,
      confirmed_incidents: next.confirmed_incidents,
    };
    const avatar = next.profile_avatar_url ?? player.profile_avatar_url;
    if (avatar !== undefined) updated.profile_avatar_url = avatar;
    const same =
      updated.player_name === player.player_name &&
      updated.profile_avatar_url === player.profile_avatar_url &&
      updated.hero_id === player.hero_id &&
      updated.team === player.team &&
      updated.team_slot === player.team_slot &&
      updated.status === player.status &&
      updated.confirmed_incidents === player.confirmed_incidents;
    if (same) return player;
    changed = true;
    return updated;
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
