// Builds the overlay's complete view-model from the match screen's state and the panel states.
// Pure: the same input gives the same record with the same key order. Every result goes through
// the one sanitizing pass, so that the back end's validation accepts it.
import type { EncounterMap } from '../match/encounters';
import { encounterSummary, personalTagLabel } from '../match/encounters';
import { heroById } from '../match/hero-catalog';
import { heroPool, overlayPeers, peerSummary, playerForm, recentHeroes, unavailableText } from '../match/insight-presentation';
import type { ParticipantRow } from '../match/match-identity';
import { MAX_NOTE_CODE_POINTS, type NoteEditor } from '../match/notes';
import { describeRank } from '../match/rank-presentation';
import { teamSideOf } from '../service/draft';
import type { LiveRosterPlayer, MatchFriendships, PlayerInsight } from '../service/records';
import { firstCharacters } from '../service/characters';
import {
  formSummaryText,
  LOADING_TEXT,
  MAX_POOL_HEROES,
  MAX_RECENT_HEROES,
  MAX_RECENT_RESULTS,
  NO_GAMES_TEXT,
  toPoolHero,
} from './overlay-form';
import {
  closedMyComplaints,
  closedSearch,
  defaultOverlayFooter,
  defaultOverlaySettings,
  SNAPSHOT_CLOSED_COMPLAINT,
} from './overlay-panels';
import { sanitizeOverlaySnapshot } from './overlay-sanitize';
import { shownStatus } from './registry-search';
import {
  OVERLAY_SCHEMA_VERSION,
  type NativeComplaintState,
  type NativeFooterState,
  type NativeFormSummary,
  type NativeFriendBadge,
  type NativeFriendTeam,
  type NativeMyComplaintsState,
  type NativeOverlayLifecycle,
  type NativeOverlaySnapshot,
  type NativePlayerRow,
  type NativeRegistrySearchState,
  type NativeSettingsState,
} from './overlay-state';

export const MAX_NOTE_MESSAGE = 120;
const TEAM_SIZE = 5;
const UNKNOWN_ROSTER_POSITION = 99;

export interface OverlayBuilderInput {
  currentMatchId: number | null;
  liveRosterMatchId: number | null;
  rosterPhase: 'detected' | 'loading' | 'ready' | 'retrying';
  viewerDotaId: number | null;
  participants: readonly ParticipantRow[];
  livePlayers: readonly LiveRosterPlayer[] | null;
  friendships: MatchFriendships | null;
  insights: ReadonlyMap<number, PlayerInsight>;
  insightsLoading: boolean;
  encounters: EncounterMap;
  notes: Readonly<Record<string, string>>;
  noteEditor: NoteEditor;
  showEncounterHistory: boolean;
  complaint?: NativeComplaintState | null;
  search?: NativeRegistrySearchState | null;
  settings?: NativeSettingsState | null;
  myComplaints?: NativeMyComplaintsState | null;
  footer?: NativeFooterState | null;
  /** The wall clock the encounter texts ("2д назад") are measured against. */
  nowMs: number;
}

interface NoteFields {
  note: string;
  note_editing: boolean;
  note_draft: string;
  note_message: string;
}

function noteFields(dotaId: number, input: OverlayBuilderInput): NoteFields {
  const editing = input.noteEditor.dota_id === dotaId;
  return {
    note: firstCharacters(input.notes[String(dotaId)] ?? '', MAX_NOTE_CODE_POINTS),
    note_editing: editing,
    note_draft: editing ? firstCharacters(input.noteEditor.draft, MAX_NOTE_CODE_POINTS) : '',
    note_message: editing ? firstCharacters(input.noteEditor.message, MAX_NOTE_MESSAGE) : '',
  };
}

export function annotateSearchNotes(search: NativeRegistrySearchState, input: OverlayBuilderInput): NativeRegistrySearchState {
  return {
    ...search,
    results: search.results.map((result) =>
      result.dota_id !== null && result.dota_id > 0 ? { ...result, ...noteFields(result.dota_id, input) } : result,
    ),
  };
}

function rowForm(insight: PlayerInsight | undefined, loading: boolean): NativeFormSummary {
  const form = playerForm(insight);
  const state = loading ? 'loading' : form ? 'ready' : 'unavailable';
  let summary: string;
  if (state === 'loading') summary = LOADING_TEXT;
  else if (!form) summary = unavailableText(insight);
  else summary = form.games === 0 ? NO_GAMES_TEXT : formSummaryText(form);
  return {
    state,
    source: form?.source ?? null,
    partial: false,
    games: form?.games ?? 0,
    wins: form?.wins ?? 0,
    losses: form?.losses ?? 0,
    winrate: form?.winrate ?? null,
    summary,
    classification_key: form?.classification?.key ?? null,
    classification_label: form?.classification?.label ?? '',
    recent_results: form ? form.recent_results.slice(0, MAX_RECENT_RESULTS) : [],
  };
}

