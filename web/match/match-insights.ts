// The match's statistics: the friendships of the roster, the players' insights (loaded with retries
// for the current roster, viewer and scope) and the one forced refresh of each ready key.
import type { TimerId } from '../service/clock';
import {
  FORCED_REFRESH_DELAY_MS,
  IDLE_INSIGHTS,
  insightsKey,
  insightsReducer,
  loadInsights,
  loadInsightsWithRetries,
  loadMatchFriendships,
  type InsightsAction,
  type LoadOptions,
} from './insights';
import type { MatchGeneration } from './match-identity';
import type { MatchScreenState } from './match-state';
import type { Reaction } from './reactive-store';
import { RefreshKeySet } from './scheduling';
import { currentMatchFor, isCurrent, type ScreenContext } from './screen-context';

export class MatchInsights {
  readonly refreshKeys = new RefreshKeySet();
  private friendshipsRequest: AbortController | null = null;
  private insightsRequest: AbortController | null = null;
  private refreshTimer: TimerId | null = null;
  private refreshRequest: AbortController | null = null;

  constructor(private readonly context: ScreenContext) {}

  private get state(): MatchScreenState {
    return this.context.state();
  }

  private update(patch: Partial<MatchScreenState>): void {
    this.context.store.update(patch);
  }

  dispose(): void {
    this.friendshipsRequest?.abort();
    this.insightsRequest?.abort();
    this.cancelForcedRefresh();
  }

  private dispatchInsights(generation: MatchGeneration): (action: InsightsAction) => void {
    return (action) => {
      if (!isCurrent(this.context, generation)) return;
      const next = insightsReducer(this.state.insights, action);
      if (next !== this.state.insights) this.update({ insights: next });
    };
  }

  private currentInsightsKey(): string | null {
    const { currentMatchId } = this.state;
    const view = this.context.view();
    if (currentMatchId === null || view.rosterIds.length !== 10) return null;
    return insightsKey(currentMatchId, view.rosterIds, view.requestViewerId, view.statisticsScope);
  }

  private cancelForcedRefresh(): void {
    if (this.refreshTimer !== null) this.context.clock.clearTimeout(this.refreshTimer);
    this.refreshTimer = null;
    this.refreshRequest?.abort();
    this.refreshRequest = null;
  }

  private renewFriendships(): void {
    this.friendshipsRequest?.abort();
    this.friendshipsRequest = null;
    const matchId = this.state.currentMatchId;
    if (matchId === null || this.context.view().rosterIds.length !== 10) {
      if (this.state.friendships !== null) this.update({ friendships: null });
      return;
    }
    if (this.state.friendships && this.state.friendships.matchId !== matchId) this.update({ friendships: null });
    const controller = new AbortController();
    this.friendshipsRequest = controller;
    const generation = this.context.generation();
    loadMatchFriendships(this.context.client, matchId, currentMatchFor(this.context, generation), controller.signal).then(
      (kept) => {
        if (kept && isCurrent(this.context, generation)) this.update({ friendships: kept });
      },
      () => undefined,
    );
  }

  private renewInsights(): void {
    this.insightsRequest?.abort();
    this.insightsRequest = null;
    const { currentMatchId, livePlayers } = this.state;
    if (currentMatchId === null || !livePlayers) {
      if (this.state.insights.status !== 'idle') this.update({ insights: IDLE_INSIGHTS });
      return;
    }
    const key = this.currentInsightsKey();
    if (key === null) return;
    const controller = new AbortController();
    this.insightsRequest = controller;
    void loadInsightsWithRetries(this.loadOptions(key, currentMatchId, false, controller.signal));
  }

  // One load for the current roster, viewer and scope; its answers count only in this generation.
  private loadOptions(key: string, matchId: number, refresh: boolean, signal: AbortSignal): LoadOptions {
    const view = this.context.view();
    const generation = this.context.generation();
    return {
      client: this.context.client,
      key,
      matchId,
      rosterIds: view.rosterIds,
      viewerId: view.requestViewerId,
      currentMatch: currentMatchFor(this.context, generation),
      signal,
      refresh,
      scope: view.statisticsScope,
      dispatch: this.dispatchInsights(generation),
      deferFailure: !refresh,
      clock: this.context.clock,
    };
  }

  private scheduleForcedRefresh(): void {
    this.cancelForcedRefresh();
    const { insights, currentMatchId } = this.state;
    if (insights.status !== 'ready' || currentMatchId === null) return;
    const key = this.currentInsightsKey();
    if (key === null || insights.key !== key || this.refreshKeys.has(key)) return;
    this.refreshKeys.add(key);
    const controller = new AbortController();
    const options = this.loadOptions(key, currentMatchId, true, controller.signal);
    const generation = this.context.generation();
    this.refreshTimer = this.context.clock.setTimeout(() => {
      this.refreshTimer = null;
      if (!isCurrent(this.context, generation)) return;
      this.refreshRequest = controller;
      void loadInsights(options);
    }, FORCED_REFRESH_DELAY_MS);
  }

  private insightInputsKey(): string {
    const view = this.context.view();
    return `${this.state.currentMatchId}|${view.rosterIds.join(',')}|${view.requestViewerId}|${view.statisticsScope}`;
  }

  readonly friendshipsReaction: Reaction = {
    name: 'friendships',
    key: () => `${this.state.currentMatchId}|${this.context.view().rosterIds.join(',')}`,
    run: () => this.renewFriendships(),
  };

  readonly insightsReaction: Reaction = {
    name: 'insights',
    key: () => this.insightInputsKey(),
    run: () => this.renewInsights(),
  };

  readonly forcedRefreshReaction: Reaction = {
    name: 'forced refresh',
    key: () => `${this.state.insights.status}|${this.state.insights.key}|${this.insightInputsKey()}`,
    run: () => this.scheduleForcedRefresh(),
  };
}
