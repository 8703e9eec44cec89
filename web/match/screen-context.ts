// What the match screen's parts share: the one state store, the derived view, the clock, the back
// end and the service, and the match generation that per-match answers are checked against.
import type { ApiClient } from '../service/api-client';
import type { Clock } from '../service/clock';
import type { MatchBackend } from './backend';
import { sameGeneration, type MatchGeneration } from './match-identity';
import type { MatchScreenState, MatchScreenView } from './match-state';
import type { ReactiveStore } from './reactive-store';

export type MatchApi = Pick<
  ApiClient,
  'getLiveMatchPlayers' | 'enrichLocalGsiRoster' | 'getMatchFriendships' | 'getPlayerInsights' | 'getLatestGsi'
>;

export interface ScreenContext {
  readonly store: ReactiveStore<MatchScreenState>;
  readonly clock: Clock;
  readonly client: MatchApi;
  readonly backend: MatchBackend;
  state(): MatchScreenState;
  view(): MatchScreenView;
  /** Between start and dispose. */
  alive(): boolean;
  /** The token asynchronous per-match work captures and compares before it writes. */
  generation(): MatchGeneration;
  /** The match as the latest handler set it (the state's copy follows after the batch). */
  currentMatchId(): number | null;
}

export function isCurrent(context: ScreenContext, generation: MatchGeneration): boolean {
  return context.alive() && sameGeneration(generation, context.generation());
}

/** The current match for answers of that generation; null once the generation moved on. */
export function currentMatchFor(context: ScreenContext, generation: MatchGeneration): () => number | null {
  return () => (isCurrent(context, generation) ? context.currentMatchId() : null);
}