function encounterText(dotaId: number, isViewer: boolean, input: OverlayBuilderInput): string {
  if (isViewer) return 'Это вы';
  if (!input.showEncounterHistory) return '—';
  const record = input.encounters[String(dotaId)];
  return record ? encounterSummary(record, input.nowMs) : '—';
}

function buildRow(player: LiveRosterPlayer, participant: ParticipantRow, input: OverlayBuilderInput): NativePlayerRow {
  const insight = input.insights.get(player.dota_id);
  const loading = input.insightsLoading && !insight;
  const isViewer = player.dota_id === input.viewerDotaId;
  const hero = player.hero_id ? heroById(player.hero_id) : null;
  const peers = isViewer ? null : peerSummary(insight?.peer_stats);
  const record = input.encounters[String(player.dota_id)];
  const recent = recentHeroes(insight);
  const pool = heroPool(insight);
  const rank = describeRank(insight);
  const rankState = loading ? 'loading' : rank.state;
  const poolState = loading ? 'loading' : pool ? 'ready' : 'unavailable';
  let poolMessage = '';
  if (poolState === 'loading') poolMessage = LOADING_TEXT;
  else if (poolState === 'unavailable') poolMessage = unavailableText(insight);
  else if (pool && pool.heroes.length === 0) poolMessage = NO_GAMES_TEXT;
  const avatar = player.profile_avatar_url?.trim() ?? '';
  return {
    stats_visibility: insight?.stats_visibility ?? 'unavailable',
    friend_badge: null,
    row_key: participant.row_key,
    dota_id: player.dota_id,
    identity_verified: true,
    team_slot: 0,
    is_viewer: isViewer,
    nickname: participant.profile_name,
    profile_avatar_url: avatar === '' ? null : avatar,
    hero: hero ? { hero_id: player.hero_id as number, display_name: hero.displayName, asset_key: hero.internalName } : null,
    orlu_status: shownStatus(participant.registry_status),
    confirmed_complaints: participant.registry_confirmed_incidents ?? 0,
    ...noteFields(player.dota_id, input),
    encounter: {
      peers:
        input.viewerDotaId === null ? null : overlayPeers(insight?.peer_stats, isViewer || insight?.is_viewer === true),
      summary: encounterText(player.dota_id, isViewer, input),
      with_summary: peers?.with.compact ?? '—',
      against_summary: peers?.against.compact ?? '—',
      personal_tag: record ? (personalTagLabel(record.personal_tag) ?? '') : '',
    },
    form: rowForm(insight, loading),
    recent_heroes:
      recent && recent.source === 'ranked_14d' ? recent.heroes.slice(0, MAX_RECENT_HEROES).map(toPoolHero) : [],
    pool_state: poolState,
    pool_message: poolMessage,
    rank_state: rankState,
    rank: loading ? LOADING_TEXT : rank.label,
    rank_badge: rankState === 'ready' ? rank.badge : null,
    hero_pool: pool ? pool.heroes.slice(0, MAX_POOL_HEROES).map(toPoolHero) : [],
    complaint_available: true,
  };
}

interface Candidate {
  player: LiveRosterPlayer;
  participant: ParticipantRow;
  side: NativeFriendTeam;
  rawSlot: number;
  row: NativePlayerRow;
}

function friendBadge(candidate: Candidate, byId: ReadonlyMap<number, Candidate>, input: OverlayBuilderInput): NativeFriendBadge | null {
  const relationships = input.friendships?.relationships ?? [];
  const self = candidate.player.dota_id;
  const position = new Map((input.livePlayers ?? []).map((player, index) => [player.dota_id, index] as const));
  const friends = relationships
    .map((relation) =>
      relation.account_id_a === self ? relation.account_id_b : relation.account_id_b === self ? relation.account_id_a : null,
    )
    .filter((id): id is number => id !== null && id !== self)
    .filter((id, index, all) => all.indexOf(id) === index)
    .map((id) => byId.get(id))
    .filter((friend): friend is Candidate => friend !== undefined && friend.side !== candidate.side)
    .sort(
      (a, b) =>
        (position.get(a.player.dota_id) ?? UNKNOWN_ROSTER_POSITION) - (position.get(b.player.dota_id) ?? UNKNOWN_ROSTER_POSITION),
    );
  const first = friends[0];
  if (!first) return null;
  const rosterName = first.player.player_name?.trim();
  return {
    relation_player_id: first.player.dota_id,
    relation_nickname: first.participant.profile_name || rosterName || String(first.player.dota_id),
    relation_team: first.side,
    extra_count: friends.length - 1,
  };
}

