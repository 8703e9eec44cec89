// Generated from config/overlay-view-model.json by tools/contracts
// (npm run contracts in web/); edit that file, not this one.

export const OVERLAY_SCHEMA_VERSION = 18;
/** The characters (code points) a note or a note draft may hold. */
export const NOTE_CHARACTERS = 500;
export const UPDATE_STATUSES = ['idle', 'checking', 'available', 'up_to_date', 'downloading', 'installing', 'error'] as const;
export const IDENTITY_LABELS = ['Возможное совпадение', 'ID подтверждён'] as const;

export const NATIVE_OVERLAY_LIFECYCLE_STATE_VALUES = ['no_match', 'match_detected', 'roster_loading', 'waiting_identity', 'ready', 'error_retrying'] as const;
export type NativeOverlayLifecycleState = (typeof NATIVE_OVERLAY_LIFECYCLE_STATE_VALUES)[number];
export const NATIVE_STATS_VISIBILITY_VALUES = ['public', 'hidden', 'unavailable'] as const;
export type NativeStatsVisibility = (typeof NATIVE_STATS_VISIBILITY_VALUES)[number];
export const NATIVE_FRIEND_TEAM_VALUES = ['radiant', 'dire'] as const;
export type NativeFriendTeam = (typeof NATIVE_FRIEND_TEAM_VALUES)[number];
export const NATIVE_DATA_STATE_VALUES = ['loading', 'ready', 'unavailable'] as const;
export type NativeDataState = (typeof NATIVE_DATA_STATE_VALUES)[number];
export const NATIVE_FORM_SOURCE_VALUES = ['ranked_14d', 'legacy_7d'] as const;
export type NativeFormSource = (typeof NATIVE_FORM_SOURCE_VALUES)[number];
export const NATIVE_FORM_CLASSIFICATION_VALUES = ['ruiner', 'poor', 'average', 'good', 'excellent'] as const;
export type NativeFormClassification = (typeof NATIVE_FORM_CLASSIFICATION_VALUES)[number];
export const NATIVE_COMPLAINT_STATUS_VALUES = ['closed', 'editing', 'submitting', 'success', 'error'] as const;
export type NativeComplaintStatus = (typeof NATIVE_COMPLAINT_STATUS_VALUES)[number];
export const NATIVE_REGISTRY_SEARCH_STATUS_VALUES = ['closed', 'editing', 'loading', 'results', 'empty', 'error'] as const;
export type NativeRegistrySearchStatus = (typeof NATIVE_REGISTRY_SEARCH_STATUS_VALUES)[number];
export const NATIVE_SETTINGS_STATUS_VALUES = ['closed', 'open'] as const;
export type NativeSettingsStatus = (typeof NATIVE_SETTINGS_STATUS_VALUES)[number];
export const NATIVE_MY_COMPLAINTS_STATUS_VALUES = ['closed', 'loading', 'loaded', 'empty', 'error'] as const;
export type NativeMyComplaintsStatus = (typeof NATIVE_MY_COMPLAINTS_STATUS_VALUES)[number];
export const NATIVE_FOOTER_POPOVER_VALUES = ['closed', 'changelog', 'feedback'] as const;
export type NativeFooterPopover = (typeof NATIVE_FOOTER_POPOVER_VALUES)[number];
export const NATIVE_FEEDBACK_STATUS_VALUES = ['idle', 'editing', 'submitting', 'success', 'validation_error', 'rate_limited', 'blocked', 'unavailable'] as const;
export type NativeFeedbackStatus = (typeof NATIVE_FEEDBACK_STATUS_VALUES)[number];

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

