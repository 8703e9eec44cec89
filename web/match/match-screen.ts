// The match screen's controller: it owns every piece of per-match state, takes the back end's feeds
// (game-state polls, console contexts and statuses, resets), and sets the roster, friendships,
// insights and encounter recording in motion whenever their inputs change. It does not depend on the
// UI library: views read `getState()` and `subscribe()` to changes.
//
// Reactions run after each change in one fixed order (see `reactions`); each runs only when its inputs'
// key changed, and a change a reaction makes is seen by the reactions after it and by another pass.
import { api as pageApi, type ApiClient } from '../service/api-client';
import { systemClock, type Clock, type TimerId } from '../service/clock';
import type { KeyValueStorage } from '../service/installation-id';
import { toSteamId64 } from '../service/names';
import type { LiveRosterPlayer, StatisticsScope } from '../service/records';
import { pageShell, subscriptionEnd, type ShellBridge } from '../service/shell';
import { createMatchBackend, type MatchBackend, type NotesMap } from './backend';
import {
  intakeConsoleStatus,
  intakeWarningText,
  type ConsoleReadState,
  type ConsoleStatusSnapshot,
  type CurrentMatchContext,
} from './console-status';
import {
  dropViewerEncounter,
  loadEncounters,
  recordEncounters,
  saveEncounters,
  setPersonalTag,
  type EncounterMap,
  type PersonalTag,
} from './encounters';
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
import {
  FORCED_REFRESH_DELAY_MS,
  IDLE_INSIGHTS,
  insightsKey,
  insightsReducer,
  loadInsights,
  loadInsightsWithRetries,
  loadMatchFriendships,
  statisticsScopeFor,
  type InsightsAction,
  type InsightsState,
  type LoadOptions,
  type MatchFriendshipsRecord,
} from './insights';
import { LiveRosterLookup } from './live-roster-lookup';
import { LiveRosterPoller, type RosterLookup, type RosterStatus } from './live-roster-poller';
import {
  acceptsMatchContext,
  buildParticipants,
  createAdaptivePoller,
  FIRST_GENERATION,
  gsiPollDelay,
  nextGeneration,
  sameGeneration,
  subscribeMatchContext,
  viewerIdFromInsights,
  type AdaptivePoller,
  type ComplaintTarget,
  type MatchGeneration,
  type ParticipantRow,
} from './match-identity';
import { applyNoteLocally, CLOSED_NOTE_EDITOR, readLegacyNotes, savePlayerNote, type NoteEditor } from './notes';
import { mergeRosterPlayers } from './roster-merge';
import { KeyedTimers, RefreshKeySet } from './scheduling';
import type { OverlayPanels } from '../overlay/overlay-actions';
import { defaultOverlayRoadOptions, initialOverlayPanels, startOverlayRoad, type OverlayRoadOptions } from '../overlay/overlay-road';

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
export const ENCOUNTER_SAVE_FAILED_TEXT = 'Не удалось сохранить историю встреч';

export type RosterPhase = 'detected' | RosterStatus;

export interface MatchScreenState {
  // identity
  currentMatchId: number | null;
  contextViewerId: number | null;
  acceptedStatus: ConsoleStatusSnapshot | null;
  intakeWarning: string;
  consoleReadState: ConsoleReadState;
  localPlayer: LocalGsiPlayer;
  // roster
  livePlayers: LiveRosterPlayer[] | null;
  liveStatisticsScope: StatisticsScope | null;
  liveRosterMatchId: number | null;
  rosterPhase: RosterPhase;
  localRosterFingerprint: string | null;
  // statistics
  insights: InsightsState;
  friendships: MatchFriendshipsRecord | null;
  // history and notes
  encounters: EncounterMap;
  /** Set while the last write of the encounter history to local storage failed. */
  encounterStorageError: string | null;
  notes: NotesMap;
  noteEditor: NoteEditor;
  // rows and view
  selectedRow: ParticipantRow | null;
  complaintTarget: ComplaintTarget | null;
  complaintGeneration: number;
  /** Names reported in this match, in `normalizeName` form (the complaint flow adds them). */
  reportedNames: ReadonlySet<string>;
  /** Dota IDs of the overlay's registry-search results; their notes stay editable. */
  searchResultDotaIds: readonly number[];
  /** The native overlay's panels (search, settings, own complaints, footer, complaint form). */
  overlayPanels: OverlayPanels;
  /** Raised by each complaint sent from the overlay: the main window's own-complaints list reloads. */
  ownComplaintsRefresh: number;
}

