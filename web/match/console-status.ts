// The console watcher's records as the page receives them, and the intake of a "status" block:
// accepted only when it names the match and exactly ten human players.
import { isSafeInteger } from '../service/record-checks';

export type ConsoleReadState = 'dota_not_running' | 'waiting' | 'file_not_found' | 'empty' | 'found' | 'error';

export interface StatusPlayer {
  id: number;
  name: string;
}

export interface ConsoleStatusSnapshot {
  state: ConsoleReadState;
  players: string[];
  status_players?: StatusPlayer[];
  match_id: number | null;
  game_mode: string | null;
  game_state: string | null;
  message: string;
}

export interface CurrentMatchContext {
  match_id: number;
  viewer_dota_id: number | null;
  source: string;
}

export type StatusRejection = 'missing_match_id' | 'invalid_human_count';

export interface StatusIntake {
  accepted: boolean;
  players: string[];
  reason: StatusRejection | null;
}

const SPECTATOR_NAMES = new Set(['sourcetv', 'source tv', 'bot', 'spectator', 'observer', 'commentator', 'caster']);
const HUMAN_COUNT = 10;

export function isSpectatorName(name: string): boolean {
  return SPECTATOR_NAMES.has(name.trim().toLowerCase());
}

/** The trimmed names that are neither empty nor a spectator's. */
export function humanNames(names: readonly unknown[]): string[] {
  return names
    .filter((name): name is string => typeof name === 'string')
    .map((name) => name.trim())
    .filter((name) => name !== '' && !isSpectatorName(name));
}

const accept = (players: string[]): StatusIntake => ({ accepted: true, players, reason: null });
const reject = (reason: StatusRejection): StatusIntake => ({ accepted: false, players: [], reason });

interface Candidate {
  id: number;
  name: string;
}

function candidatesOf(statusPlayers: unknown): Candidate[] {
  if (!Array.isArray(statusPlayers)) return [];
  const candidates: Candidate[] = [];
  for (const entry of statusPlayers as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, name } = entry as { id?: unknown; name?: unknown };
    if (!Number.isInteger(id) || (id as number) < 0 || typeof name !== 'string') continue;
    const trimmed = name.trim();
    if (trimmed === '' || isSpectatorName(trimmed)) continue;
    candidates.push({ id: id as number, name: trimmed });
  }
  return candidates;
}

export function intakeConsoleStatus(snapshot: ConsoleStatusSnapshot): StatusIntake {
  const matchId: unknown = snapshot.match_id;
  if (!isSafeInteger(matchId) || matchId <= 0) return reject('missing_match_id');
  const candidates = candidatesOf(snapshot.status_players);
  if (candidates.length === 0) {
    const names = humanNames(Array.isArray(snapshot.players) ? snapshot.players : []);
    return names.length === HUMAN_COUNT ? accept(names) : reject('invalid_human_count');
  }
  const byId: string[] = [];
  for (let id = 1; id <= HUMAN_COUNT; id += 1) {
    const withId = candidates.filter((candidate) => candidate.id === id);
    if (withId.length === 1 && withId[0]) byId.push(withId[0].name);
  }
  if (byId.length === HUMAN_COUNT) return accept(byId);
  const inRange = candidates.filter((candidate) => candidate.id >= 1 && candidate.id <= HUMAN_COUNT).length;
  if (inRange >= 1 && inRange <= 9 && candidates.some((candidate) => candidate.id > HUMAN_COUNT)) {
    return reject('invalid_human_count');
  }
  return candidates.length === HUMAN_COUNT
    ? accept(candidates.map((candidate) => candidate.name))
    : reject('invalid_human_count');
}

/** The warning the main window shows over its match table for a rejected status. */
export function intakeWarningText(reason: StatusRejection): string {
  return reason === 'invalid_human_count'
    ? 'Этот status не содержит состав матча. Вероятно, открыт режим просмотра.'
    : 'Status не принят: MatchID ещё не получен.';
}
