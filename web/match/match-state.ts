// The match screen's one state record and the values derived from it (rows, roster, viewer, scope),
// recomputed only when their inputs change.
import { toSteamId64 } from '../service/names';
import type { LiveRosterPlayer, StatisticsScope } from '../service/records';
import type { NotesMap } from './backend';
import type { ConsoleReadState, ConsoleStatusSnapshot } from './console-status';
import type { EncounterMap } from './encounters';
import { EMPTY_LOCAL_PLAYER, type LocalGsiPlayer } from './game-state';
import { IDLE_INSIGHTS, statisticsScopeFor, type InsightsState, type MatchFriendshipsRecord } from './insights';
import type { RosterStatus } from './live-roster-poller';
import { buildParticipants, viewerIdFromInsights, type ComplaintTarget, type ParticipantRow } from './match-identity';
import { CLOSED_NOTE_EDITOR, type NoteEditor } from './notes';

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
  /** The overlay's note editor. */
  noteEditor: NoteEditor;
  // rows and view
  selectedRow: ParticipantRow | null;
  complaintTarget: ComplaintTarget | null;
  complaintGeneration: number;
  /** Names reported in this match, in `normalizeName` form (the complaint flows add them). */
  reportedNames: ReadonlySet<string>;
  /** Dota IDs of the overlay's registry-search results; their notes stay editable. */
  searchResultDotaIds: readonly number[];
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

export const initialMatchScreenState = (): MatchScreenState => ({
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
  ownComplaintsRefresh: 0,
});

const summaryValue = (value: string | number | null) => (value === null || value === '' ? '—' : String(value));

export function gsiSummaryText(player: LocalGsiPlayer): string {
  return (
    `GSI: accountid ${summaryValue(player.account_id)} · hero ${summaryValue(player.hero_name)}` +
    ` · team ${summaryValue(player.team_name)}`
  );
}

/** Derives the view of each new state; rows and roster IDs keep their identity while unchanged. */
export class MatchViewCache {
  private viewCache: { state: MatchScreenState; view: MatchScreenView } | null = null;
  private rowsCache: {
    players: LiveRosterPlayer[] | null;
    status: ConsoleStatusSnapshot | null;
    rows: ParticipantRow[];
  } | null = null;

  viewOf(s: MatchScreenState): MatchScreenView {
    if (this.viewCache?.state === s) return this.viewCache.view;
    const rows = this.rows(s);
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

  private rows({ livePlayers, acceptedStatus }: MatchScreenState): ParticipantRow[] {
    const cache = this.rowsCache;
    if (cache && cache.players === livePlayers && cache.status === acceptedStatus) return cache.rows;
    const rows = buildParticipants(livePlayers, acceptedStatus?.players ?? null);
    this.rowsCache = { players: livePlayers, status: acceptedStatus, rows };
    return rows;
  }
}
