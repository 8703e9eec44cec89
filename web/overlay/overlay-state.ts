// The overlay view-model the page builds and the back end reads, validates and draws. Keys, their
// order and the enumeration values are the back end's; schema version 18.
import type { NativeRankPresentation } from '../match/rank-presentation';

export type { NativeRankPresentation };

export const OVERLAY_SCHEMA_VERSION = 18;

export type NativeOverlayLifecycleState =
  | 'no_match'
  | 'match_detected'
  | 'roster_loading'
  | 'waiting_identity'
  | 'ready'
  | 'error_retrying';
export type NativeStatsVisibility = 'public' | 'hidden' | 'unavailable';
export type NativeFriendTeam = 'radiant' | 'dire';
export type NativeDataState = 'loading' | 'ready' | 'unavailable';
export type NativeFormSource = 'ranked_14d' | 'legacy_7d';
export type NativeFormClassification = 'ruiner' | 'poor' | 'average' | 'good' | 'excellent';
export type NativeComplaintStatus = 'closed' | 'editing' | 'submitting' | 'success' | 'error';
export type NativeRegistrySearchStatus = 'closed' | 'editing' | 'loading' | 'results' | 'empty' | 'error';
export type NativeSettingsStatus = 'closed' | 'open';
export type NativeMyComplaintsStatus = 'closed' | 'loading' | 'loaded' | 'empty' | 'error';
export type NativeFooterPopover = 'closed' | 'changelog' | 'feedback';
export type NativeFeedbackStatus =
  | 'idle'
  | 'editing'
  | 'submitting'
  | 'success'
  | 'validation_error'
  | 'rate_limited'
  | 'blocked'
  | 'unavailable';

export interface NativeOverlayLifecycle {
  state: NativeOverlayLifecycleState;
  detected_players: number;
  identity_ready: number;
}

export interface NativeMatchContext {
  match_id: number;
  viewer_dota_id: number | null;
  identity_ready: number;
}

export interface NativeHero {
  hero_id: number;
  display_name: string;
  asset_key: string;
}

export interface NativePoolHero {
  hero_id: number;
  display_name: string;
  asset_key: string | null;
  games: number;
  wins: number;
  losses: number;
  winrate: number | null;
}

export interface NativeFormSummary {
  state: NativeDataState;
  source: NativeFormSource | null;
  partial: boolean;
  games: number;
  wins: number;
  losses: number;
  winrate: number | null;
  summary: string;
  classification_key: NativeFormClassification | null;
  classification_label: string;
  recent_results: string[];
}

export interface NativeEncounterSide {
  games: number;
  wins: number;
  win_rate: number | null;
}

export interface NativeEncounterPeers {
  together: NativeEncounterSide | null;
  against: NativeEncounterSide | null;
}

export interface NativeEncounterSummary {
  peers: NativeEncounterPeers | null;
  summary: string;
  with_summary: string;
  against_summary: string;
  personal_tag: string;
}

export interface NativeFriendBadge {
  relation_player_id: number;
  relation_nickname: string;
  relation_team: NativeFriendTeam;
  extra_count: number;
}

export interface NativePlayerRow {
  stats_visibility: NativeStatsVisibility;
  friend_badge: NativeFriendBadge | null;
  row_key: string;
  dota_id: number | null;
  identity_verified: boolean;
  team_slot: number;
  is_viewer: boolean;
  nickname: string;
  profile_avatar_url: string | null;
  hero: NativeHero | null;
  orlu_status: string;
  confirmed_complaints: number;
  note: string;
  note_editing: boolean;
  note_draft: string;
  note_message: string;
  encounter: NativeEncounterSummary;
  form: NativeFormSummary;
  recent_heroes: NativePoolHero[];
  pool_state: NativeDataState;
  pool_message: string;
  rank_state: NativeDataState;
  rank: string;
  rank_badge: NativeRankPresentation | null;
  hero_pool: NativePoolHero[];
  complaint_available: boolean;
}

export interface NativeComplaintTarget {
  row_key: string;
  nickname: string;
  confirmed_player_id: number | null;
  verified_dota_id: number | null;
}

export interface NativeComplaintOption {
  value: string;
  label: string;
}

export interface NativeComplaintState {
  status: NativeComplaintStatus;
  match_id: number | null;
  target: NativeComplaintTarget | null;
  options: NativeComplaintOption[];
  selected_category: string;
  description: string;
  evidence_url: string;
  message: string;
}

export interface NativeRegistrySearchResult {
  key: string;
  nickname: string;
  dota_id: number | null;
  status: string;
  confirmed_complaints: number;
  identity_label: string;
  details_state: NativeDataState;
  form: NativeFormSummary;
  rank: string;
  rank_badge: NativeRankPresentation | null;
  recent_heroes: NativePoolHero[];
  hero_pool: NativePoolHero[];
  note: string;
  note_editing: boolean;
  note_draft: string;
  note_message: string;
}

export interface NativeRegistrySearchState {
  status: NativeRegistrySearchStatus;
  query: string;
  results: NativeRegistrySearchResult[];
  message: string;
}

export interface NativeSettingsState {
  status: NativeSettingsStatus;
  orlu_id: string;
  id_copied: boolean;
  hotkey: string;
  hotkey_capture: boolean;
  hotkey_error: string;
  update_status: string;
  version: string;
  update_message: string;
  console_state: string;
  console_message: string;
  console_path: string;
  console_path_editing: boolean;
  console_path_error: string;
  match_summary: string;
  gsi_summary: string;
}

export interface NativeMyComplaintItem {
  incident_id: number;
  target: string;
  dota_id: number | null;
  category: string;
  status: string;
  created_at: string;
  match_id: number | null;
  description: string;
  has_media: boolean;
  moderation_comment: string;
}

export interface NativeMyComplaintsState {
  status: NativeMyComplaintsStatus;
  items: NativeMyComplaintItem[];
  message: string;
}

export interface NativeFooterState {
  popover: NativeFooterPopover;
  changelog_version: string;
  changelog_items: string[];
  feedback_text: string;
  feedback_status: NativeFeedbackStatus;
  feedback_message: string;
}

export interface NativeUiState {
  visible: boolean;
  panel_open: boolean;
  scale: number;
}

/** The state as the builder gives it; the publisher appends the revision. */
export interface NativeOverlaySnapshot {
  schema_version: number;
  lifecycle: NativeOverlayLifecycle;
  match_context: NativeMatchContext | null;
  radiant: NativePlayerRow[];
  dire: NativePlayerRow[];
  complaint: NativeComplaintState;
  search: NativeRegistrySearchState;
  settings: NativeSettingsState;
  my_complaints: NativeMyComplaintsState;
  footer: NativeFooterState;
  ui: NativeUiState;
}

export interface NativeOverlayState extends NativeOverlaySnapshot {
  revision: number;
}
