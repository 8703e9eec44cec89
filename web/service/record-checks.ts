// Strict checks of the service records: each is a pure predicate over a parsed JSON value. A number
// where a text belongs, a fraction where an integer belongs, or a missing key where null is allowed
// all fail. Keys not named are ignored.
import { characterCount } from './characters';
import { isDateText } from './date-text';
import {
  LIVE_ROSTER_SOURCES,
  type DraftKnownHero,
  type DraftRecommendation,
  type DraftRecommendRequest,
  type DraftRecommendResponse,
  type FeedbackResponse,
  type FormWindow,
  type FriendListAccount,
  type FriendRelationship,
  type HeartbeatRequest,
  type HeartbeatResponse,
  type IncidentCreateResponse,
  type LiveRoster,
  type LiveRosterPlayer,
  type MatchFriendships,
  type OwnIncident,
  type PeerStats,
  type PlayerInsight,
  type PlayerNameMatch,
  type PlayerNameSearchResponse,
  type RecentHero,
  type ServiceErrorBody,
  type TopHero,
} from './records';

type Check = (value: unknown) => boolean;
type JsonObject = Record<string, unknown>;
// A rule sees the whole object, so it can tell a missing key from one holding null.
type FieldRule = (object: JsonObject, key: string) => boolean;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export const isText = (value: unknown): value is string => typeof value === 'string';
export const isBoolean = (value: unknown): value is boolean => typeof value === 'boolean';
export const isInteger = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);
export const isSafeInteger = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value);
export const isPositiveId = (value: unknown): value is number => isSafeInteger(value) && value > 0;
const isNonNegativeInteger = (value: unknown): value is number => isInteger(value) && value >= 0;
const isNonNegativeSafeInteger = (value: unknown): value is number => isSafeInteger(value) && value >= 0;
export const isPercentage = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 100;
const isGameResult = (value: unknown): boolean => value === 'W' || value === 'L';
const isNonEmptyText = (value: unknown): boolean => isText(value) && value !== '';
const isFiniteNonNegative = (value: unknown): boolean =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0;
const isIntegerIn = (low: number, high: number) => (value: unknown) => isInteger(value) && value >= low && value <= high;
const isOneOf =
  (values: readonly unknown[]) =>
  (value: unknown): boolean =>
    values.includes(value);
const isListOf =
  (element: Check, maxLength = Infinity) =>
  (value: unknown): boolean =>
    Array.isArray(value) && value.length <= maxLength && value.every(element);

// A SteamID64 is an unsigned 64-bit integer; past 2^53 every double is an integer, so only the range
// can be checked.
const STEAM_ID64_LIMIT = 2 ** 64;
const isSteamId64 = (value: unknown): boolean => isInteger(value) && value > 0 && value < STEAM_ID64_LIMIT;

const has = (object: JsonObject, key: string): boolean => Object.hasOwn(object, key);
const required =
  (check: Check): FieldRule =>
  (object, key) =>
    has(object, key) && check(object[key]);
const nullable =
  (check: Check): FieldRule =>
  (object, key) =>
    has(object, key) && (object[key] === null || check(object[key]));
const optional =
  (check: Check): FieldRule =>
  (object, key) =>
    !has(object, key) || check(object[key]);
const optionalNullable =
  (check: Check): FieldRule =>
  (object, key) =>
    !has(object, key) || object[key] === null || check(object[key]);

function record<T>(
  fields: Readonly<Record<string, FieldRule>>,
  extra: (object: JsonObject) => boolean = () => true,
): (value: unknown) => value is T {
  const entries = Object.entries(fields);
  return (value: unknown): value is T =>
    isJsonObject(value) && entries.every(([key, rule]) => rule(value, key)) && extra(value);
}

const num = (object: JsonObject, key: string): number => object[key] as number;

export const isLiveRosterPlayer = record<LiveRosterPlayer>({
  dota_id: required(isPositiveId),
  account_id: required(isPositiveId),
  steam_id64: required(isSteamId64),
  player_name: nullable(isText),
  profile_avatar_url: optionalNullable(isText),
  hero_id: nullable(isNonNegativeInteger),
  // Any integer: a player on a side other than 0-3 is dropped by the views, not the whole roster.
  team: required(isInteger),
  team_slot: required(isInteger),
  status: required(isText),
  confirmed_incidents: required(isNonNegativeInteger),
});

