// The JSON records exchanged with the maker's service. Their checks are in record-checks.ts.

export const LIVE_ROSTER_SOURCES = [
  'dota_gc_sourcetv',
  'dota_gc_match_details',
  'dota_gc_spectate_friend',
  'opendota_live',
  'stratz_live',
  'local_gsi',
] as const;
export type LiveRosterSource = (typeof LIVE_ROSTER_SOURCES)[number];

export const STATISTICS_SCOPES = ['ranked', 'normal_pvp'] as const;
export type StatisticsScope = (typeof STATISTICS_SCOPES)[number];

export interface LiveRosterPlayer {
  dota_id: number;
  account_id: number;
  /** Above 2^53 a double is not exact: never use it to identify a player. */
  steam_id64: number;
  player_name: string | null;
  profile_avatar_url?: string | null;
  hero_id: number | null;
  /** 0 or 2: Radiant; 1 or 3: Dire. */
  team: number;
  team_slot: number;
  status: string;
  confirmed_incidents: number;
}

export interface LiveRoster {
  match_id: number;
  source: LiveRosterSource;
  players: LiveRosterPlayer[];
  /** After the client's normalisation: a scope or null; missing when the service sent none. */
  statistics_scope?: StatisticsScope | null;
}

export type LiveMatchPlayersResult =
  | { state: 'ready'; data: LiveRoster }
  /** `unavailable`: the service answered 503, so it is down rather than still gathering the match. */
  | { state: 'not_ready'; retryAfterMs: number; unavailable?: true };

export interface LocalRosterPlayer {
  account_id: number;
  player_name: string | null;
  team: number;
  team_slot: number;
}

export interface LocalRosterEnrichRequest {
  players: LocalRosterPlayer[];
}

export interface FriendRelationship {
  account_id_a: number;
  account_id_b: number;
}

export type FriendListState = 'public' | 'private' | 'unavailable';

export interface FriendListAccount {
  account_id: number;
  friend_list_state: FriendListState;
}

export interface MatchFriendships {
  relationships: FriendRelationship[];
  accounts: FriendListAccount[];
}

export interface PlayerInsightsRequest {
  dota_ids: number[];
  viewer_dota_id?: number;
  force_refresh?: true;
  statistics_scope?: StatisticsScope;
}

export interface PeerStats {
  with_games: number | null;
  with_wins: number | null;
  with_losses: number | null;
  against_games: number | null;
  against_wins: number | null;
  against_losses: number | null;
  data_available: boolean;
}

export type PickStage = 'early' | 'mid' | 'late' | 'unknown';

export interface TopHero {
  hero_id: number;
  games: number;
  wins: number;
  winrate: number | null;
  pick_stage: PickStage;
  pick_stage_percent: number;
}

export type GameResult = 'W' | 'L';

export interface FormWindow {
  window_days: 14;
  max_matches: 0;
  games: number;
  wins: number;
  losses: number;
  winrate: number | null;
  recent_results: GameResult[];
}

export interface RecentHero {
  hero_id: number;
  games: number;
  wins: number;
  losses: number;
  winrate: number | null;
}

export type RankState = 'calibrated' | 'uncalibrated' | 'unavailable';
export type StatsVisibility = 'public' | 'hidden' | 'unavailable';

export interface PlayerInsight {
  dota_id: number;
  is_viewer: boolean;
  peer_stats: PeerStats | null;
  rank_tier: number | null;
  leaderboard_rank: number | null;
  rank_state?: RankState | null;
  games_7d: number;
  wins_7d: number;
  losses_7d: number;
  winrate_7d: number | null;
  recent_form: GameResult[];
  top_heroes: TopHero[];
  form?: FormWindow;
  recent_heroes?: RecentHero[];
  history_available?: boolean;
  data_available: boolean;
  stats_visibility: StatsVisibility;
}

export interface PlayerInsightsResult {
  players: PlayerInsight[];
}

/** What `getLatestGsi` returns: the date text of the snapshot and its payload (any JSON value). */
export interface LatestGsi {
  receivedAt: string;
  payload: unknown;
}

export interface RegistryIncident {
  [key: string]: unknown;
  type: unknown;
  /** The service's match ID, or "—" when it sent none. */
  matchId: unknown;
}

export interface ViolationCount {
  type: unknown;
  count: unknown;
}

/** A registry entry as the client keeps it; carried through without a check. */
export interface RegistryPlayer {
  id: string;
  officialName: string;
  professionalName: string;
  status: string;
  reportsThisWeek: unknown;
  reports30Days: unknown;
  reportsTotal: unknown;
  violationBreakdown: ViolationCount[];
  manuallyModerated: unknown;
  lastConfirmedIncident: RegistryIncident | null;
  incidents: RegistryIncident[];
}

export interface RegistrySuggestion {
  id: string;
  officialName: string;
  professionalName: string;
  status: string;
}

export type NameMatchType = 'official_name' | 'alias';

export interface PlayerNameMatch {
  player_id: number;
  dota_account_id: number | null;
  current_name: string;
  matched_name: string;
  match_type: NameMatchType;
  confirmed_incidents: number;
  status: string;
}

export interface PlayerNameSearchResponse {
  query: string;
  matches: PlayerNameMatch[];
}

export interface IncidentCreateRequest {
  player_id?: number | null;
  dota_id: number | null;
  player_name: string | null;
  observed_name: string;
  match_id: number | null;
  category: string;
  description: string;
  evidence_url: string | null;
  reporter_install_id: string;
}

export interface IncidentCreateResponse {
  incident_id: number;
  status: 'pending';
  resolved_player_id: number | null;
}

export type IncidentStatus = 'pending' | 'approved' | 'rejected';

export interface OwnIncident {
  incident_id: number;
  status: IncidentStatus;
  resolved_player_id: number | null;
  observed_name: string | null;
  match_id: number | null;
  category: string;
  description: string;
  evidence_url: string | null;
  created_at: string;
  moderation_comment?: string | null;
}

export interface HeartbeatRequest {
  device_fingerprint_hash?: string;
  app_version?: string;
  dota_account_id?: number;
}

export interface HeartbeatResponse {
  status: 'ok';
  user_number: number;
  device_number: number;
  blocked: boolean;
}

export interface FeedbackRequest {
  text: string;
  type: 'feedback';
  client_version: string;
}

export interface FeedbackResponse {
  feedback_id: number;
  status: 'accepted';
  created_at: string;
}

export type DraftSide = 'radiant' | 'dire';

export interface DraftKnownHero {
  hero_id: number;
  position: number;
  team: 'ally' | 'enemy';
}

export interface DraftRecommendRequest {
  side: DraftSide;
  required_position: number;
  known_heroes: DraftKnownHero[];
  top_k: number;
}

export interface DraftRecommendation {
  rank: number;
  hero_id: number;
  hero_name: string | null;
  score: number;
}

export interface DraftRecommendResponse {
  model_version: string;
  mode: string;
  stage: number;
  required_position: number;
  latency_ms: number;
  recommendations: DraftRecommendation[];
}

export interface ServiceErrorBody {
  detail: { code: string };
}
