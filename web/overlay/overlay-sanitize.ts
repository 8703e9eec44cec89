// The one pass that makes a built view-model acceptable to the back end's validation, which
// refuses a state whole at its first broken rule (and the overlay then keeps drawing an old one).
// Rules, applied to every record:
// - texts: characters the overlay refuses (U+0000..U+001F, U+007F..U+009F) become a blank, a lone
//   surrogate becomes U+FFFD, and the text is cut to its UTF-8 byte limit without splitting a
//   character; a required text left empty becomes "—";
// - avatar addresses: one the overlay would refuse (too long, a control character) is left out,
//   never cut, since a cut address names another picture;
// - notes and drafts: at most 500 characters;
// - counts: whole numbers clamped to their unsigned range (8, 16 or 32 bits), lists cut to their caps;
// - IDs: a Dota ID outside 1..2^32-1 names nobody: optional IDs become null, a row whose ID is
//   invalid or repeated is dropped (the counts of the lifecycle follow), a friend badge is dropped;
// - form figures: when wins + losses differ from games, games becomes wins + losses; recent results
//   keep only "W"/"L", at most 20 and no more than games; a win rate outside 0..100 is dropped;
//   classification goes with games 0; a hero entry with an invalid ID or asset key loses it;
// - encounter sides: the win rate is recomputed from wins and games, a side with wins above games
//   is dropped, the viewer's row has no peers;
// - rank badges that break the medal rule are dropped; a complaint that is not closed needs a
//   target, a valid selection and a match; enumerations outside their values fall back.
import { MAX_NOTE_CODE_POINTS } from '../match/notes';
import { COMPLAINT_CATEGORIES } from './complaints';
import { firstCharacters } from '../service/characters';
import { SNAPSHOT_CLOSED_COMPLAINT } from './overlay-panels';
import { CANDIDATE_IDENTITY_LABEL, EXACT_IDENTITY_LABEL } from './registry-search';
import type {
  NativeComplaintOption,
  NativeComplaintState,
  NativeComplaintTarget,
  NativeEncounterSide,
  NativeEncounterSummary,
  NativeFooterState,
  NativeFormSummary,
  NativeFriendBadge,
  NativeHero,
  NativeMyComplaintItem,
  NativeMyComplaintsState,
  NativeOverlaySnapshot,
  NativePlayerRow,
  NativePoolHero,
  NativeRankPresentation,
  NativeRegistrySearchResult,
  NativeRegistrySearchState,
  NativeSettingsState,
} from './overlay-state';

const U16 = 0xffff;
const U32 = 0xffffffff;
const MISSING = '—';
const COMPLAINT_CATEGORY_VALUES = COMPLAINT_CATEGORIES.map((category) => category.value);
const UPDATE_STATUSES = ['idle', 'checking', 'available', 'up_to_date', 'downloading', 'installing', 'error'];
const SEARCH_IDENTITY_LABELS = [CANDIDATE_IDENTITY_LABEL, EXACT_IDENTITY_LABEL];

// ----- texts -----

const REFUSED_CHARACTER = /[\u0000-\u001f\u007f-\u009f]/gu;
const LONE_SURROGATE = /\p{Cs}/gu;

function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  return codePoint < 0x10000 ? 3 : 4;
}

/** Cuts a text to at most `limit` UTF-8 bytes, whole characters only. */
export function cutToBytes(text: string, limit: number): string {
  let bytes = 0;
  let end = 0;
  for (const character of text) {
    bytes += utf8Length(character.codePointAt(0) as number);
    if (bytes > limit) return text.slice(0, end);
    end += character.length;
  }
  return text;
}

/** A text the overlay accepts: refused characters replaced, cut to `limit` bytes. */
export function overlayText(value: unknown, limit: number): string {
  const text = typeof value === 'string' ? value : '';
  return cutToBytes(text.replace(LONE_SURROGATE, '\ufffd').replace(REFUSED_CHARACTER, ' '), limit);
}

/** As `overlayText`, never empty. */
export function requiredOverlayText(value: unknown, limit: number): string {
  const text = overlayText(value, limit);
  return text === '' ? MISSING : text;
}

function noteText(value: unknown, limit: number): string {
  return firstCharacters(overlayText(value, limit), MAX_NOTE_CODE_POINTS);
}