function orderTeam(candidates: readonly Candidate[]): NativePlayerRow[] {
  return [...candidates]
    .sort((a, b) => a.rawSlot - b.rawSlot)
    .slice(0, TEAM_SIZE)
    .map((candidate, index) => ({ ...candidate.row, team_slot: index }));
}

function lifecycleOf(rows: number, input: OverlayBuilderInput, rosterCounts: boolean): NativeOverlayLifecycle {
  const detected = input.livePlayers === null || rosterCounts ? Math.min(10, input.participants.length) : 0;
  if (rows === 10) return { state: 'ready', detected_players: 10, identity_ready: 10 };
  if (detected > 0) return { state: 'waiting_identity', detected_players: detected, identity_ready: rows };
  if (input.rosterPhase === 'retrying') return { state: 'error_retrying', detected_players: 0, identity_ready: 0 };
  if (input.rosterPhase === 'loading') return { state: 'roster_loading', detected_players: 0, identity_ready: 0 };
  return { state: 'match_detected', detected_players: 0, identity_ready: 0 };
}

function candidatesOf(input: OverlayBuilderInput, rosterCounts: boolean): Candidate[] {
  if (!rosterCounts || !input.livePlayers) return [];
  const participants = new Map<number, ParticipantRow>();
  for (const row of input.participants) {
    if (row.source === 'live' && row.verified_dota_account_id !== null) participants.set(row.verified_dota_account_id, row);
  }
  const candidates: Candidate[] = [];
  for (const player of input.livePlayers) {
    const side = teamSideOf(player.team);
    const participant = participants.get(player.dota_id);
    if (side === null || !participant || !Number.isInteger(player.team_slot)) continue;
    candidates.push({ player, participant, side, rawSlot: player.team_slot, row: buildRow(player, participant, input) });
  }
  return candidates;
}

export function buildOverlaySnapshot(input: OverlayBuilderInput): NativeOverlaySnapshot {
  const base: NativeOverlaySnapshot = {
    schema_version: OVERLAY_SCHEMA_VERSION,
    lifecycle: { state: 'no_match', detected_players: 0, identity_ready: 0 },
    match_context: null,
    radiant: [],
    dire: [],
    complaint: SNAPSHOT_CLOSED_COMPLAINT,
    search: annotateSearchNotes(input.search ?? closedSearch, input),
    settings: input.settings ?? defaultOverlaySettings(''),
    my_complaints: input.myComplaints ?? closedMyComplaints,
    footer: input.footer ?? defaultOverlayFooter(),
    ui: { visible: false, panel_open: false, scale: 1 },
  };
  const matchId = input.currentMatchId;
  if (matchId === null || !(matchId > 0)) return sanitizeOverlaySnapshot(base);

  const rosterCounts = input.liveRosterMatchId === null || input.liveRosterMatchId === matchId;
  const candidates = candidatesOf(input, rosterCounts);
  const byId = new Map(candidates.map((candidate) => [candidate.player.dota_id, candidate] as const));
  for (const candidate of candidates) candidate.row = { ...candidate.row, friend_badge: friendBadge(candidate, byId, input) };
  const radiant = orderTeam(candidates.filter((candidate) => candidate.side === 'radiant'));
  const dire = orderTeam(candidates.filter((candidate) => candidate.side === 'dire'));
  const rows = radiant.length + dire.length;

  const rowKeys = new Set([...radiant, ...dire].map((row) => row.row_key));
  const complaint = input.complaint && input.complaint.match_id === matchId ? input.complaint : SNAPSHOT_CLOSED_COMPLAINT;
  const keptComplaint =
    complaint.status === 'closed' || (complaint.target !== null && rowKeys.has(complaint.target.row_key))
      ? complaint
      : SNAPSHOT_CLOSED_COMPLAINT;

  return sanitizeOverlaySnapshot({
    ...base,
    lifecycle: lifecycleOf(rows, input, rosterCounts),
    match_context: {
      match_id: matchId,
      viewer_dota_id: input.viewerDotaId !== null && input.viewerDotaId > 0 ? input.viewerDotaId : null,
      identity_ready: rows,
    },
    radiant,
    dire,
    complaint: keptComplaint,
  });
}
