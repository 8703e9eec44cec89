// The match screen: one state record (match-state.ts) that its parts keep, each for one concern:
// the match session and its feeds (match-session.ts), the statistics (match-insights.ts), the notes
// and encounters (match-notes.ts). Their reactions run after each change in one fixed order (see
// the constructor). Views and the overlay road read `getSnapshot()` and `subscribe()`; it does not
// depend on the UI library nor on the overlay.
import { systemClock, type Clock } from '../service/clock';
import type { KeyValueStorage } from '../service/installation-id';
import type { Model } from '../service/model';
import type { ShellBridge } from '../service/shell';
import { createMatchBackend } from './backend';
import type { ConsoleReadState, ConsoleStatusSnapshot, CurrentMatchContext } from './console-status';
import type { PersonalTag } from './encounters';
import { LiveRosterPoller } from './live-roster-poller';
import type { ComplaintTarget, MatchGeneration, ParticipantRow } from './match-identity';
import { MatchInsights } from './match-insights';
import { MatchNotes } from './match-notes';
import { MatchSession } from './match-session';
import { initialMatchScreenState, MatchViewCache, type MatchScreenState, type MatchScreenView } from './match-state';
import type { NoteEditor } from './notes';
import { ReactiveStore } from './reactive-store';
import { KeyedTimers, type RefreshKeySet } from './scheduling';
import type { MatchApi, ScreenContext } from './screen-context';

export { ENCOUNTER_SAVE_FAILED_TEXT } from './match-notes';
export { expiryCheckDelay, STATUS_EXPIRY_CHECK_MS, STATUS_EXPIRY_MS } from './match-session';
export { gsiSummaryText, type MatchScreenState, type MatchScreenView, type RosterPhase } from './match-state';

export interface MatchScreenOptions {
  shell: ShellBridge;
  api: MatchApi;
  clock?: Clock;
  storage?: KeyValueStorage;
  poller?: LiveRosterPoller;
  /** Told the Dota account the heartbeat should carry whenever it changes. */
  onHeartbeatAccount?: (dotaId: number | null) => void;
  /** The page's diagnostic lines (default: the web view's console). */
  warn?: (line: string) => void;
}

export class MatchScreen implements Model<MatchScreenState> {
  private readonly store = new ReactiveStore<MatchScreenState>(initialMatchScreenState());
  private readonly views = new MatchViewCache();
  private readonly session: MatchSession;
  private readonly insights: MatchInsights;
  private readonly notes: MatchNotes;
  private alive = false;
  readonly timers: KeyedTimers;

  constructor(options: MatchScreenOptions) {
    const clock = options.clock ?? systemClock;
    const context: ScreenContext = {
      store: this.store,
      clock,
      client: options.api,
      backend: createMatchBackend(options.shell),
      state: () => this.store.getSnapshot(),
      view: () => this.view,
      alive: () => this.alive,
      generation: () => this.session.generation,
      currentMatchId: () => this.session.currentMatchId,
    };
    this.timers = new KeyedTimers(clock);
    this.insights = new MatchInsights(context);
    this.session = new MatchSession(context, {
      poller: options.poller ?? new LiveRosterPoller(clock),
      refreshKeys: this.insights.refreshKeys,
      onHeartbeatAccount: options.onHeartbeatAccount,
    });
    const storage = options.storage ?? (typeof localStorage === 'undefined' ? null : localStorage);
    this.notes = new MatchNotes(context, storage, options.warn ?? ((line) => console.warn(line)));
    const { session, insights, notes } = this;
    // The order the reactions run in after a change; each runs when its key changed.
    this.store.setReactions([
      session.matchViewReaction,
      session.gameStatePollerReaction,
      session.rosterSubscriptionReaction,
      insights.friendshipsReaction,
      notes.viewerRecordReaction,
      notes.encountersReaction,
      insights.insightsReaction,
      insights.forcedRefreshReaction,
      session.selectedRowReaction,
      notes.noteEditorReaction,
      session.heartbeatAccountReaction,
    ]);
  }

  // ----- reading -----

  getSnapshot(): MatchScreenState {
    return this.store.getSnapshot();
  }

  subscribe(listener: (state: MatchScreenState) => void): () => void {
    return this.store.subscribe(listener);
  }

  get view(): MatchScreenView {
    return this.views.viewOf(this.store.getSnapshot());
  }

  /** The token asynchronous per-match work captures and compares before it writes. */
  get matchGeneration(): MatchGeneration {
    return this.session.generation;
  }

  get refreshKeys(): RefreshKeySet {
    return this.insights.refreshKeys;
  }

  // ----- life -----

  /** Loads history and notes; starts the game-state poller, the context feed, the reset listener, the expiry check. */
  start(): void {
    if (this.alive) return;
    this.alive = true;
    this.notes.start();
    this.session.start();
  }

  /** The page goes away: every timer, request, subscription and listener stops. */
  dispose(): void {
    if (!this.alive) return;
    this.alive = false;
    this.timers.clear();
    this.session.dispose();
    this.insights.dispose();
    this.store.clearListeners();
  }

  // ----- feeds (the console-log panel hands every status here) -----

  /** Every snapshot the console-log panel receives: the read state always, the status block when found or empty. */
  onConsoleStatus(status: ConsoleStatusSnapshot): void {
    this.session.onConsoleStatus(status);
  }

  setConsoleReadState(state: ConsoleReadState): void {
    this.session.setConsoleReadState(state);
  }

  handleConsoleStatus(snapshot: ConsoleStatusSnapshot): void {
    this.session.handleConsoleStatus(snapshot);
  }

  applyMatchContext(context: CurrentMatchContext): void {
    this.session.applyMatchContext(context);
  }

  switchMatch(id: number): void {
    this.session.switchMatch(id);
  }

  resetMatch(): void {
    this.session.resetMatch();
  }

  // ----- user actions the views and the overlay's actions call -----

  selectRow(row: ParticipantRow | null): void {
    this.session.selectRow(row);
  }

  setComplaintTarget(target: ComplaintTarget | null): void {
    this.session.setComplaintTarget(target);
  }

  raiseOwnComplaintsRefresh(): void {
    this.session.raiseOwnComplaintsRefresh();
  }

  addReportedName(normalizedName: string): void {
    this.session.addReportedName(normalizedName);
  }

  setNoteEditor(editor: NoteEditor): void {
    this.notes.setNoteEditor(editor);
  }

  setSearchResultDotaIds(ids: readonly number[]): void {
    this.notes.setSearchResultDotaIds(ids);
  }

  tagPlayer(dotaId: number, tag: PersonalTag): void {
    this.notes.tagPlayer(dotaId, tag);
  }

  saveNote(dotaId: number, text: string): Promise<void> {
    return this.notes.saveNote(dotaId, text);
  }
}
