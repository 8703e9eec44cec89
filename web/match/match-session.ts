// The match session: which match is current and why. It takes the back end's feeds (console
// statuses, match contexts, resets, game-state polls), switches and resets the match, keeps the
// 90-minute expiry of an accepted status, follows the live roster, and keeps the main window's
// selection and complaint target with the match.
import type { Clock, TimerId } from '../service/clock';
import { subscriptionEnd } from '../service/shell';
import {
  intakeConsoleStatus,
  intakeWarningText,
  type ConsoleReadState,
  type ConsoleStatusSnapshot,
  type CurrentMatchContext,
} from './console-status';
import {
  buildLocalGsiRoster,
  classifyGsiSnapshot,
  EMPTY_LOCAL_PLAYER,
  FRESH_SNAPSHOT_MS,
  readLocalGsiPlayer,
  sampleAgeMs,
  sampleFromSnapshot,
  type GameStateSample,
  type LocalGsiPlayer,
} from './game-state';
import { IDLE_INSIGHTS } from './insights';
import { LiveRosterLookup } from './live-roster-lookup';
import type { LiveRosterPoller, RosterLookup } from './live-roster-poller';
import {
  acceptsMatchContext,
  FIRST_GENERATION,
  gsiPollDelay,
  nextGeneration,
  subscribeMatchContext,
  type ComplaintTarget,
  type MatchGeneration,
  type ParticipantRow,
} from './match-identity';
import type { MatchScreenState } from './match-state';
import type { Reaction } from './reactive-store';
import { mergeRosterPlayers } from './roster-merge';
import { createAdaptivePoller, type AdaptivePoller, type RefreshKeySet } from './scheduling';
import { isCurrent, type ScreenContext } from './screen-context';

export const STATUS_EXPIRY_MS = 5_400_000;
export const STATUS_EXPIRY_CHECK_MS = 30_000;

/**
 * Milliseconds from `now` to the first check of the screen's 30-second rhythm (counted from its
 * start) at which a status accepted at `acceptedAt` is more than 90 minutes old, and not before
 * the next check.
 */
export function expiryCheckDelay(startedAt: number, acceptedAt: number, now: number): number {
  const from = Math.max(acceptedAt + STATUS_EXPIRY_MS, now) - startedAt;
  const checks = Math.max(1, Math.floor(from / STATUS_EXPIRY_CHECK_MS) + 1);
  return startedAt + checks * STATUS_EXPIRY_CHECK_MS - now;
}

function samePlayer(a: LocalGsiPlayer, b: LocalGsiPlayer): boolean {
  return (
    a.account_id === b.account_id &&
    a.player_name === b.player_name &&
    a.player_slot === b.player_slot &&
    a.team_name === b.team_name &&
    a.hero_name === b.hero_name
  );
}

export interface MatchSessionOptions {
  poller: LiveRosterPoller;
  /** The insights' refresh keys follow the current match. */
  refreshKeys: RefreshKeySet;
  onHeartbeatAccount?: ((dotaId: number | null) => void) | undefined;
}

export class MatchSession {
  // Plain fields: written at once, so later handlers of the same turn see them.
  private currentMatchIdPlain: number | null = null;
  // When the current match became current (0 without one): a post without a match ID ends only a
  // match detected before it arrived.
  private matchDetectedAt = 0;
  private endedMatchId: number | null = null;
  private lastFreshGameStateAt = 0;
  private lastAcceptedStatusAt = 0;
  private generationToken: MatchGeneration = FIRST_GENERATION;

  private gsiPoller: AdaptivePoller | null = null;
  private endContextSubscription: (() => void) | null = null;
  private endResetListener: (() => void) | null = null;
  private expiryTimer: TimerId | null = null;
  private startedAt = 0;
  private endRosterSubscription: (() => void) | null = null;
  private lookupFunction: { key: string; fn: RosterLookup } | null = null;
  private readonly rosterLookup: LiveRosterLookup;
  private readonly clock: Clock;

  constructor(
    private readonly context: ScreenContext,
    private readonly options: MatchSessionOptions,
  ) {
    this.clock = context.clock;
    this.rosterLookup = new LiveRosterLookup(context.client, context.clock);
  }

  get generation(): MatchGeneration {
    return this.generationToken;
  }