// ----- numbers and IDs -----

export function clampCount(value: unknown, max: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  return Math.min(max, Math.max(0, Math.trunc(value)));
}

/** A Dota ID in 1..2^32-1, or null. */
export function dotaIdOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 && value <= U32 ? value : null;
}

/** A positive whole number a double holds exactly (the back end reads it as unsigned 64-bit), or null. */
function wideIdOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isSafeInteger(value) && value > 0 ? value : null;
}

function percentOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 100 ? value : null;
}

const pick = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;

const ASSET_KEY = /^[a-z0-9_]{1,64}$/;

// ----- statistics -----

function consistentCounts(wins: unknown, losses: unknown): { games: number; wins: number; losses: number } {
  const w = clampCount(wins, U32);
  const l = clampCount(losses, U32);
  if (w + l <= U32) return { games: w + l, wins: w, losses: l };
  return { games: U32, wins: w, losses: U32 - w };
}

function sanitizeForm(form: NativeFormSummary): NativeFormSummary {
  // Wins and losses decide: games becomes their sum when the service's figures disagree.
  const { games, wins, losses } = consistentCounts(form.wins, form.losses);
  const results = (Array.isArray(form.recent_results) ? form.recent_results : [])
    .filter((result) => result === 'W' || result === 'L')
    .slice(0, Math.min(20, games));
  const classified = games > 0;
  return {
    state: pick(form.state, ['loading', 'ready', 'unavailable'], 'unavailable'),
    source: form.source === 'ranked_14d' || form.source === 'legacy_7d' ? form.source : null,
    partial: false,
    games,
    wins,
    losses,
    winrate: percentOrNull(form.winrate),
    summary: requiredOverlayText(form.summary, 64),
    classification_key: classified
      ? form.classification_key && ['ruiner', 'poor', 'average', 'good', 'excellent'].includes(form.classification_key)
        ? form.classification_key
        : null
      : null,
    classification_label: classified ? overlayText(form.classification_label, 64) : '',
    recent_results: results,
  };
}

function sanitizeHeroes(heroes: readonly NativePoolHero[], cap: number): NativePoolHero[] {
  return (Array.isArray(heroes) ? heroes : [])
    .filter((hero) => clampCount(hero.hero_id, U16) > 0 && hero.hero_id === clampCount(hero.hero_id, U16))
    .slice(0, cap)
    .map((hero) => {
      const counts = consistentCounts(hero.wins, hero.losses);
      const key = typeof hero.asset_key === 'string' && ASSET_KEY.test(hero.asset_key) ? hero.asset_key : null;
      return {
        hero_id: hero.hero_id,
        display_name: requiredOverlayText(hero.display_name, 64),
        asset_key: key,
        games: counts.games,
        wins: counts.wins,
        losses: counts.losses,
        winrate: percentOrNull(hero.winrate),
      };
    });
}

function sanitizeHero(hero: NativeHero | null): NativeHero | null {
  if (!hero || !(hero.hero_id > 0) || hero.hero_id !== clampCount(hero.hero_id, U16) || !ASSET_KEY.test(hero.asset_key)) {
    return null;
  }
  return { hero_id: hero.hero_id, display_name: requiredOverlayText(hero.display_name, 64), asset_key: hero.asset_key };
}

function sanitizeRank(badge: NativeRankPresentation | null): NativeRankPresentation | null {
  if (!badge) return null;
  const tier = badge.medal_tier;
  if (tier >= 1 && tier <= 7 && Number.isInteger(tier)) {
    const stars = badge.stars;
    const fits =
      stars !== null && Number.isInteger(stars) && stars >= 1 && stars <= 5 && badge.leaderboard_rank === null &&
      badge.medal_asset_key === `rank_${tier}` && badge.stars_asset_key === `stars_${stars}`;
    return fits ? badge : null;
  }
  if (tier !== 8 || badge.stars !== null || badge.stars_asset_key !== null) return null;
  const place = badge.leaderboard_rank === null ? null : dotaIdOrNull(badge.leaderboard_rank);
  if (badge.leaderboard_rank !== null && place === null) return null;
  const key = place !== null && place <= 10 ? 'rank_8c' : place !== null && place <= 100 ? 'rank_8b' : 'rank_8';
  return badge.medal_asset_key === key ? badge : null;
}