/** Values derived from the state, recomputed only when their inputs change. */
export interface MatchScreenView {
  rows: ParticipantRow[];
  rosterIds: number[];
  requestViewerId: number | null;
  viewerId: number | null;
  displayViewerId: number | null;
  statisticsScope: StatisticsScope;
  targetSteamId64: string | null;
  gsiSummary: string;
}

export interface MatchScreenOptions {
  shell?: ShellBridge;
  api?: Pick<
    ApiClient,
    'getLiveMatchPlayers' | 'enrichLocalGsiRoster' | 'getMatchFriendships' | 'getPlayerInsights' | 'getLatestGsi'
  >;
  clock?: Clock;
  storage?: KeyValueStorage;
  poller?: LiveRosterPoller;
  /** Told the Dota account the heartbeat should carry whenever it changes. */
  onHeartbeatAccount?: (dotaId: number | null) => void;
  /** The page's diagnostic lines (default: the web view's console). */
  warn?: (line: string) => void;
  /** The overlay's publisher and the services of its actions (default: the page's own, each on its own). */
  overlay?: Partial<Omit<OverlayRoadOptions, 'services'>> & { services?: Partial<OverlayRoadOptions['services']> };
}

const initialState = (): MatchScreenState => ({
  currentMatchId: null,
  contextViewerId: null,
  acceptedStatus: null,
  intakeWarning: '',
  consoleReadState: 'dota_not_running',
  localPlayer: EMPTY_LOCAL_PLAYER,
  livePlayers: null,
  liveStatisticsScope: null,
  liveRosterMatchId: null,
  rosterPhase: 'detected',
  localRosterFingerprint: null,
  insights: IDLE_INSIGHTS,
  friendships: null,
  encounters: {},
  encounterStorageError: null,
  notes: {},
  noteEditor: CLOSED_NOTE_EDITOR,
  selectedRow: null,
  complaintTarget: null,
  complaintGeneration: 0,
  reportedNames: new Set(),
  searchResultDotaIds: [],
  overlayPanels: initialOverlayPanels(),
  ownComplaintsRefresh: 0,
});

function samePlayer(a: LocalGsiPlayer, b: LocalGsiPlayer): boolean {
  return (
    a.account_id === b.account_id &&
    a.player_name === b.player_name &&
    a.player_slot === b.player_slot &&
    a.team_name === b.team_name &&
    a.hero_name === b.hero_name
  );
}

const summaryValue = (value: string | number | null) => (value === null || value === '' ? '—' : String(value));

export function gsiSummaryText(player: LocalGsiPlayer): string {
  return (
    `GSI: accountid ${summaryValue(player.account_id)} · hero ${summaryValue(player.hero_name)}` +
    ` · team ${summaryValue(player.team_name)}`
  );
}

interface Reaction {
  readonly name: string;
  key(): string;
  run(): void;
}

// Identity tokens for values that reactions compare by object (live players, rows).
const objectIds = new WeakMap<object, number>();
let nextObjectId = 1;
function idOf(value: object | null): number {
  if (value === null) return 0;
  let id = objectIds.get(value);
  if (id === undefined) {
    id = nextObjectId++;
    objectIds.set(value, id);
  }
  return id;
}

export class MatchScreen {
  private state: MatchScreenState = initialState();
  private published: MatchScreenState = this.state;
  private readonly listeners = new Set<(state: MatchScreenState) => void>();
  private readonly clock: Clock;
  private readonly backend: MatchBackend;
  private readonly client: NonNullable<MatchScreenOptions['api']>;
  private readonly storage: KeyValueStorage | null;
  private readonly poller: LiveRosterPoller;
  private readonly rosterLookup: LiveRosterLookup;
  private readonly warn: (line: string) => void;
  private readonly onHeartbeatAccount: ((dotaId: number | null) => void) | undefined;
  private readonly shell: ShellBridge;
  private readonly overlayOptions: OverlayRoadOptions;
  private endOverlayRoad: (() => void) | null = null;