/** A roster before its `statistics_scope` is normalised; the match and the source are checked by the caller. */
export const isLiveRoster = record<LiveRoster>({
  match_id: required(isPositiveId),
  source: required(isOneOf(LIVE_ROSTER_SOURCES)),
  players: required((value) => Array.isArray(value) && value.length === 10 && value.every(isLiveRosterPlayer)),
});

export const isFriendRelationship = record<FriendRelationship>(
  { account_id_a: required(isPositiveId), account_id_b: required(isPositiveId) },
  (o) => num(o, 'account_id_a') < num(o, 'account_id_b'),
);

export const isFriendListAccount = record<FriendListAccount>({
  account_id: required(isPositiveId),
  friend_list_state: required(isOneOf(['public', 'private', 'unavailable'])),
});

export const isMatchFriendships = record<MatchFriendships>({
  relationships: required(isListOf(isFriendRelationship)),
  accounts: required(isListOf(isFriendListAccount)),
});

// Games, wins and losses of one side: all three null, or counts that add up.
function peerTripleHolds(o: JsonObject, prefix: 'with' | 'against'): boolean {
  const keys = [`${prefix}_games`, `${prefix}_wins`, `${prefix}_losses`];
  if (!keys.every((key) => has(o, key))) return false;
  const [games, wins, losses] = keys.map((key) => o[key]);
  if (games === null && wins === null && losses === null) return true;
  return (
    isNonNegativeInteger(games) &&
    isNonNegativeInteger(wins) &&
    isNonNegativeInteger(losses) &&
    wins + losses === games
  );
}

export const isPeerStats = record<PeerStats>(
  { data_available: required(isBoolean) },
  (o) => peerTripleHolds(o, 'with') && peerTripleHolds(o, 'against'),
);

export const isTopHero = record<TopHero>(
  {
    hero_id: required(isPositiveId),
    games: required(isNonNegativeInteger),
    wins: required(isNonNegativeInteger),
    winrate: nullable(isPercentage),
    pick_stage: required(isOneOf(['early', 'mid', 'late', 'unknown'])),
    pick_stage_percent: required(isPercentage),
  },
  (o) => num(o, 'wins') <= num(o, 'games'),
);

export const isFormWindow = record<FormWindow>(
  {
    window_days: required((value) => value === 14),
    max_matches: required((value) => value === 0),
    games: required(isNonNegativeSafeInteger),
    wins: required(isNonNegativeSafeInteger),
    losses: required(isNonNegativeSafeInteger),
    winrate: nullable(isPercentage),
    recent_results: required(isListOf(isGameResult)),
  },
  (o) =>
    num(o, 'wins') + num(o, 'losses') === num(o, 'games') && (o['recent_results'] as unknown[]).length <= num(o, 'games'),
);

export const isRecentHero = record<RecentHero>(
  {
    hero_id: required(isPositiveId),
    games: required(isPositiveId),
    wins: required(isNonNegativeInteger),
    losses: required(isNonNegativeInteger),
    winrate: nullable(isPercentage),
  },
  (o) => num(o, 'wins') + num(o, 'losses') === num(o, 'games'),
);

// `form` and `recent_heroes` come together, and the heroes' games fit inside the form window.
function formPairHolds(o: JsonObject): boolean {
  const hasForm = has(o, 'form');
  if (hasForm !== has(o, 'recent_heroes')) return false;
  if (!hasForm) return true;
  const form = o['form'];
  const heroes = o['recent_heroes'];
  if (!isFormWindow(form) || !Array.isArray(heroes) || !heroes.every(isRecentHero)) return false;
  return heroes.reduce((sum: number, hero: RecentHero) => sum + hero.games, 0) <= form.games;
}