  get currentMatchId(): number | null {
    return this.currentMatchIdPlain;
  }

  private get state(): MatchScreenState {
    return this.context.state();
  }

  private update(patch: Partial<MatchScreenState>): void {
    this.context.store.update(patch);
  }

  private batch(changes: () => void): void {
    this.context.store.batch(changes);
  }

  // ----- life -----

  /** Starts the game-state poller, the context feed, the reset listener and the expiry check. */
  start(): void {
    const backend = this.context.backend;
    this.gsiPoller = createAdaptivePoller(
      () => this.gameStatePass(),
      () => gsiPollDelay(this.currentMatchIdPlain, this.state.consoleReadState),
      this.clock,
    );
    this.endContextSubscription = subscribeMatchContext(
      (handler) => backend.onMatchContext(handler),
      () => backend.getCurrentMatchContext(),
      (context) => this.applyMatchContext(context),
    );
    this.endResetListener = subscriptionEnd(backend.onMatchReset(() => this.resetMatch()));
    this.startedAt = this.clock.now();
    this.armExpiryCheck();
  }

  dispose(): void {
    this.gsiPoller?.stop();
    this.endContextSubscription?.();
    this.endResetListener?.();
    if (this.expiryTimer !== null) this.clock.clearTimeout(this.expiryTimer);
    this.endRosterSubscription?.();
    this.gsiPoller = this.endContextSubscription = this.endResetListener = this.expiryTimer = null;
    this.endRosterSubscription = null;
  }

  // ----- console feed -----

  onConsoleStatus(status: ConsoleStatusSnapshot): void {
    this.batch(() => {
      this.setConsoleReadState(status.state);
      if (status.state === 'found' || status.state === 'empty') this.takeConsoleStatus(status);
    });
  }

  setConsoleReadState(state: ConsoleReadState): void {
    if (state !== this.state.consoleReadState) this.update({ consoleReadState: state });
  }

  handleConsoleStatus(snapshot: ConsoleStatusSnapshot): void {
    this.batch(() => this.takeConsoleStatus(snapshot));
  }

  private takeConsoleStatus(snapshot: ConsoleStatusSnapshot): void {
    const intake = intakeConsoleStatus(snapshot);
    if (!intake.accepted) {
      const warning = this.currentMatchIdPlain !== null || !intake.reason ? '' : intakeWarningText(intake.reason);
      if (warning !== this.state.intakeWarning) this.update({ intakeWarning: warning });
      return;
    }
    this.update({ intakeWarning: '' });
    const matchId = snapshot.match_id as number;
    if (matchId !== this.currentMatchIdPlain) this.switchMatch(matchId);
    this.lastAcceptedStatusAt = this.clock.now();
    this.armExpiryCheck();
    this.update({ acceptedStatus: { ...snapshot, players: intake.players } });
  }

  // ----- match identity -----

  applyMatchContext(context: CurrentMatchContext): void {
    this.batch(() => this.takeMatchContext(context));
  }

  private takeMatchContext(context: CurrentMatchContext): void {
    if (!acceptsMatchContext(context, this.endedMatchId)) return;
    if (context.source === 'gsi') this.endedMatchId = null;
    this.switchMatch(context.match_id);
    if (this.currentMatchIdPlain === context.match_id && this.state.contextViewerId !== context.viewer_dota_id) {
      this.update({ contextViewerId: context.viewer_dota_id });
    }
  }

  switchMatch(id: number): void {
    this.batch(() => this.takeSwitch(id));
  }

  resetMatch(): void {
    this.batch(() => this.takeReset());
  }

  private takeSwitch(id: number): void {
    if (!Number.isSafeInteger(id) || id <= 0 || id === this.currentMatchIdPlain) return;
    this.generationToken = nextGeneration(this.generationToken, id);
    this.enterMatch(id, { intakeWarning: '', reportedNames: new Set() });
  }

  private takeReset(): void {
    if (this.currentMatchIdPlain !== null) this.generationToken = nextGeneration(this.generationToken, null);
    this.enterMatch(null, { localPlayer: EMPTY_LOCAL_PLAYER });
  }