  // Plain fields: written at once, so later handlers of the same turn see them.
  private currentMatchIdPlain: number | null = null;
  private endedMatchId: number | null = null;
  private lastFreshGameStateAt = 0;
  private lastAcceptedStatusAt = 0;
  private generation: MatchGeneration = FIRST_GENERATION;
  private alive = false;

  readonly refreshKeys = new RefreshKeySet();
  readonly timers: KeyedTimers;

  private gsiPoller: AdaptivePoller | null = null;
  private endContextSubscription: (() => void) | null = null;
  private endResetListener: (() => void) | null = null;
  private expiryTimer: TimerId | null = null;
  private startedAt = 0;
  private endRosterSubscription: (() => void) | null = null;
  private friendshipsRequest: AbortController | null = null;
  private insightsRequest: AbortController | null = null;
  private refreshTimer: TimerId | null = null;
  private refreshRequest: AbortController | null = null;
  private lookupFunction: { key: string; fn: RosterLookup } | null = null;

  private readonly reactionKeys = new Map<string, string>();
  private flushing = false;
  private batchDepth = 0;
  private viewCache: { state: MatchScreenState; view: MatchScreenView } | null = null;
  private rowsCache: {
    players: LiveRosterPlayer[] | null;
    status: ConsoleStatusSnapshot | null;
    rows: ParticipantRow[];
  } | null = null;

  constructor(options: MatchScreenOptions = {}) {
    this.clock = options.clock ?? systemClock;
    this.shell = options.shell ?? pageShell();
    this.backend = createMatchBackend(this.shell);
    this.client = options.api ?? pageApi;
    this.storage = options.storage ?? (typeof localStorage === 'undefined' ? null : localStorage);
    this.poller = options.poller ?? new LiveRosterPoller(this.clock);
    this.rosterLookup = new LiveRosterLookup(this.client, this.clock);
    this.timers = new KeyedTimers(this.clock);
    this.warn = options.warn ?? ((line) => console.warn(line));
    this.onHeartbeatAccount = options.onHeartbeatAccount;
    const overlayDefaults = defaultOverlayRoadOptions(this.shell);
    this.overlayOptions = {
      ...overlayDefaults,
      ...options.overlay,
      services: { ...overlayDefaults.services, clock: this.clock, ...options.overlay?.services },
    };
    for (const reaction of this.reactions) this.reactionKeys.set(reaction.name, reaction.key());
  }

  // ----- reading -----

  getState(): MatchScreenState {
    return this.state;
  }