function sanitizeSide(side: NativeEncounterSide | null): NativeEncounterSide | null {
  if (!side) return null;
  const games = clampCount(side.games, U32);
  const wins = clampCount(side.wins, U32);
  if (wins > games) return null;
  return { games, wins, win_rate: games > 0 ? (wins / games) * 100 : null };
}

function sanitizeEncounter(encounter: NativeEncounterSummary, isViewer: boolean): NativeEncounterSummary {
  const peers = encounter.peers;
  return {
    peers:
      isViewer || !peers ? null : { together: sanitizeSide(peers.together), against: sanitizeSide(peers.against) },
    summary: requiredOverlayText(encounter.summary, 64),
    with_summary: requiredOverlayText(encounter.with_summary, 32),
    against_summary: requiredOverlayText(encounter.against_summary, 32),
    personal_tag: overlayText(encounter.personal_tag, 32),
  };
}

// ----- rows -----

function sanitizeBadge(badge: NativeFriendBadge | null, rowDotaId: number): NativeFriendBadge | null {
  if (!badge) return null;
  const id = dotaIdOrNull(badge.relation_player_id);
  if (id === null || id === rowDotaId || (badge.relation_team !== 'radiant' && badge.relation_team !== 'dire')) return null;
  return {
    relation_player_id: id,
    relation_nickname: requiredOverlayText(badge.relation_nickname, 128),
    relation_team: badge.relation_team,
    extra_count: clampCount(badge.extra_count, 8),
  };
}

function sanitizeRow(row: NativePlayerRow, slot: number): NativePlayerRow {
  const dotaId = row.dota_id as number;
  const visibility = pick(row.stats_visibility, ['public', 'hidden', 'unavailable'], 'unavailable');
  const form = sanitizeForm(row.form);
  // A cut or mended address would name another picture: one the overlay refuses is left out.
  const avatar = typeof row.profile_avatar_url === 'string' ? row.profile_avatar_url : '';
  const avatarAccepted = avatar !== '' && overlayText(avatar, 2048) === avatar;
  return {
    stats_visibility: visibility,
    friend_badge: sanitizeBadge(row.friend_badge, dotaId),
    row_key: requiredOverlayText(row.row_key, 64),
    dota_id: dotaId,
    identity_verified: true,
    team_slot: slot,
    is_viewer: row.is_viewer === true,
    nickname: requiredOverlayText(row.nickname, 128),
    profile_avatar_url: avatarAccepted ? avatar : null,
    hero: sanitizeHero(row.hero),
    orlu_status: requiredOverlayText(row.orlu_status, 64),
    confirmed_complaints: clampCount(row.confirmed_complaints, U32),
    note: noteText(row.note, 2000),
    note_editing: row.note_editing === true,
    note_draft: noteText(row.note_draft, 2000),
    note_message: overlayText(row.note_message, 120),
    encounter: sanitizeEncounter(row.encounter, row.is_viewer === true),
    form: { ...form, partial: row.form.partial === true && form.state === 'ready' && visibility === 'hidden' },
    recent_heroes: sanitizeHeroes(row.recent_heroes, 20),
    pool_state: pick(row.pool_state, ['loading', 'ready', 'unavailable'], 'unavailable'),
    pool_message: overlayText(row.pool_message, 64),
    rank_state: pick(row.rank_state, ['loading', 'ready', 'unavailable'], 'unavailable'),
    rank: requiredOverlayText(row.rank, 64),
    rank_badge: sanitizeRank(row.rank_badge),
    hero_pool: sanitizeHeroes(row.hero_pool, 5),
    complaint_available: row.complaint_available === true,
  };
}

// Rows keep their team order; a row whose key, after its text rule, or Dota ID is invalid or
// repeated is dropped, and the slots are renumbered.
function sanitizeTeam(rows: readonly NativePlayerRow[], keys: Set<string>, ids: Set<number>): NativePlayerRow[] {
  const kept: NativePlayerRow[] = [];
  for (const row of rows) {
    if (kept.length === 5) break;
    const id = dotaIdOrNull(row.dota_id);
    if (id === null || ids.has(id) || row.identity_verified !== true) continue;
    const clean = sanitizeRow({ ...row, dota_id: id }, kept.length);
    if (keys.has(clean.row_key)) continue;
    keys.add(clean.row_key);
    ids.add(id);
    kept.push(clean);
  }
  return kept;
}