export const isPlayerInsight = record<PlayerInsight>(
  {
    dota_id: required(isPositiveId),
    is_viewer: required(isBoolean),
    peer_stats: nullable(isPeerStats),
    rank_tier: nullable(isNonNegativeInteger),
    leaderboard_rank: nullable(isPositiveId),
    rank_state: optionalNullable(isOneOf(['calibrated', 'uncalibrated', 'unavailable'])),
    games_7d: required(isNonNegativeInteger),
    wins_7d: required(isNonNegativeInteger),
    losses_7d: required(isNonNegativeInteger),
    winrate_7d: nullable(isPercentage),
    recent_form: required(isListOf(isGameResult, 5)),
    top_heroes: required(isListOf(isTopHero)),
    history_available: optional(isBoolean),
    data_available: required(isBoolean),
    stats_visibility: required(isOneOf(['public', 'hidden', 'unavailable'])),
  },
  formPairHolds,
);

export const isPlayerNameMatch = record<PlayerNameMatch>({
  player_id: required(isInteger),
  dota_account_id: nullable(isSafeInteger),
  current_name: required(isText),
  matched_name: required(isText),
  match_type: required(isOneOf(['official_name', 'alias'])),
  confirmed_incidents: required(isNonNegativeInteger),
  status: required(isText),
});

export const isPlayerNameSearchResponse = record<PlayerNameSearchResponse>({
  query: required(isText),
  matches: required(isListOf(isPlayerNameMatch)),
});

export const isIncidentCreateResponse = record<IncidentCreateResponse>({
  incident_id: required(isInteger),
  status: required((value) => value === 'pending'),
  resolved_player_id: nullable(isSafeInteger),
});

export const isOwnIncident = record<OwnIncident>({
  incident_id: required(isInteger),
  status: required(isOneOf(['pending', 'approved', 'rejected'])),
  resolved_player_id: nullable(isSafeInteger),
  observed_name: nullable(isText),
  match_id: nullable(isSafeInteger),
  category: required(isText),
  description: required(isText),
  evidence_url: nullable(isText),
  created_at: required(isText),
  moderation_comment: optionalNullable(isText),
});

const FINGERPRINT = /^[0-9a-f]{64}$/;
export const isDeviceFingerprint = (value: unknown): value is string => isText(value) && FINGERPRINT.test(value);
const isAppVersionText = (value: unknown): boolean => isText(value) && value.trim() !== '' && characterCount(value) <= 64;

/** Each key of a heartbeat may be missing; a present one must hold. */
export const isHeartbeatRequest = record<HeartbeatRequest>({
  device_fingerprint_hash: optional(isDeviceFingerprint),
  app_version: optional(isAppVersionText),
  dota_account_id: optional(isPositiveId),
});

export const isHeartbeatResponse = record<HeartbeatResponse>({
  status: required((value) => value === 'ok'),
  user_number: required(isPositiveId),
  device_number: required(isPositiveId),
  blocked: required(isBoolean),
});

export const isFeedbackResponse = record<FeedbackResponse>({
  feedback_id: required(isPositiveId),
  status: required((value) => value === 'accepted'),
  created_at: required(isDateText),
});

const isDraftPosition = isIntegerIn(1, 5);

export const isDraftKnownHero = record<DraftKnownHero>({
  hero_id: required(isPositiveId),
  position: required(isDraftPosition),
  team: required(isOneOf(['ally', 'enemy'])),
});

export const isDraftRecommendRequest = record<DraftRecommendRequest>({
  side: required(isOneOf(['radiant', 'dire'])),
  required_position: required(isDraftPosition),
  known_heroes: required(isListOf(isDraftKnownHero)),
  top_k: required(isIntegerIn(1, 50)),
});

export const isDraftRecommendation = record<DraftRecommendation>({
  rank: required(isPositiveId),
  hero_id: required(isPositiveId),
  hero_name: nullable(isText),
  score: required((value) => typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 1),
});

export const isDraftRecommendResponse = record<DraftRecommendResponse>({
  model_version: required(isNonEmptyText),
  mode: required(isNonEmptyText),
  stage: required(isNonNegativeInteger),
  required_position: required(isDraftPosition),
  latency_ms: required(isFiniteNonNegative),
  recommendations: required(isListOf(isDraftRecommendation)),
});

export const isServiceErrorBody = record<ServiceErrorBody>({
  detail: required((value) => isJsonObject(value) && isText(value['code'])),
});
