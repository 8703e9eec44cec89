// One polling entry per match, shared by every subscriber: asks for the live roster with back-off,
// merges answers into the known roster and stops once every player has a hero and a name (and the
// statistics scope has settled), or when the roster is 30 minutes old.
import type { Clock, TimerId } from '../service/clock';
import type { LiveMatchPlayersResult, LiveRoster } from '../service/records';
import { hasDisplayName, mergeRosterPlayers, sameIdentity } from './roster-merge';

export const NOT_READY_MIN_WAIT_MS = 2_200;
export const FAILURE_WAIT_MS = 15_000;
export const KNOWN_ROSTER_WAIT_MS = 4_000;
export const SETTLE_AGE_MS = 90_000;
export const LATE_WAIT_MS = 15_000;
export const MAX_ROSTER_AGE_MS = 1_800_000;

export type RosterStatus = 'loading' | 'ready' | 'retrying';
export type RosterLookup = (matchId: number, signal: AbortSignal) => Promise<LiveMatchPlayersResult>;
export type RosterListener = (roster: LiveRoster) => void;
export type StatusListener = (status: RosterStatus) => void;

export interface RosterPollEntry {
  listeners: Set<RosterListener>;
  statusListeners: Set<StatusListener>;
  status: RosterStatus;
  lookup: RosterLookup;
  timer: TimerId | null;
  stopTimer: TimerId | null;
  stopped: boolean;
  running: boolean;
  repollRequested: boolean;
  readyAt: number | null;
  roster: LiveRoster | null;
  controller: AbortController | null;
  tracksScope: boolean;
  scopeObservations: number;
}

const scopeOf = (roster: LiveRoster): string | null => roster.statistics_scope ?? null;

export class LiveRosterPoller {
  private readonly entries = new Map<number, RosterPollEntry>();

  constructor(private readonly clock: Clock) {}

  /** The entry of a match while it polls (for diagnostics and tests). */
  entry(matchId: number): RosterPollEntry | undefined {
    return this.entries.get(matchId);
  }

  subscribe(matchId: number, lookup: RosterLookup, onRoster: RosterListener, onStatus?: StatusListener): () => void {
    let entry = this.entries.get(matchId);
    if (entry) {
      if (entry.lookup !== lookup) {
        entry.lookup = lookup;
        if (entry.running) {
          entry.repollRequested = true;
          entry.controller?.abort();
        } else {
          this.cancelTimer(entry);
          void this.poll(matchId, entry);
        }
      }
    } else {
      entry = {
        listeners: new Set(),
        statusListeners: new Set(),
        status: 'loading',
        lookup,
        timer: null,
        stopTimer: null,
        stopped: false,
        running: false,
        repollRequested: false,
        readyAt: null,
        roster: null,
        controller: null,
        tracksScope: false,
        scopeObservations: 0,
      };
      this.entries.set(matchId, entry);
      void this.poll(matchId, entry);
    }
    const current = entry;
    if (current.stopTimer !== null) {
      this.clock.clearTimeout(current.stopTimer);
      current.stopTimer = null;
    }
    current.listeners.add(onRoster);
    if (onStatus) {
      current.statusListeners.add(onStatus);
      onStatus(current.status);
    }
    if (current.running && current.controller?.signal.aborted) current.repollRequested = true;
    return () => {
      current.listeners.delete(onRoster);
      if (onStatus) current.statusListeners.delete(onStatus);
      if (current.listeners.size > 0 || current.stopTimer !== null) return;
      current.controller?.abort();
      current.stopTimer = this.clock.setTimeout(() => {
        current.stopTimer = null;
        if (current.listeners.size === 0) this.stop(matchId, current);
      }, 0);
    };
  }

  setStatus(entry: RosterPollEntry, status: RosterStatus): void {
    if (entry.status === status) return;
    entry.status = status;
    for (const listener of [...entry.statusListeners]) listener(status);
  }

  hasCompletePresentation(entry: RosterPollEntry, roster: LiveRoster): boolean {
    const presented =
      roster.players.length === 10 &&
      roster.players.every((player) => (player.hero_id ?? 0) > 0 && hasDisplayName(player));
    if (!presented) return false;
    const settled =
      !entry.tracksScope ||
      (scopeOf(roster) !== null && entry.scopeObservations >= 2) ||
      (entry.readyAt !== null && this.clock.now() - entry.readyAt >= SETTLE_AGE_MS);
    return settled;
  }

