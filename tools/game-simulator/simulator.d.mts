// Types of simulator.mjs for the page's TypeScript tests.
import type { MatchScenario } from '../fake-service/server.mjs';

export interface WatchedMatch {
  match_id: number;
  players: { account_id: number; name: string; team: number; slot: number; player_slot: number }[];
}

export function statusBlock(scenario: MatchScenario, gameState: string): string[];
export function gameStatePayload(scenario: MatchScenario, gameState: string, tick: number): unknown;
export function spectatorPayload(match: WatchedMatch, gameState: string, tick: number): unknown;
export function outOfMatchPayload(tick: number): unknown;
export function readWatchedMatch(path?: URL | string): WatchedMatch;
