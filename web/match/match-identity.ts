// The pieces of match identity that are plain functions: the match generation token, the
// ended-match rule, the game-state poll delays, the rows of the match table and the viewer IDs.
import type { LiveRosterPlayer, PlayerInsight } from '../service/records';
import type { ConsoleReadState, CurrentMatchContext } from './console-status';
import { humanNames } from './console-status';
import { heroById } from './hero-catalog';
import type { RosterPhase } from './match-state';

export interface MatchGeneration {
  readonly matchId: number | null;
  readonly generation: number;
}

export const FIRST_GENERATION: MatchGeneration = Object.freeze({ matchId: null, generation: 0 });

export function nextGeneration(current: MatchGeneration, matchId: number | null): MatchGeneration {
  return current.matchId === matchId ? current : { matchId, generation: current.generation + 1 };
}

export function sameGeneration(a: MatchGeneration, b: MatchGeneration): boolean {
  return a.matchId === b.matchId && a.generation === b.generation;
}

/** A console context naming the match the game state last reported as ended is dropped. */
export function acceptsMatchContext(context: CurrentMatchContext, endedMatchId: number | null): boolean {
  return context.source === 'gsi' || context.match_id !== endedMatchId;
}

export const GSI_POLL_MATCH_MS = 2_000;
export const GSI_POLL_NOT_RUNNING_MS = 10_000;
export const GSI_POLL_IDLE_MS = 5_000;

export function gsiPollDelay(currentMatchId: number | null, consoleState: ConsoleReadState): number {
  if (currentMatchId !== null) return GSI_POLL_MATCH_MS;
  return consoleState === 'dota_not_running' ? GSI_POLL_NOT_RUNNING_MS : GSI_POLL_IDLE_MS;
}

export interface EmptyTableText {
  title: string;
  detail: string;
}

/**
 * The empty match table's title and detail. `consoleState` is null until the back end has told a
 * console status (the console panel's own first "waiting" is no news of the log), so nothing is said
 * about console.log yet; a match whose roster requests fail says so while they are retried.
 */
export function emptyTableText(
  currentMatchId: number | null,
  consoleState: ConsoleReadState | null,
  rosterPhase: RosterPhase = 'detected',
): EmptyTableText {
  if (currentMatchId !== null) {
    if (rosterPhase === 'retrying') {
      return { title: 'Не удалось получить игроков', detail: 'Сервис недоступен, запрос повторяется автоматически' };
    }
    return { title: 'Получаем игроков…', detail: 'Состав матча станет доступен автоматически' };
  }
  if (consoleState === null) return { title: 'Ожидание матча', detail: 'MatchID появится автоматически' };
  if (consoleState === 'file_not_found') {
    return {
      title: 'Не найден console.log',
      detail: 'Добавьте -condebug в параметры запуска Dota 2 и полностью перезапустите игру.',
    };
  }
  if (consoleState === 'dota_not_running') return { title: 'Ожидание Dota 2', detail: 'Игра не запущена' };
  return { title: 'Ожидание матча', detail: 'console.log найден, MatchID появится автоматически' };
}

export interface ParticipantRow {
  row_key: string;
  profile_name: string;
  hero_id: number | null;
  hero_name: string | null;
  hero_image_url: string | null;
  verified_dota_account_id: number | null;
  source: 'live' | 'status';
  registry_status: string | null;
  registry_confirmed_incidents: number | null;
}

function liveRow(player: LiveRosterPlayer): ParticipantRow {
  const hero = heroById(player.hero_id);
  const name = player.player_name?.trim() ?? '';
  return {
    row_key: `live:${player.dota_id}`,
    profile_name: name === '' ? String(player.dota_id) : name,
    hero_id: hero ? player.hero_id : null,
    hero_name: hero?.displayName ?? null,
    hero_image_url: hero?.icon ?? null,
    verified_dota_account_id: player.dota_id,
    source: 'live',
    registry_status: player.status,
    registry_confirmed_incidents: player.confirmed_incidents,
  };
}

function statusRow(name: string, index: number): ParticipantRow {
  return {
    row_key: String(index),
    profile_name: name,
    hero_id: null,
    hero_name: null,
    hero_image_url: null,
    verified_dota_account_id: null,
    source: 'status',
    registry_status: null,
    registry_confirmed_incidents: null,
  };
}

export function buildParticipants(
  livePlayers: readonly LiveRosterPlayer[] | null,
  statusNames: readonly string[] | null,
): ParticipantRow[] {
  if (livePlayers && livePlayers.length === 10) {
    return [...livePlayers].sort((a, b) => a.team - b.team || a.team_slot - b.team_slot).map(liveRow);
  }
  if (statusNames) return humanNames(statusNames).map(statusRow);
  return [];
}

export function participantCounts(rows: readonly ParticipantRow[]): { players: number; verifiedIds: number } {
  return { players: rows.length, verifiedIds: rows.filter((row) => row.verified_dota_account_id !== null).length };
}

export function awaitsIdentity(row: ParticipantRow): boolean {
  return row.source !== 'live' && row.verified_dota_account_id === null;
}

export interface ComplaintTarget {
  nickname: string;
  confirmedPlayerId: number | null;
  verifiedDotaId?: number;
}

export function complaintTargetOf(row: ParticipantRow): ComplaintTarget {
  const target: ComplaintTarget = { nickname: row.profile_name, confirmedPlayerId: null };
  const verified = row.verified_dota_account_id;
  if (row.source === 'live' && verified !== null) target.verifiedDotaId = verified;
  return target;
}

export function viewerIdFromInsights(
  requestViewerId: number | null,
  insights: ReadonlyMap<number, PlayerInsight>,
): number | null {
  if (requestViewerId !== null) return requestViewerId;
  const flagged = [...insights.values()].filter((insight) => insight.is_viewer);
  return flagged.length === 1 && flagged[0] ? flagged[0].dota_id : null;
}

export function isViewerRow(
  dotaId: number | null,
  displayViewerId: number | null,
  insight: PlayerInsight | null | undefined,
): boolean {
  return (dotaId !== null && dotaId === displayViewerId) || insight?.is_viewer === true;
}

/**
 * Listens for contexts and asks once for the current one; that answer is dropped when an event
 * came after the question or the subscription ended. Returns the function that ends it.
 */
export function subscribeMatchContext(
  listen: (handler: (context: CurrentMatchContext) => void) => Promise<() => void>,
  getSnapshot: () => Promise<CurrentMatchContext | null>,
  onContext: (context: CurrentMatchContext) => void,
): () => void {
  let active = true;
  let events = 0;
  let unlisten: (() => void) | null = null;
  listen((context) => {
    if (!active) return;
    events += 1;
    onContext(context);
  })
    .then(async (stop) => {
      if (!active) {
        stop();
        return;
      }
      unlisten = stop;
      const seen = events;
      const context = await getSnapshot();
      if (active && events === seen && context) onContext(context);
    })
    .catch(() => undefined);
  return () => {
    active = false;
    unlisten?.();
    unlisten = null;
  };
}