  sameIdentity(a: LiveRoster, b: LiveRoster): boolean {
    return sameIdentity(a, b);
  }

  enrichRoster(roster: LiveRoster, answer: LiveRoster): LiveRoster {
    const players = mergeRosterPlayers(roster.players, answer.players);
    const scope = answer.statistics_scope ?? null;
    if (players === roster.players && scope === (roster.statistics_scope ?? null)) return roster;
    return { ...roster, players, statistics_scope: scope };
  }

  schedule(matchId: number, entry: RosterPollEntry, delay: number): void {
    let wait = delay;
    if (entry.readyAt !== null) {
      const age = this.clock.now() - entry.readyAt;
      if (age >= MAX_ROSTER_AGE_MS) {
        this.stop(matchId, entry);
        return;
      }
      if (age >= SETTLE_AGE_MS) wait = LATE_WAIT_MS;
      else if (age + wait > SETTLE_AGE_MS) wait = SETTLE_AGE_MS - age;
    }
    this.cancelTimer(entry);
    entry.timer = this.clock.setTimeout(() => {
      entry.timer = null;
      void this.poll(matchId, entry);
    }, wait);
  }

  async poll(matchId: number, entry: RosterPollEntry): Promise<void> {
    if (entry.stopped || entry.running) return;
    if (entry.readyAt !== null && this.clock.now() - entry.readyAt >= MAX_ROSTER_AGE_MS) {
      this.stop(matchId, entry);
      return;
    }
    entry.running = true;
    const controller = new AbortController();
    entry.controller = controller;
    try {
      const result = await entry.lookup(matchId, controller.signal);
      if (!entry.stopped) this.settleAnswer(matchId, entry, result);
    } catch {
      if (!entry.stopped && !controller.signal.aborted) {
        if (entry.roster === null) this.setStatus(entry, 'retrying');
        if (!entry.stopped) this.schedule(matchId, entry, entry.roster ? KNOWN_ROSTER_WAIT_MS : FAILURE_WAIT_MS);
      }
    }
    if (entry.controller === controller) entry.controller = null;
    entry.running = false;
    if (entry.repollRequested && !entry.stopped) {
      entry.repollRequested = false;
      this.cancelTimer(entry);
      if (entry.listeners.size > 0) void this.poll(matchId, entry);
    }
  }

  stop(matchId: number, entry: RosterPollEntry): void {
    entry.stopped = true;
    entry.controller?.abort();
    this.cancelTimer(entry);
    if (entry.stopTimer !== null) this.clock.clearTimeout(entry.stopTimer);
    entry.stopTimer = null;
    if (this.entries.get(matchId) === entry) this.entries.delete(matchId);
  }

  /** Stops every entry (the page goes away). */
  stopAll(): void {
    for (const [matchId, entry] of [...this.entries]) this.stop(matchId, entry);
  }

  private settleAnswer(matchId: number, entry: RosterPollEntry, result: LiveMatchPlayersResult): void {
    if (result.state === 'not_ready') {
      if (entry.roster === null) {
        // A service that is down (503) is retried at its suggested wait, but said as failing.
        this.setStatus(entry, result.unavailable ? 'retrying' : 'loading');
        this.schedule(matchId, entry, Math.max(NOT_READY_MIN_WAIT_MS, result.retryAfterMs));
      } else {
        this.schedule(matchId, entry, KNOWN_ROSTER_WAIT_MS);
      }
      return;
    }
    const answer = result.data;
    this.setStatus(entry, 'ready');
    const sameScope = entry.roster !== null && scopeOf(entry.roster) === scopeOf(answer);
    entry.scopeObservations = entry.tracksScope && sameScope ? entry.scopeObservations + 1 : 1;
    entry.tracksScope = Object.hasOwn(answer, 'statistics_scope');
    if (entry.roster === null) {
      entry.roster = answer;
      entry.readyAt = this.clock.now();
    } else if (this.sameIdentity(entry.roster, answer)) {
      entry.roster = this.enrichRoster(entry.roster, answer);
    }
    const roster = entry.roster;
    for (const listener of [...entry.listeners]) listener(roster);
    if (entry.stopped) return;
    if (this.hasCompletePresentation(entry, roster)) this.stop(matchId, entry);
    else this.schedule(matchId, entry, KNOWN_ROSTER_WAIT_MS);
  }

  private cancelTimer(entry: RosterPollEntry): void {
    if (entry.timer !== null) this.clock.clearTimeout(entry.timer);
    entry.timer = null;
  }
}