// ----- panels -----

function sanitizeTarget(target: NativeComplaintTarget): NativeComplaintTarget {
  return {
    row_key: requiredOverlayText(target.row_key, 64),
    nickname: requiredOverlayText(target.nickname, 128),
    confirmed_player_id: dotaIdOrNull(target.confirmed_player_id),
    verified_dota_id: dotaIdOrNull(target.verified_dota_id),
  };
}

function sanitizeComplaint(complaint: NativeComplaintState): NativeComplaintState {
  const options: NativeComplaintOption[] = (Array.isArray(complaint.options) ? complaint.options : [])
    .filter((option) => COMPLAINT_CATEGORY_VALUES.includes(option.value))
    .slice(0, 8)
    .map((option) => ({ value: option.value, label: requiredOverlayText(option.label, 64) }));
  const texts = {
    selected_category: overlayText(complaint.selected_category, 64),
    description: overlayText(complaint.description, 2000),
    evidence_url: overlayText(complaint.evidence_url, 2048),
    message: overlayText(complaint.message, 256),
  };
  const status = pick(complaint.status, ['closed', 'editing', 'submitting', 'success', 'error'], 'closed');
  if (status === 'closed') return { ...texts, status, match_id: null, target: null, options };
  const matchId = wideIdOrNull(complaint.match_id);
  const selected = options.some((option) => option.value === texts.selected_category);
  if (!complaint.target || matchId === null || !selected) return SNAPSHOT_CLOSED_COMPLAINT;
  return { status, match_id: matchId, target: sanitizeTarget(complaint.target), options, ...texts };
}

function sanitizeSearchResult(result: NativeRegistrySearchResult): NativeRegistrySearchResult {
  return {
    key: requiredOverlayText(result.key, 96),
    nickname: requiredOverlayText(result.nickname, 160),
    dota_id: dotaIdOrNull(result.dota_id),
    status: requiredOverlayText(result.status, 96),
    confirmed_complaints: clampCount(result.confirmed_complaints, U32),
    identity_label: pick(result.identity_label, SEARCH_IDENTITY_LABELS, CANDIDATE_IDENTITY_LABEL),
    details_state: pick(result.details_state, ['loading', 'ready', 'unavailable'], 'unavailable'),
    form: sanitizeForm(result.form),
    rank: requiredOverlayText(result.rank, 64),
    rank_badge: sanitizeRank(result.rank_badge),
    recent_heroes: sanitizeHeroes(result.recent_heroes, 20),
    hero_pool: sanitizeHeroes(result.hero_pool, 5),
    note: noteText(result.note, 2000),
    note_editing: result.note_editing === true,
    note_draft: noteText(result.note_draft, 2000),
    note_message: overlayText(result.note_message, 120),
  };
}

function sanitizeSearch(search: NativeRegistrySearchState): NativeRegistrySearchState {
  return {
    status: pick(search.status, ['closed', 'editing', 'loading', 'results', 'empty', 'error'], 'closed'),
    query: overlayText(search.query, 80),
    results: (Array.isArray(search.results) ? search.results : []).slice(0, 8).map(sanitizeSearchResult),
    message: overlayText(search.message, 256),
  };
}

function sanitizeSettings(settings: NativeSettingsState): NativeSettingsState {
  return {
    status: settings.status === 'open' ? 'open' : 'closed',
    orlu_id: overlayText(settings.orlu_id, 64),
    id_copied: settings.id_copied === true,
    hotkey: overlayText(settings.hotkey, 64),
    hotkey_capture: settings.hotkey_capture === true,
    hotkey_error: overlayText(settings.hotkey_error, 160),
    update_status: pick(settings.update_status, UPDATE_STATUSES, 'idle'),
    version: overlayText(settings.version, 32),
    update_message: overlayText(settings.update_message, 256),
    console_state: overlayText(settings.console_state, 64),
    console_message: overlayText(settings.console_message, 256),
    console_path: overlayText(settings.console_path, 1024),
    console_path_editing: settings.console_path_editing === true,
    console_path_error: overlayText(settings.console_path_error, 160),
    match_summary: overlayText(settings.match_summary, 128),
    gsi_summary: overlayText(settings.gsi_summary, 256),
  };
}