  subscribe(listener: (state: MatchScreenState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** The token asynchronous per-match work captures and compares before it writes. */
  get matchGeneration(): MatchGeneration {
    return this.generation;
  }

  get view(): MatchScreenView {
    if (this.viewCache?.state === this.state) return this.viewCache.view;
    const s = this.state;
    const rows = this.rows();
    const rosterIds = s.livePlayers ? s.livePlayers.map((player) => player.dota_id) : [];
    const context = s.contextViewerId;
    const requestViewerId = context !== null && rosterIds.includes(context) ? context : null;
    const viewerId = viewerIdFromInsights(requestViewerId, s.insights.players);
    const previous = this.viewCache?.view;
    const view: MatchScreenView = {
      rows,
      rosterIds: previous && previous.rosterIds.join(',') === rosterIds.join(',') ? previous.rosterIds : rosterIds,
      requestViewerId,
      viewerId,
      displayViewerId: viewerId !== null && rosterIds.includes(viewerId) ? viewerId : null,
      statisticsScope: statisticsScopeFor(s.liveStatisticsScope, s.acceptedStatus?.game_mode),
      targetSteamId64: toSteamId64(s.contextViewerId),
      gsiSummary: gsiSummaryText(s.localPlayer),
    };
    this.viewCache = { state: s, view };
    return view;
  }

  // ----- life -----

  /** Loads history and notes; starts the game-state poller, the context feed, the reset listener, the expiry check. */
  start(): void {
    if (this.alive) return;
    this.alive = true;
    const legacy = this.storage ? readLegacyNotes(this.storage) : {};
    this.update({ encounters: this.storage ? loadEncounters(this.storage) : {}, notes: legacy });
    this.backend.loadPlayerNotes(legacy).then(
      (notes) => {
        if (this.alive) this.update({ notes });
      },
      () => undefined,
    );
    this.gsiPoller = createAdaptivePoller(
      () => this.gameStatePass(),
      () => gsiPollDelay(this.currentMatchIdPlain, this.state.consoleReadState),
      this.clock,
    );
    this.endContextSubscription = subscribeMatchContext(
      (handler) => this.backend.onMatchContext(handler),
      () => this.backend.getCurrentMatchContext(),
      (context) => this.applyMatchContext(context),
    );
    this.endResetListener = subscriptionEnd(this.backend.onMatchReset(() => this.resetMatch()));
    this.startedAt = this.clock.now();
    this.armExpiryCheck();
    this.endOverlayRoad = startOverlayRoad(this, this.shell, this.overlayOptions);
  }

  /** The page goes away: every timer, request, subscription and listener stops. */
  dispose(): void {
    if (!this.alive) return;
    this.endOverlayRoad?.();
    this.endOverlayRoad = null;
    this.alive = false;
    this.timers.clear();
    this.gsiPoller?.stop();
    this.endContextSubscription?.();
    this.endResetListener?.();
    if (this.expiryTimer !== null) this.clock.clearTimeout(this.expiryTimer);
    this.endRosterSubscription?.();
    this.friendshipsRequest?.abort();
    this.insightsRequest?.abort();
    this.cancelForcedRefresh();
    this.gsiPoller = this.endContextSubscription = this.endResetListener = this.expiryTimer = null;
    this.endRosterSubscription = null;
    this.listeners.clear();
  }

  // ----- console feed (the console-log panel hands every status here) -----

  /** Every snapshot the console-log panel receives: the read state always, the status block when found or empty. */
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
    this.generation = nextGeneration(this.generation, id);
    this.enterMatch(id, { intakeWarning: '', reportedNames: new Set() });
  }

  private takeReset(): void {
    if (this.currentMatchIdPlain !== null) this.generation = nextGeneration(this.generation, null);
    this.enterMatch(null, { localPlayer: EMPTY_LOCAL_PLAYER });
  }

  // What a switch and a reset both clear. The expiry clock follows the current match: a status
  // accepted for an earlier match must not end this one (an accepted status for it sets it again).
  private enterMatch(id: number | null, patch: Partial<MatchScreenState>): void {
    this.refreshKeys.activate(id);
    this.currentMatchIdPlain = id;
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

  // ----- user actions the views and the overlay handler call -----

  selectRow(row: ParticipantRow | null): void {
    this.update({ selectedRow: row });
  }

  /** Opens or closes the main window's complaint form; each opened form has a generation of its own. */
  setComplaintTarget(target: ComplaintTarget | null): void {
    if (target === this.state.complaintTarget) return;
    this.update({ complaintTarget: target, complaintGeneration: this.state.complaintGeneration + 1 });
  }

  setNoteEditor(editor: NoteEditor): void {
    this.update({ noteEditor: editor });
  }

  setSearchResultDotaIds(ids: readonly number[]): void {
    if (ids.join(',') !== this.state.searchResultDotaIds.join(',')) this.update({ searchResultDotaIds: [...ids] });
  }

  setOverlayPanels(patch: Partial<OverlayPanels>): void {
    const panels = { ...this.state.overlayPanels, ...patch };
    const ids = panels.search.results.flatMap((result) => (result.dota_id === null ? [] : [result.dota_id]));
    this.batch(() => {
      this.update({ overlayPanels: panels });
      this.setSearchResultDotaIds(ids);
    });
  }

  raiseOwnComplaintsRefresh(): void {
    this.update({ ownComplaintsRefresh: this.state.ownComplaintsRefresh + 1 });
  }

  addReportedName(normalizedName: string): void {
    if (this.state.reportedNames.has(normalizedName)) return;
    this.update({ reportedNames: new Set([...this.state.reportedNames, normalizedName]) });
  }

  tagPlayer(dotaId: number, tag: PersonalTag): void {
    this.storeEncounters(setPersonalTag(this.state.encounters, dotaId, tag), true);
  }

  /** Saves a note through the back end; the shown notes change only after it succeeded. */
  async saveNote(dotaId: number, text: string): Promise<void> {
    await savePlayerNote(this.backend, dotaId, text);
    if (this.alive) this.update({ notes: applyNoteLocally(this.state.notes, dotaId, text) });
  }

  // ----- internals -----

  private update(patch: Partial<MatchScreenState>): void {
    this.state = { ...this.state, ...patch };
    if (this.batchDepth === 0) this.flush();
  }

  // The changes of one handler are applied together before the reactions run.
  private batch(changes: () => void): void {
    this.batchDepth += 1;
    try {
      changes();
    } finally {
      this.batchDepth -= 1;
    }
    if (this.batchDepth === 0) this.flush();
  }

  // Runs the reactions until none has a changed key, then tells the listeners once.
  private flush(): void {
    if (this.flushing) return;
    this.flushing = true;
    try {
      for (let pass = 0; pass < 16; pass += 1) {
        let ran = false;
        for (const reaction of this.reactions) {
          const key = reaction.key();
          if (this.reactionKeys.get(reaction.name) === key) continue;
          this.reactionKeys.set(reaction.name, key);
          ran = true;
          reaction.run();
        }
        if (!ran) break;
      }
    } finally {
      this.flushing = false;
    }
    if (this.published === this.state) return;
    this.published = this.state;
    for (const listener of [...this.listeners]) listener(this.state);
  }

  private rows(): ParticipantRow[] {
    const { livePlayers, acceptedStatus } = this.state;
    const cache = this.rowsCache;
    if (cache && cache.players === livePlayers && cache.status === acceptedStatus) return cache.rows;
    const rows = buildParticipants(livePlayers, acceptedStatus?.players ?? null);
    this.rowsCache = { players: livePlayers, status: acceptedStatus, rows };
    return rows;
  }

  private isCurrent(generation: MatchGeneration): boolean {
    return this.alive && sameGeneration(generation, this.generation);
  }

  private async gameStatePass(): Promise<void> {
    try {
      let sample: GameStateSample | null = null;
      try {
        const snapshot = await this.backend.getLocalGsiSnapshot();
        if (snapshot) sample = sampleFromSnapshot(snapshot);
      } catch {
        // A failed call counts as no answer.
      }
      if (sample === null) sample = await this.client.getLatestGsi();
      if (!this.alive) return;
      this.batch(() => this.takeGameState(sample, this.clock.now()));
    } catch {
      if (this.alive) this.clearStaleLocalPlayer(this.clock.now());
    }
  }

  private takeGameState(sample: GameStateSample | null, now: number): void {
    const classified = classifyGsiSnapshot(sample, now);
    if (classified.state === 'active') this.applyMatchContext(classified.context);
    else if (classified.state === 'ended') {
      this.endedMatchId = classified.match_id;
      const current = this.currentMatchIdPlain;
      if (current !== null && (classified.match_id === null || classified.match_id === current)) this.resetMatch();
    }
    const age = sample ? sampleAgeMs(sample, now) : null;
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

  private clearStaleLocalPlayer(now: number): void {
    if (now - this.lastFreshGameStateAt > FRESH_SNAPSHOT_MS && this.state.localPlayer !== EMPTY_LOCAL_PLAYER) {
      this.update({ localPlayer: EMPTY_LOCAL_PLAYER });
    }
  }

  // The 30-second expiry check wakes only while an accepted status can expire: one timer to the
  // check of its rhythm that finds the status too old, moved by every accepted status.
  private armExpiryCheck(): void {
    if (this.expiryTimer !== null) this.clock.clearTimeout(this.expiryTimer);
    this.expiryTimer = null;
    if (!this.alive || this.lastAcceptedStatusAt === 0) return;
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

  private storeEncounters(map: EncounterMap, always = false): void {
    if (map === this.state.encounters && !always) return;
    const saved = this.storage ? saveEncounters(map, this.storage) : false;
    if (!saved) this.warn('[encounters] the encounter history could not be written to local storage');
    this.update({ encounters: map, encounterStorageError: saved ? null : ENCOUNTER_SAVE_FAILED_TEXT });
  }

  private dispatchInsights(generation: MatchGeneration): (action: InsightsAction) => void {
    return (action) => {
      if (!this.isCurrent(generation)) return;
      const next = insightsReducer(this.state.insights, action);
      if (next !== this.state.insights) this.update({ insights: next });
    };
  }

  private currentMatchFor(generation: MatchGeneration): () => number | null {
    return () => (this.isCurrent(generation) ? this.currentMatchIdPlain : null);
  }

  private currentInsightsKey(): string | null {
    const { currentMatchId } = this.state;
    const view = this.view;
    if (currentMatchId === null || view.rosterIds.length !== 10) return null;
    return insightsKey(currentMatchId, view.rosterIds, view.requestViewerId, view.statisticsScope);
  }

  private cancelForcedRefresh(): void {
    if (this.refreshTimer !== null) this.clock.clearTimeout(this.refreshTimer);
    this.refreshTimer = null;
    this.refreshRequest?.abort();
    this.refreshRequest = null;
  }

  private lookupKey(): string {
    return `${this.view.targetSteamId64 ?? ''}|${this.state.localRosterFingerprint ?? ''}`;
  }

  // A new function whenever the target or the local roster changes, so the poller repolls with it.
  private currentLookup(): RosterLookup {
    const key = this.lookupKey();
    if (this.lookupFunction?.key !== key) {
      const target = this.view.targetSteamId64;
      this.lookupFunction = { key, fn: (matchId, signal) => this.rosterLookup.lookup(matchId, target, signal) };
    }
    return this.lookupFunction.fn;
  }

  // ----- what the reactions do -----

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
    if (matchId === null || !this.alive) return;
    const generation = this.generation;
    this.endRosterSubscription = this.poller.subscribe(
      matchId,
      this.currentLookup(),
      (roster) => {
        if (!this.isCurrent(generation)) return;
        this.update({
          liveRosterMatchId: matchId,
          liveStatisticsScope: roster.statistics_scope ?? null,
          livePlayers: mergeRosterPlayers(this.state.livePlayers, roster.players),
        });
      },
      (status) => {
        if (this.isCurrent(generation) && status !== this.state.rosterPhase) this.update({ rosterPhase: status });
      },
    );
  }

  private renewFriendships(): void {
    this.friendshipsRequest?.abort();
    this.friendshipsRequest = null;
    const matchId = this.state.currentMatchId;
    if (matchId === null || this.view.rosterIds.length !== 10) {
      if (this.state.friendships !== null) this.update({ friendships: null });
      return;
    }
    if (this.state.friendships && this.state.friendships.matchId !== matchId) this.update({ friendships: null });
    const controller = new AbortController();
    this.friendshipsRequest = controller;
    const generation = this.generation;
    loadMatchFriendships(this.client, matchId, this.currentMatchFor(generation), controller.signal).then(
      (kept) => {
        if (kept && this.isCurrent(generation)) this.update({ friendships: kept });
      },
      () => undefined,
    );
  }

  private dropViewerRecord(): void {
    this.storeEncounters(dropViewerEncounter(this.state.encounters, this.view.viewerId));
  }

  private recordMatchEncounters(): void {
    const { currentMatchId, livePlayers } = this.state;
    const viewer = this.view.displayViewerId;
    if (currentMatchId === null || !livePlayers || livePlayers.length !== 10 || viewer === null) return;
    const ids = this.view.rosterIds.filter((id) => id !== viewer);
    if (ids.length !== 9) return;
    const time = new Date(this.clock.now()).toISOString();
    this.storeEncounters(recordEncounters(this.state.encounters, currentMatchId, ids, time));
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
    const view = this.view;
    const generation = this.generation;
    return {
      client: this.client,
      key,
      matchId,
      rosterIds: view.rosterIds,
      viewerId: view.requestViewerId,
      currentMatch: this.currentMatchFor(generation),
      signal,
      refresh,
      scope: view.statisticsScope,
      dispatch: this.dispatchInsights(generation),
      deferFailure: !refresh,
      clock: this.clock,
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
    const generation = this.generation;
    this.refreshTimer = this.clock.setTimeout(() => {
      this.refreshTimer = null;
      if (!this.isCurrent(generation)) return;
      this.refreshRequest = controller;
      void loadInsights(options);
    }, FORCED_REFRESH_DELAY_MS);
  }

  private followSelectedRow(): void {
    const selected = this.state.selectedRow;
    if (selected === null) return;
    const id = selected.verified_dota_account_id;
    const next = id === null ? null : (this.view.rows.find((row) => row.verified_dota_account_id === id) ?? null);
    if (next !== selected) this.update({ selectedRow: next });
  }

  private closeOrphanNoteEditor(): void {
    const id = this.state.noteEditor.dota_id;
    if (id === null) return;
    const shown =
      this.view.rows.some((row) => row.verified_dota_account_id === id) || this.state.searchResultDotaIds.includes(id);
    if (!shown) this.update({ noteEditor: CLOSED_NOTE_EDITOR });
  }

  private rosterSubscriptionKey(): string {
    return `${this.state.currentMatchId}|${this.lookupKey()}`;
  }

  private insightInputsKey(): string {
    const view = this.view;
    return `${this.state.currentMatchId}|${view.rosterIds.join(',')}|${view.requestViewerId}|${view.statisticsScope}`;
  }

  // The reactions in the order they run after a change; each runs when its key changed.
  private readonly reactions: readonly Reaction[] = [
    { name: 'match view', key: () => String(this.state.currentMatchId), run: () => this.resetMatchView() },
    {
      name: 'game-state poller',
      key: () => `${this.state.currentMatchId}|${this.state.consoleReadState}`,
      run: () => this.gsiPoller?.wake(),
    },
    { name: 'roster subscription', key: () => this.rosterSubscriptionKey(), run: () => this.renewRosterSubscription() },
    {
      name: 'friendships',
      key: () => `${this.state.currentMatchId}|${this.view.rosterIds.join(',')}`,
      run: () => this.renewFriendships(),
    },
    { name: 'viewer record', key: () => String(this.view.viewerId), run: () => this.dropViewerRecord() },
    {
      name: 'encounters',
      key: () => `${this.state.currentMatchId}|${idOf(this.state.livePlayers)}|${this.view.displayViewerId}`,
      run: () => this.recordMatchEncounters(),
    },
    { name: 'insights', key: () => this.insightInputsKey(), run: () => this.renewInsights() },
    {
      name: 'forced refresh',
      key: () => `${this.state.insights.status}|${this.state.insights.key}|${this.insightInputsKey()}`,
      run: () => this.scheduleForcedRefresh(),
    },
    { name: 'selected row', key: () => String(idOf(this.view.rows)), run: () => this.followSelectedRow() },
    {
      name: 'note editor',
      key: () => {
        const { currentMatchId, noteEditor, searchResultDotaIds } = this.state;
        return `${currentMatchId}|${idOf(this.view.rows)}|${noteEditor.dota_id}|${searchResultDotaIds.join(',')}`;
      },
      run: () => this.closeOrphanNoteEditor(),
    },
    {
      name: 'heartbeat account',
      key: () => `${this.state.localPlayer.account_id}|${this.state.contextViewerId}`,
      run: () => this.onHeartbeatAccount?.(this.state.localPlayer.account_id ?? this.state.contextViewerId),
    },
  ];
}