export interface NativeRankPresentation {
  medal_tier: number;
  stars: number | null;
  leaderboard_rank: number | null;
  medal_asset_key: string;
  stars_asset_key: string | null;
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

export interface NativeFriendBadge {
  relation_player_id: number;
  relation_nickname: string;
  relation_team: NativeFriendTeam;
  extra_count: number;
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

export interface NativeUiState {
  visible: boolean;
  panel_open: boolean;
  scale: number;
}

export interface NativeOverlayState {
  schema_version: number;
  revision: number;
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

/** Every record by its name. */
export interface ViewModelRecords {
  NativeHero: NativeHero;
  NativePoolHero: NativePoolHero;
  NativeRankPresentation: NativeRankPresentation;
  NativeFormSummary: NativeFormSummary;
  NativeFriendBadge: NativeFriendBadge;
  NativeEncounterSide: NativeEncounterSide;
  NativeEncounterPeers: NativeEncounterPeers;
  NativeEncounterSummary: NativeEncounterSummary;
  NativePlayerRow: NativePlayerRow;
  NativeComplaintTarget: NativeComplaintTarget;
  NativeComplaintOption: NativeComplaintOption;
  NativeComplaintState: NativeComplaintState;
  NativeRegistrySearchResult: NativeRegistrySearchResult;
  NativeRegistrySearchState: NativeRegistrySearchState;
  NativeSettingsState: NativeSettingsState;
  NativeMyComplaintItem: NativeMyComplaintItem;
  NativeMyComplaintsState: NativeMyComplaintsState;
  NativeFooterState: NativeFooterState;
  NativeOverlayLifecycle: NativeOverlayLifecycle;
  NativeMatchContext: NativeMatchContext;
  NativeUiState: NativeUiState;
  NativeOverlayState: NativeOverlayState;
}

/** The fields of each record that the sanitizing pass cannot clean by their kind alone. */
export interface SpecialFields {
  NativeHero: never;
  NativePoolHero: 'winrate';
  NativeRankPresentation: 'medal_asset_key' | 'stars_asset_key';
  NativeFormSummary: 'winrate' | 'recent_results';
  NativeFriendBadge: 'relation_player_id' | 'relation_team';
  NativeEncounterSide: 'win_rate';
  NativeEncounterPeers: 'together' | 'against';
  NativeEncounterSummary: 'peers';
  NativePlayerRow: 'friend_badge' | 'hero' | 'encounter' | 'form' | 'recent_heroes' | 'rank_badge' | 'hero_pool';
  NativeComplaintTarget: never;
  NativeComplaintOption: 'value';
  NativeComplaintState: 'target' | 'options';
  NativeRegistrySearchResult: 'form' | 'rank_badge' | 'recent_heroes' | 'hero_pool';
  NativeRegistrySearchState: 'results';
  NativeSettingsState: never;
  NativeMyComplaintItem: never;
  NativeMyComplaintsState: 'items';
  NativeFooterState: never;
  NativeOverlayLifecycle: never;
  NativeMatchContext: never;
  NativeUiState: 'scale';
  NativeOverlayState: 'lifecycle' | 'match_context' | 'radiant' | 'dire' | 'complaint' | 'search' | 'settings' | 'my_complaints' | 'footer' | 'ui';
}

/** Each record's fields in declared order, with their kind and limits: bytes of a text (of each text
 * of a list), values of a count, entries of a list of texts. */
export const VIEW_MODEL_FIELDS = {
  NativeHero: [
    { name: 'hero_id', kind: 'count', min: 0, max: 65535 },
    { name: 'display_name', kind: 'text', min: 1, max: 64 },
    { name: 'asset_key', kind: 'text', min: 1, max: 64 },
  ],
  NativePoolHero: [
    { name: 'hero_id', kind: 'count', min: 0, max: 65535 },
    { name: 'display_name', kind: 'text', min: 1, max: 64 },
    { name: 'asset_key', kind: 'optional_text', min: 1, max: 64 },
    { name: 'games', kind: 'count', min: 0, max: 4294967295 },
    { name: 'wins', kind: 'count', min: 0, max: 4294967295 },
    { name: 'losses', kind: 'count', min: 0, max: 4294967295 },
    { name: 'winrate', kind: 'special' },
  ],
  NativeRankPresentation: [
    { name: 'medal_tier', kind: 'count', min: 0, max: 255 },
    { name: 'stars', kind: 'optional_count', min: 0, max: 255 },
    { name: 'leaderboard_rank', kind: 'optional_count', min: 1, max: 4294967295 },
    { name: 'medal_asset_key', kind: 'special' },
    { name: 'stars_asset_key', kind: 'special' },
  ],
  NativeFormSummary: [
    { name: 'state', kind: 'enum', values: NATIVE_DATA_STATE_VALUES, fallback: 'unavailable' },
    { name: 'source', kind: 'optional_enum', values: NATIVE_FORM_SOURCE_VALUES },
    { name: 'partial', kind: 'bool' },
    { name: 'games', kind: 'count', min: 0, max: 4294967295 },
    { name: 'wins', kind: 'count', min: 0, max: 4294967295 },
    { name: 'losses', kind: 'count', min: 0, max: 4294967295 },
    { name: 'winrate', kind: 'special' },
    { name: 'summary', kind: 'text', min: 1, max: 64 },
    { name: 'classification_key', kind: 'optional_enum', values: NATIVE_FORM_CLASSIFICATION_VALUES },
    { name: 'classification_label', kind: 'text', min: 0, max: 64 },
    { name: 'recent_results', kind: 'special' },
  ],
  NativeFriendBadge: [
    { name: 'relation_player_id', kind: 'special' },
    { name: 'relation_nickname', kind: 'text', min: 1, max: 128 },
    { name: 'relation_team', kind: 'special' },
    { name: 'extra_count', kind: 'count', min: 0, max: 8 },
  ],
  NativeEncounterSide: [
    { name: 'games', kind: 'count', min: 0, max: 4294967295 },
    { name: 'wins', kind: 'count', min: 0, max: 4294967295 },
    { name: 'win_rate', kind: 'special' },
  ],
  NativeEncounterPeers: [
    { name: 'together', kind: 'special' },
    { name: 'against', kind: 'special' },
  ],
  NativeEncounterSummary: [
    { name: 'peers', kind: 'special' },
    { name: 'summary', kind: 'text', min: 1, max: 64 },
    { name: 'with_summary', kind: 'text', min: 1, max: 32 },
    { name: 'against_summary', kind: 'text', min: 1, max: 32 },
    { name: 'personal_tag', kind: 'text', min: 0, max: 32 },
  ],
  NativePlayerRow: [
    { name: 'stats_visibility', kind: 'enum', values: NATIVE_STATS_VISIBILITY_VALUES, fallback: 'unavailable' },
    { name: 'friend_badge', kind: 'special' },
    { name: 'row_key', kind: 'text', min: 1, max: 64 },
    { name: 'dota_id', kind: 'dota_id' },
    { name: 'identity_verified', kind: 'bool' },
    { name: 'team_slot', kind: 'count', min: 0, max: 4 },
    { name: 'is_viewer', kind: 'bool' },
    { name: 'nickname', kind: 'text', min: 1, max: 128 },
    { name: 'profile_avatar_url', kind: 'optional_text', min: 1, max: 2048 },
    { name: 'hero', kind: 'special' },
    { name: 'orlu_status', kind: 'text', min: 1, max: 64 },
    { name: 'confirmed_complaints', kind: 'count', min: 0, max: 4294967295 },
    { name: 'note', kind: 'note', min: 0, max: 2000 },
    { name: 'note_editing', kind: 'bool' },
    { name: 'note_draft', kind: 'note', min: 0, max: 2000 },
    { name: 'note_message', kind: 'text', min: 0, max: 120 },
    { name: 'encounter', kind: 'special' },
    { name: 'form', kind: 'special' },
    { name: 'recent_heroes', kind: 'special' },
    { name: 'pool_state', kind: 'enum', values: NATIVE_DATA_STATE_VALUES, fallback: 'unavailable' },
    { name: 'pool_message', kind: 'text', min: 0, max: 64 },
    { name: 'rank_state', kind: 'enum', values: NATIVE_DATA_STATE_VALUES, fallback: 'unavailable' },
    { name: 'rank', kind: 'text', min: 1, max: 64 },
    { name: 'rank_badge', kind: 'special' },
    { name: 'hero_pool', kind: 'special' },
    { name: 'complaint_available', kind: 'bool' },
  ],
  NativeComplaintTarget: [
    { name: 'row_key', kind: 'text', min: 1, max: 64 },
    { name: 'nickname', kind: 'text', min: 1, max: 128 },
    { name: 'confirmed_player_id', kind: 'dota_id' },
    { name: 'verified_dota_id', kind: 'dota_id' },
  ],
  NativeComplaintOption: [
    { name: 'value', kind: 'special' },
    { name: 'label', kind: 'text', min: 1, max: 64 },
  ],
  NativeComplaintState: [
    { name: 'status', kind: 'enum', values: NATIVE_COMPLAINT_STATUS_VALUES, fallback: 'closed' },
    { name: 'match_id', kind: 'optional_wide_id' },
    { name: 'target', kind: 'special' },
    { name: 'options', kind: 'special' },
    { name: 'selected_category', kind: 'text', min: 0, max: 64 },
    { name: 'description', kind: 'text', min: 0, max: 2000 },
    { name: 'evidence_url', kind: 'text', min: 0, max: 2048 },
    { name: 'message', kind: 'text', min: 0, max: 256 },
  ],
  NativeRegistrySearchResult: [
    { name: 'key', kind: 'text', min: 1, max: 96 },
    { name: 'nickname', kind: 'text', min: 1, max: 160 },
    { name: 'dota_id', kind: 'dota_id' },
    { name: 'status', kind: 'text', min: 1, max: 96 },
    { name: 'confirmed_complaints', kind: 'count', min: 0, max: 4294967295 },
    { name: 'identity_label', kind: 'one_of', values: IDENTITY_LABELS },
    { name: 'details_state', kind: 'enum', values: NATIVE_DATA_STATE_VALUES, fallback: 'unavailable' },
    { name: 'form', kind: 'special' },
    { name: 'rank', kind: 'text', min: 1, max: 64 },
    { name: 'rank_badge', kind: 'special' },
    { name: 'recent_heroes', kind: 'special' },
    { name: 'hero_pool', kind: 'special' },
    { name: 'note', kind: 'note', min: 0, max: 2000 },
    { name: 'note_editing', kind: 'bool' },
    { name: 'note_draft', kind: 'note', min: 0, max: 2000 },
    { name: 'note_message', kind: 'text', min: 0, max: 120 },
  ],
  NativeRegistrySearchState: [
    { name: 'status', kind: 'enum', values: NATIVE_REGISTRY_SEARCH_STATUS_VALUES, fallback: 'closed' },
    { name: 'query', kind: 'text', min: 0, max: 80 },
    { name: 'results', kind: 'special' },
    { name: 'message', kind: 'text', min: 0, max: 256 },
  ],
  NativeSettingsState: [
    { name: 'status', kind: 'enum', values: NATIVE_SETTINGS_STATUS_VALUES, fallback: 'closed' },
    { name: 'orlu_id', kind: 'text', min: 0, max: 64 },
    { name: 'id_copied', kind: 'bool' },
    { name: 'hotkey', kind: 'text', min: 0, max: 64 },
    { name: 'hotkey_capture', kind: 'bool' },
    { name: 'hotkey_error', kind: 'text', min: 0, max: 160 },
    { name: 'update_status', kind: 'one_of', values: UPDATE_STATUSES },
    { name: 'version', kind: 'text', min: 0, max: 32 },
    { name: 'update_message', kind: 'text', min: 0, max: 256 },
    { name: 'console_state', kind: 'text', min: 0, max: 64 },
    { name: 'console_message', kind: 'text', min: 0, max: 256 },
    { name: 'console_path', kind: 'text', min: 0, max: 1024 },
    { name: 'console_path_editing', kind: 'bool' },
    { name: 'console_path_error', kind: 'text', min: 0, max: 160 },
    { name: 'match_summary', kind: 'text', min: 0, max: 128 },
    { name: 'gsi_summary', kind: 'text', min: 0, max: 256 },
  ],
  NativeMyComplaintItem: [
    { name: 'incident_id', kind: 'wide_id' },
    { name: 'target', kind: 'text', min: 1, max: 128 },
    { name: 'dota_id', kind: 'dota_id' },
    { name: 'category', kind: 'text', min: 1, max: 64 },
    { name: 'status', kind: 'text', min: 1, max: 32 },
    { name: 'created_at', kind: 'text', min: 1, max: 64 },
    { name: 'match_id', kind: 'optional_wide_id' },
    { name: 'description', kind: 'text', min: 0, max: 240 },
    { name: 'has_media', kind: 'bool' },
    { name: 'moderation_comment', kind: 'text', min: 0, max: 240 },
  ],
  NativeMyComplaintsState: [
    { name: 'status', kind: 'enum', values: NATIVE_MY_COMPLAINTS_STATUS_VALUES, fallback: 'closed' },
    { name: 'items', kind: 'special' },
    { name: 'message', kind: 'text', min: 0, max: 256 },
  ],
  NativeFooterState: [
    { name: 'popover', kind: 'enum', values: NATIVE_FOOTER_POPOVER_VALUES, fallback: 'closed' },
    { name: 'changelog_version', kind: 'text', min: 0, max: 32 },
    { name: 'changelog_items', kind: 'texts', min: 1, max: 120, entries: 8 },
    { name: 'feedback_text', kind: 'text', min: 0, max: 1600 },
    { name: 'feedback_status', kind: 'enum', values: NATIVE_FEEDBACK_STATUS_VALUES, fallback: 'idle' },
    { name: 'feedback_message', kind: 'text', min: 0, max: 160 },
  ],
  NativeOverlayLifecycle: [
    { name: 'state', kind: 'enum', values: NATIVE_OVERLAY_LIFECYCLE_STATE_VALUES, fallback: 'no_match' },
    { name: 'detected_players', kind: 'count', min: 0, max: 10 },
    { name: 'identity_ready', kind: 'count', min: 0, max: 10 },
  ],
  NativeMatchContext: [
    { name: 'match_id', kind: 'wide_id' },
    { name: 'viewer_dota_id', kind: 'dota_id' },
    { name: 'identity_ready', kind: 'count', min: 0, max: 255 },
  ],
  NativeUiState: [
    { name: 'visible', kind: 'bool' },
    { name: 'panel_open', kind: 'bool' },
    { name: 'scale', kind: 'special' },
  ],
  NativeOverlayState: [
    { name: 'schema_version', kind: 'count', min: 0, max: 65535 },
    { name: 'revision', kind: 'wide_id' },
    { name: 'lifecycle', kind: 'special' },
    { name: 'match_context', kind: 'special' },
    { name: 'radiant', kind: 'special' },
    { name: 'dire', kind: 'special' },
    { name: 'complaint', kind: 'special' },
    { name: 'search', kind: 'special' },
    { name: 'settings', kind: 'special' },
    { name: 'my_complaints', kind: 'special' },
    { name: 'footer', kind: 'special' },
    { name: 'ui', kind: 'special' },
  ],
} as const;

/** The byte range of each text and the entries of each list, by record and field. */
export const LIMITS = {
  NativeHero: { display_name: { min: 1, max: 64 }, asset_key: { min: 1, max: 64 } },
  NativePoolHero: { display_name: { min: 1, max: 64 }, asset_key: { min: 1, max: 64 } },
  NativeRankPresentation: { leaderboard_rank: { min: 1, max: 4294967295 } },
  NativeFormSummary: { summary: { min: 1, max: 64 }, classification_label: { min: 0, max: 64 }, recent_results: { min: 0, max: 20 } },
  NativeFriendBadge: { relation_nickname: { min: 1, max: 128 }, extra_count: { min: 0, max: 8 } },
  NativeEncounterSummary: { summary: { min: 1, max: 64 }, with_summary: { min: 1, max: 32 }, against_summary: { min: 1, max: 32 }, personal_tag: { min: 0, max: 32 } },
  NativePlayerRow: { row_key: { min: 1, max: 64 }, team_slot: { min: 0, max: 4 }, nickname: { min: 1, max: 128 }, profile_avatar_url: { min: 1, max: 2048 }, orlu_status: { min: 1, max: 64 }, note: { min: 0, max: 2000 }, note_draft: { min: 0, max: 2000 }, note_message: { min: 0, max: 120 }, recent_heroes: { min: 0, max: 20 }, pool_message: { min: 0, max: 64 }, rank: { min: 1, max: 64 }, hero_pool: { min: 0, max: 5 } },
  NativeComplaintTarget: { row_key: { min: 1, max: 64 }, nickname: { min: 1, max: 128 } },
  NativeComplaintOption: { label: { min: 1, max: 64 } },
  NativeComplaintState: { options: { min: 0, max: 8 }, selected_category: { min: 0, max: 64 }, description: { min: 0, max: 2000 }, evidence_url: { min: 0, max: 2048 }, message: { min: 0, max: 256 } },
  NativeRegistrySearchResult: { key: { min: 1, max: 96 }, nickname: { min: 1, max: 160 }, status: { min: 1, max: 96 }, rank: { min: 1, max: 64 }, recent_heroes: { min: 0, max: 20 }, hero_pool: { min: 0, max: 5 }, note: { min: 0, max: 2000 }, note_draft: { min: 0, max: 2000 }, note_message: { min: 0, max: 120 } },
  NativeRegistrySearchState: { query: { min: 0, max: 80 }, results: { min: 0, max: 8 }, message: { min: 0, max: 256 } },
  NativeSettingsState: { orlu_id: { min: 0, max: 64 }, hotkey: { min: 0, max: 64 }, hotkey_error: { min: 0, max: 160 }, version: { min: 0, max: 32 }, update_message: { min: 0, max: 256 }, console_state: { min: 0, max: 64 }, console_message: { min: 0, max: 256 }, console_path: { min: 0, max: 1024 }, console_path_error: { min: 0, max: 160 }, match_summary: { min: 0, max: 128 }, gsi_summary: { min: 0, max: 256 } },
  NativeMyComplaintItem: { target: { min: 1, max: 128 }, category: { min: 1, max: 64 }, status: { min: 1, max: 32 }, created_at: { min: 1, max: 64 }, description: { min: 0, max: 240 }, moderation_comment: { min: 0, max: 240 } },
  NativeMyComplaintsState: { items: { min: 0, max: 50 }, message: { min: 0, max: 256 } },
  NativeFooterState: { changelog_version: { min: 0, max: 32 }, changelog_items: { min: 0, max: 8 }, feedback_text: { min: 0, max: 1600 }, feedback_message: { min: 0, max: 160 } },
  NativeOverlayLifecycle: { detected_players: { min: 0, max: 10 }, identity_ready: { min: 0, max: 10 } },
  NativeOverlayState: { radiant: { min: 0, max: 5 }, dire: { min: 0, max: 5 } },
} as const;