  // What a switch and a reset both clear. The expiry clock follows the current match: a status
  // accepted for an earlier match must not end this one (an accepted status for it sets it again).
  private enterMatch(id: number | null, patch: Partial<MatchScreenState>): void {
    this.options.refreshKeys.activate(id);
    this.currentMatchIdPlain = id;
    this.matchDetectedAt = id === null ? 0 : this.clock.now();
    this.lastAcceptedStatusAt = 0;
    this.armExpiryCheck();
    this.rosterLookup.setRoster(null);
    this.update({
      currentMatchId: id,
      contextViewerId: null,
      acceptedStatus: null,
      livePlayers: null,
      liveStatisticsScope: null,
      localRosterFingerprint: null,
      insights: IDLE_INSIGHTS,
      ...patch,
    });
  }

  // ----- the main window's selection -----

  selectRow(row: ParticipantRow | null): void {
    this.update({ selectedRow: row });
  }

  /** Opens or closes the main window's complaint form; each opened form has a generation of its own. */
  setComplaintTarget(target: ComplaintTarget | null): void {
    if (target === this.state.complaintTarget) return;
    this.update({ complaintTarget: target, complaintGeneration: this.state.complaintGeneration + 1 });
  }

  raiseOwnComplaintsRefresh(): void {
    this.update({ ownComplaintsRefresh: this.state.ownComplaintsRefresh + 1 });
  }

  addReportedName(normalizedName: string): void {
    if (this.state.reportedNames.has(normalizedName)) return;
    this.update({ reportedNames: new Set([...this.state.reportedNames, normalizedName]) });
  }

  // ----- game state -----

  private async gameStatePass(): Promise<void> {
    try {
      let sample: GameStateSample | null = null;
      try {
        const snapshot = await this.context.backend.getLocalGsiSnapshot();
        if (snapshot) sample = sampleFromSnapshot(snapshot);
      } catch {
        // A failed call counts as no answer.
      }
      if (sample === null) sample = await this.context.client.getLatestGsi();
      if (!this.context.alive()) return;
      this.batch(() => this.takeGameState(sample, this.clock.now()));
    } catch {
      if (this.context.alive()) this.clearStaleLocalPlayer(this.clock.now());
    }
  }

  private takeGameState(sample: GameStateSample | null, now: number): void {
    const classified = classifyGsiSnapshot(sample, now);
    // A sample classified "ended" always has a time that parses.
    const age = sample ? sampleAgeMs(sample, now) : null;
    if (classified.state === 'active') this.applyMatchContext(classified.context);
    else if (classified.state === 'ended' && age !== null) {
      this.endedMatchId = classified.match_id;
      if (this.endsCurrentMatch(classified.match_id, now - age)) this.resetMatch();
    }
    const fresh = age !== null && age >= 0 && age <= FRESH_SNAPSHOT_MS;
    if (sample && fresh && sample.payload !== undefined && sample.payload !== null) {
      this.lastFreshGameStateAt = now;
      const player = readLocalGsiPlayer(sample.payload);
      const current = this.currentMatchIdPlain;
      const roster = current !== null ? buildLocalGsiRoster(sample.payload, current) : null;
      const patch: Partial<MatchScreenState> = {};
      if (!samePlayer(player, this.state.localPlayer)) patch.localPlayer = player;
      if (this.rosterLookup.setRoster(roster)) patch.localRosterFingerprint = roster?.fingerprint ?? null;
      if (Object.keys(patch).length > 0) this.update(patch);
    } else {
      this.clearStaleLocalPlayer(now);
    }
  }

  // An ended state naming the current match ends it. One without a match ID (the game's menu post,
  // repeated every 30 s and fresh for 10 s) ends the current match only when it arrived once the
  // match was detected: the player left. A console line naming a match just after a menu post
  // starts that match; the menu post that came before it ends nothing.
  private endsCurrentMatch(endedMatchId: number | null, receivedAt: number): boolean {
    const current = this.currentMatchIdPlain;
    if (current === null) return false;
    return endedMatchId === null ? receivedAt >= this.matchDetectedAt : endedMatchId === current;
  }

  private clearStaleLocalPlayer(now: number): void {
    if (now - this.lastFreshGameStateAt > FRESH_SNAPSHOT_MS && this.state.localPlayer !== EMPTY_LOCAL_PLAYER) {
      this.update({ localPlayer: EMPTY_LOCAL_PLAYER });
    }
  }

