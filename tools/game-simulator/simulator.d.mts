// Types of simulator.mjs for the page's TypeScript tests.
import type { MatchScenario } from '../fake-service/server.mjs';

export function statusBlock(scenario: MatchScenario, gameState: string): string[];
export function gameStatePayload(scenario: MatchScenario, gameState: string, tick: number): unknown;
export function outOfMatchPayload(tick: number): unknown;