function sanitizeMyComplaint(item: NativeMyComplaintItem): NativeMyComplaintItem {
  return {
    incident_id: wideIdOrNull(item.incident_id) ?? 0,
    target: requiredOverlayText(item.target, 128),
    dota_id: dotaIdOrNull(item.dota_id),
    category: requiredOverlayText(item.category, 64),
    status: requiredOverlayText(item.status, 32),
    created_at: requiredOverlayText(item.created_at, 64),
    match_id: wideIdOrNull(item.match_id),
    description: overlayText(item.description, 240),
    has_media: item.has_media === true,
    moderation_comment: overlayText(item.moderation_comment, 240),
  };
}

function sanitizeMyComplaints(state: NativeMyComplaintsState): NativeMyComplaintsState {
  return {
    status: pick(state.status, ['closed', 'loading', 'loaded', 'empty', 'error'], 'closed'),
    items: (Array.isArray(state.items) ? state.items : []).slice(0, 50).map(sanitizeMyComplaint),
    message: overlayText(state.message, 256),
  };
}

function sanitizeFooter(footer: NativeFooterState): NativeFooterState {
  return {
    popover: pick(footer.popover, ['closed', 'changelog', 'feedback'], 'closed'),
    changelog_version: overlayText(footer.changelog_version, 32),
    changelog_items: (Array.isArray(footer.changelog_items) ? footer.changelog_items : [])
      .slice(0, 8)
      .map((item) => requiredOverlayText(item, 120)),
    feedback_text: overlayText(footer.feedback_text, 1600),
    feedback_status: pick(
      footer.feedback_status,
      ['idle', 'editing', 'submitting', 'success', 'validation_error', 'rate_limited', 'blocked', 'unavailable'],
      'idle',
    ),
    feedback_message: overlayText(footer.feedback_message, 160),
  };
}

// ----- the whole state -----

export function sanitizeOverlaySnapshot(state: NativeOverlaySnapshot): NativeOverlaySnapshot {
  const panels = {
    search: sanitizeSearch(state.search),
    settings: sanitizeSettings(state.settings),
    my_complaints: sanitizeMyComplaints(state.my_complaints),
    footer: sanitizeFooter(state.footer),
    ui: { visible: false, panel_open: false, scale: 1 },
  };
  const matchId = state.match_context ? wideIdOrNull(state.match_context.match_id) : null;
  if (state.match_context === null || matchId === null) {
    return {
      schema_version: state.schema_version,
      lifecycle: { state: 'no_match', detected_players: 0, identity_ready: 0 },
      match_context: null,
      radiant: [],
      dire: [],
      complaint: state.complaint.status === 'closed' ? sanitizeComplaint(state.complaint) : SNAPSHOT_CLOSED_COMPLAINT,
      ...panels,
    };
  }
  const keys = new Set<string>();
  const ids = new Set<number>();
  const radiant = sanitizeTeam(state.radiant, keys, ids);
  const dire = sanitizeTeam(state.dire, keys, ids);
  const rows = radiant.length + dire.length;
  // Dropped rows lower the identity count; ready needs all ten.
  const detected = Math.max(clampCount(state.lifecycle.detected_players, 10), rows);
  let lifecycle = { ...state.lifecycle, detected_players: detected, identity_ready: rows };
  if (rows === 10) lifecycle = { state: 'ready', detected_players: 10, identity_ready: 10 };
  else if (rows > 0 || lifecycle.state === 'ready' || lifecycle.state === 'waiting_identity') {
    lifecycle = { state: 'waiting_identity', detected_players: detected, identity_ready: rows };
  } else if (lifecycle.state === 'no_match') lifecycle = { state: 'match_detected', detected_players: 0, identity_ready: 0 };
  else lifecycle = { ...lifecycle, detected_players: 0 };
  let complaint = sanitizeComplaint(state.complaint);
  if (complaint.target !== null && (complaint.match_id !== matchId || !keys.has(complaint.target.row_key))) {
    complaint = SNAPSHOT_CLOSED_COMPLAINT;
  }
  return {
    schema_version: state.schema_version,
    lifecycle,
    match_context: { match_id: matchId, viewer_dota_id: dotaIdOrNull(state.match_context.viewer_dota_id), identity_ready: rows },
    radiant,
    dire,
    complaint,
    ...panels,
  };
}