  // ----- status expiry -----

  // The 30-second expiry check wakes only while an accepted status can expire: one timer to the
  // check of its rhythm that finds the status too old, moved by every accepted status.
  private armExpiryCheck(): void {
    if (this.expiryTimer !== null) this.clock.clearTimeout(this.expiryTimer);
    this.expiryTimer = null;
    if (!this.context.alive() || this.lastAcceptedStatusAt === 0) return;
    const delay = expiryCheckDelay(this.startedAt, this.lastAcceptedStatusAt, this.clock.now());
    this.expiryTimer = this.clock.setTimeout(() => {
      this.expiryTimer = null;
      this.checkStatusExpiry();
    }, delay);
  }

  private checkStatusExpiry(): void {
    if (this.lastAcceptedStatusAt !== 0 && this.clock.now() - this.lastAcceptedStatusAt > STATUS_EXPIRY_MS) {
      this.resetMatch();
    } else {
      this.armExpiryCheck();
    }
  }

  // ----- live roster -----

  private lookupKey(): string {
    return `${this.context.view().targetSteamId64 ?? ''}|${this.state.localRosterFingerprint ?? ''}`;
  }

  // A new function whenever the target or the local roster changes, so the poller repolls with it.
  private currentLookup(): RosterLookup {
    const key = this.lookupKey();
    if (this.lookupFunction?.key !== key) {
      const target = this.context.view().targetSteamId64;
      this.lookupFunction = { key, fn: (matchId, signal) => this.rosterLookup.lookup(matchId, target, signal) };
    }
    return this.lookupFunction.fn;
  }

  private resetMatchView(): void {
    this.update({
      liveRosterMatchId: null,
      rosterPhase: 'detected',
      selectedRow: null,
      complaintTarget: null,
      complaintGeneration: this.state.complaintGeneration + 1,
    });
  }

  private renewRosterSubscription(): void {
    this.endRosterSubscription?.();
    this.endRosterSubscription = null;
    const matchId = this.state.currentMatchId;
    if (matchId === null || !this.context.alive()) return;
    const generation = this.generationToken;
    this.endRosterSubscription = this.options.poller.subscribe(
      matchId,
      this.currentLookup(),
      (roster) => {
        if (!isCurrent(this.context, generation)) return;
        this.update({
          liveRosterMatchId: matchId,
          liveStatisticsScope: roster.statistics_scope ?? null,
          livePlayers: mergeRosterPlayers(this.state.livePlayers, roster.players),
        });
      },
      (status) => {
        if (isCurrent(this.context, generation) && status !== this.state.rosterPhase) this.update({ rosterPhase: status });
      },
    );
  }

  private followSelectedRow(): void {
    const selected = this.state.selectedRow;
    if (selected === null) return;
    const id = selected.verified_dota_account_id;
    const rows = this.context.view().rows;
    const next = id === null ? null : (rows.find((row) => row.verified_dota_account_id === id) ?? null);
    if (next !== selected) this.update({ selectedRow: next });
  }

  // ----- reactions -----

  readonly matchViewReaction: Reaction = {
    name: 'match view',
    key: () => String(this.state.currentMatchId),
    run: () => this.resetMatchView(),
  };

  readonly gameStatePollerReaction: Reaction = {
    name: 'game-state poller',
    key: () => `${this.state.currentMatchId}|${this.state.consoleReadState}`,
    run: () => this.gsiPoller?.wake(),
  };

  readonly rosterSubscriptionReaction: Reaction = {
    name: 'roster subscription',
    key: () => `${this.state.currentMatchId}|${this.lookupKey()}`,
    run: () => this.renewRosterSubscription(),
  };

  readonly selectedRowReaction: Reaction = {
    name: 'selected row',
    key: () => String(this.context.store.idOf(this.context.view().rows)),
    run: () => this.followSelectedRow(),
  };

  readonly heartbeatAccountReaction: Reaction = {
    name: 'heartbeat account',
    key: () => `${this.state.localPlayer.account_id}|${this.state.contextViewerId}`,
    run: () => this.options.onHeartbeatAccount?.(this.state.localPlayer.account_id ?? this.state.contextViewerId),
  };
}
