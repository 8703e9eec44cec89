// The one pass that makes a built view-model acceptable to the back end's validation, which
// refuses a state whole at its first broken rule (and the overlay then keeps drawing an old one).
// Rules, applied to every record:
// - texts: characters the overlay refuses (U+0000..U+001F, U+007F..U+009F) become a blank, a lone
//   surrogate becomes U+FFFD, and the text is cut to its UTF-8 byte limit without splitting a
//   character; a required text left empty becomes "—";
// - texts the user types (complaint description and link, search query, console-log path, feedback):
//   the page keeps and sends the whole text, so the overlay's copy is its end behind "…" where the
//   whole text exceeds the byte limit: what was typed last stays in sight and the cut is marked;
// - avatar addresses: one the overlay would refuse (too long, a control character) is left out,
//   never cut, since a cut address names another picture;
// - notes and drafts: at most NOTE_CHARACTERS (500) characters;
// - counts: whole numbers clamped to their unsigned range (8, 16 or 32 bits), lists cut to their caps;
// the texts' byte limits, the lists' caps and each field's kind come from the generated field list
// (config/overlay-view-model.json), so a new plain field is cleaned with no change here.
// - IDs: a Dota ID outside 1..2^32-1 names nobody: optional IDs become null, a row whose ID is
//   invalid or repeated is dropped (the counts of the lifecycle follow), a friend badge is dropped;
// - form figures: when wins + losses differ from games, games becomes wins + losses; recent results
//   keep only "W"/"L", at most 20 and no more than games; a win rate outside 0..100 is dropped;
//   classification goes with games 0; a hero entry with an invalid ID or asset key loses it;
// - encounter sides: the win rate is recomputed from wins and games, a side with wins above games
//   is dropped, the viewer's row has no peers;
// - rank badges that break the medal rule are dropped; a complaint that is not closed needs a
//   target, a valid selection and a match; enumerations outside their values fall back.
import { COMPLAINT_CATEGORIES } from './complaints';
import { firstCharacters } from '../service/characters';
import { SNAPSHOT_CLOSED_COMPLAINT } from './overlay-panels';
import type {
  NativeComplaintOption,
  NativeComplaintState,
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
import {
  LIMITS,
  NATIVE_FORM_CLASSIFICATION_VALUES,
  NOTE_CHARACTERS,
  type SpecialFields,
  VIEW_MODEL_FIELDS,
  type ViewModelRecords,
} from '../shell/overlay-view-model.generated';

const U16 = 0xffff;
const U32 = 0xffffffff;
const MISSING = '—';
const COMPLAINT_CATEGORY_VALUES = COMPLAINT_CATEGORIES.map((category) => category.value);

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

/** The longest end of a text within `limit` UTF-8 bytes, whole characters only. */
export function lastBytes(text: string, limit: number): string {
  const characters = [...text];
  let bytes = 0;
  let start = characters.length;
  while (start > 0) {
    bytes += utf8Length(characters[start - 1]!.codePointAt(0) as number);
    if (bytes > limit) break;
    start -= 1;
  }
  return characters.slice(start).join('');
}

function cleanText(value: unknown): string {
  const text = typeof value === 'string' ? value : '';
  return text.replace(LONE_SURROGATE, '\ufffd').replace(REFUSED_CHARACTER, ' ');
}

/** A text the overlay accepts: refused characters replaced, cut to `limit` bytes. */
export function overlayText(value: unknown, limit: number): string {
  return cutToBytes(cleanText(value), limit);
}

const SHORTENED_MARK = '…';
const SHORTENED_MARK_BYTES = 3;

/**
 * A text being typed, as the overlay shows it: whole when it fits `limit` bytes, otherwise "…"
 * and the longest end that fits with it.
 */
export function typedOverlayText(value: unknown, limit: number): string {
  const text = cleanText(value);
  if (cutToBytes(text, limit) === text) return text;
  return SHORTENED_MARK + lastBytes(text, limit - SHORTENED_MARK_BYTES);
}

/** As `overlayText`, never empty. */
export function requiredOverlayText(value: unknown, limit: number): string {
  const text = overlayText(value, limit);
  return text === '' ? MISSING : text;
}

function noteText(value: unknown, limit: number): string {
  return firstCharacters(overlayText(value, limit), NOTE_CHARACTERS);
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

const ASSET_KEY = new RegExp(`^[a-z0-9_]{1,${LIMITS.NativeHero.asset_key.max}}$`);

// ----- records by their field list -----

type FieldSchema = (typeof VIEW_MODEL_FIELDS)[keyof typeof VIEW_MODEL_FIELDS][number];
type RecordName = keyof ViewModelRecords;

/** One field cleaned by its kind alone (the fields of kind `special` are filled by hand). */
function cleanField(field: FieldSchema, value: unknown): unknown {
  switch (field.kind) {
    case 'text':
      return field.min > 0 ? requiredOverlayText(value, field.max) : overlayText(value, field.max);
    case 'note':
      return noteText(value, field.max);
    case 'optional_text':
      // A cut or mended text (an avatar's address) would name something else: it is left out.
      return typeof value === 'string' && value.length >= field.min && overlayText(value, field.max) === value ? value : null;
    case 'one_of':
      return pick(value, field.values, field.values[0]);
    case 'texts':
      return (Array.isArray(value) ? value : []).slice(0, field.entries).map((item) => requiredOverlayText(item, field.max));
    case 'bool':
      return value === true;
    case 'count':
      return Math.max(field.min, clampCount(value, field.max));
    case 'optional_count':
      // A place or a count out of its range would show something else: it is left out.
      return typeof value === 'number' && Number.isInteger(value) && value >= field.min && value <= field.max ? value : null;
    case 'dota_id':
      return dotaIdOrNull(value);
    case 'wide_id':
      return wideIdOrNull(value) ?? 0;
    case 'optional_wide_id':
      return wideIdOrNull(value);
    case 'enum':
      return pick(value, field.values, field.fallback);
    case 'optional_enum':
      return (field.values as readonly string[]).includes(value as string) ? value : null;
    case 'special':
      throw new Error(`overlay field ${field.name} needs a value of its own`);
  }
}

/** A record's field schema by its name. */
function fieldOf(record: RecordName, name: string): FieldSchema {
  const found = (VIEW_MODEL_FIELDS[record] as readonly FieldSchema[]).find((field) => field.name === name);
  if (!found) throw new Error(`overlay record ${record} has no field ${name}`);
  return found;
}

/**
 * A record with its fields in declared order: each field of `given` as given, every other field
 * cleaned by its kind. `given` must hold the record's special fields and may replace others.
 */
function sanitizeRecord<N extends RecordName>(
  name: N,
  value: ViewModelRecords[N],
  given: Pick<ViewModelRecords[N], SpecialFields[N] & keyof ViewModelRecords[N]> & Partial<ViewModelRecords[N]>,
): ViewModelRecords[N] {
  const source = value as unknown as Record<string, unknown>;
  const own = given as Record<string, unknown>;
  const record: Record<string, unknown> = {};
  for (const field of VIEW_MODEL_FIELDS[name] as readonly FieldSchema[]) {
    record[field.name] = Object.hasOwn(own, field.name) ? own[field.name] : cleanField(field, source[field.name]);
  }
  return record as unknown as ViewModelRecords[N];
}

// ----- statistics -----

function consistentCounts(wins: unknown, losses: unknown): { games: number; wins: number; losses: number } {
  const w = clampCount(wins, U32);
  const l = clampCount(losses, U32);
  if (w + l <= U32) return { games: w + l, wins: w, losses: l };
  return { games: U32, wins: w, losses: U32 - w };
}

function sanitizeForm(form: NativeFormSummary): NativeFormSummary {
  // Wins and losses decide: games becomes their sum when the service's figures disagree.
  const counts = consistentCounts(form.wins, form.losses);
  const results = (Array.isArray(form.recent_results) ? form.recent_results : [])
    .filter((result) => result === 'W' || result === 'L')
    .slice(0, Math.min(LIMITS.NativeFormSummary.recent_results.max, counts.games));
  const classified = counts.games > 0;
  const key = form.classification_key;
  return sanitizeRecord('NativeFormSummary', form, {
    partial: false,
    ...counts,
    winrate: percentOrNull(form.winrate),
    classification_key: classified && key && NATIVE_FORM_CLASSIFICATION_VALUES.includes(key) ? key : null,
    classification_label: classified ? overlayText(form.classification_label, LIMITS.NativeFormSummary.classification_label.max) : '',
    recent_results: results,
  });
}

function sanitizeHeroes(heroes: readonly NativePoolHero[], cap: number): NativePoolHero[] {
  return (Array.isArray(heroes) ? heroes : [])
    .filter((hero) => clampCount(hero.hero_id, U16) > 0 && hero.hero_id === clampCount(hero.hero_id, U16))
    .slice(0, cap)
    .map((hero) =>
      sanitizeRecord('NativePoolHero', hero, {
        asset_key: typeof hero.asset_key === 'string' && ASSET_KEY.test(hero.asset_key) ? hero.asset_key : null,
        ...consistentCounts(hero.wins, hero.losses),
        winrate: percentOrNull(hero.winrate),
      }),
    );
}

function sanitizeHero(hero: NativeHero | null): NativeHero | null {
  if (!hero || !(hero.hero_id > 0) || hero.hero_id !== clampCount(hero.hero_id, U16) || !ASSET_KEY.test(hero.asset_key)) {
    return null;
  }
  return sanitizeRecord('NativeHero', hero, {});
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
  const place = badge.leaderboard_rank === null ? null : (cleanField(fieldOf('NativeRankPresentation', 'leaderboard_rank'), badge.leaderboard_rank) as number | null);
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
  return sanitizeRecord('NativeEncounterSummary', encounter, {
    peers: isViewer || !peers ? null : { together: sanitizeSide(peers.together), against: sanitizeSide(peers.against) },
  });
}

// ----- rows -----

function sanitizeBadge(badge: NativeFriendBadge | null, rowDotaId: number): NativeFriendBadge | null {
  if (!badge) return null;
  const id = dotaIdOrNull(badge.relation_player_id);
  if (id === null || id === rowDotaId || (badge.relation_team !== 'radiant' && badge.relation_team !== 'dire')) return null;
  return sanitizeRecord('NativeFriendBadge', badge, { relation_player_id: id, relation_team: badge.relation_team });
}

function sanitizeRow(row: NativePlayerRow, slot: number): NativePlayerRow {
  const dotaId = row.dota_id as number;
  const clean = sanitizeRecord('NativePlayerRow', row, {
    friend_badge: sanitizeBadge(row.friend_badge, dotaId),
    dota_id: dotaId,
    identity_verified: true,
    team_slot: slot,
    hero: sanitizeHero(row.hero),
    encounter: sanitizeEncounter(row.encounter, row.is_viewer === true),
    form: sanitizeForm(row.form),
    recent_heroes: sanitizeHeroes(row.recent_heroes, LIMITS.NativePlayerRow.recent_heroes.max),
    rank_badge: sanitizeRank(row.rank_badge),
    hero_pool: sanitizeHeroes(row.hero_pool, LIMITS.NativePlayerRow.hero_pool.max),
  });
  const partial = row.form.partial === true && clean.form.state === 'ready' && clean.stats_visibility === 'hidden';
  return { ...clean, form: { ...clean.form, partial } };
}

// Rows keep their team order; a row whose key, after its text rule, or Dota ID is invalid or
// repeated is dropped, and the slots are renumbered.
function sanitizeTeam(rows: readonly NativePlayerRow[], keys: Set<string>, ids: Set<number>): NativePlayerRow[] {
  const kept: NativePlayerRow[] = [];
  for (const row of rows) {
    if (kept.length === LIMITS.NativeOverlayState.radiant.max) break;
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

function sanitizeComplaint(complaint: NativeComplaintState): NativeComplaintState {
  const options: NativeComplaintOption[] = (Array.isArray(complaint.options) ? complaint.options : [])
    .filter((option) => COMPLAINT_CATEGORY_VALUES.includes(option.value))
    .slice(0, LIMITS.NativeComplaintState.options.max)
    .map((option) => sanitizeRecord('NativeComplaintOption', option, { value: option.value }));
  const limits = LIMITS.NativeComplaintState;
  const clean = sanitizeRecord('NativeComplaintState', complaint, {
    target: null,
    options,
    description: typedOverlayText(complaint.description, limits.description.max),
    evidence_url: typedOverlayText(complaint.evidence_url, limits.evidence_url.max),
  });
  if (clean.status === 'closed') return { ...clean, match_id: null };
  const selected = options.some((option) => option.value === clean.selected_category);
  if (!complaint.target || clean.match_id === null || !selected) return SNAPSHOT_CLOSED_COMPLAINT;
  return { ...clean, target: sanitizeRecord('NativeComplaintTarget', complaint.target, {}) };
}

function sanitizeSearchResult(result: NativeRegistrySearchResult): NativeRegistrySearchResult {
  return sanitizeRecord('NativeRegistrySearchResult', result, {
    form: sanitizeForm(result.form),
    rank_badge: sanitizeRank(result.rank_badge),
    recent_heroes: sanitizeHeroes(result.recent_heroes, LIMITS.NativeRegistrySearchResult.recent_heroes.max),
    hero_pool: sanitizeHeroes(result.hero_pool, LIMITS.NativeRegistrySearchResult.hero_pool.max),
  });
}

function sanitizeSearch(search: NativeRegistrySearchState): NativeRegistrySearchState {
  const results = (Array.isArray(search.results) ? search.results : []).slice(0, LIMITS.NativeRegistrySearchState.results.max);
  return sanitizeRecord('NativeRegistrySearchState', search, {
    query: typedOverlayText(search.query, LIMITS.NativeRegistrySearchState.query.max),
    results: results.map(sanitizeSearchResult),
  });
}

function sanitizeSettings(settings: NativeSettingsState): NativeSettingsState {
  return sanitizeRecord('NativeSettingsState', settings, {
    console_path: typedOverlayText(settings.console_path, LIMITS.NativeSettingsState.console_path.max),
  });
}

function sanitizeMyComplaints(state: NativeMyComplaintsState): NativeMyComplaintsState {
  const items = (Array.isArray(state.items) ? state.items : []).slice(0, LIMITS.NativeMyComplaintsState.items.max);
  return sanitizeRecord('NativeMyComplaintsState', state, {
    items: items.map((item: NativeMyComplaintItem) => sanitizeRecord('NativeMyComplaintItem', item, {})),
  });
}

function sanitizeFooter(footer: NativeFooterState): NativeFooterState {
  return sanitizeRecord('NativeFooterState', footer, {
    feedback_text: typedOverlayText(footer.feedback_text, LIMITS.NativeFooterState.feedback_text.max),
  });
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
  const detected = Math.max(clampCount(state.lifecycle.detected_players, LIMITS.NativeOverlayLifecycle.detected_players.max), rows);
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
