// The user's history of encounters with other players, kept in the page's local storage. It is
// bounded: past MAX_ENCOUNTER_RECORDS players the ones seen longest ago are dropped, and each
// player keeps the last MAX_SEEN_MATCH_IDS match IDs that guard against counting a match twice.
import { parseDateText } from '../service/date-text';
import { isJsonObject, isPositiveId } from '../service/record-checks';
import { pageStorage, type KeyValueStorage } from '../service/installation-id';
import { DECIMAL_KEY, readStoredObject } from './stored-object';

export const ENCOUNTERS_STORAGE_KEY = 'dota-vorn.encounters.v1';
export const MAX_MATCH_IDS = 20;
export const MAX_SEEN_MATCH_IDS = 100;
export const MAX_ENCOUNTER_RECORDS = 1000;

export const PERSONAL_TAGS = ['', 'normal', 'caution', 'avoid'] as const;
export type PersonalTag = (typeof PERSONAL_TAGS)[number];

export interface EncounterRecord {
  total_encounters: number;
  first_seen_at: string;
  last_seen_at: string;
  previous_seen_at?: string;
  match_ids: number[];
  seen_match_ids: number[];
  personal_tag: PersonalTag;
}

export type EncounterMap = Readonly<Record<string, EncounterRecord>>;

// A stored date is any text that reads as a date: the service's grammar first, then the engine's
// own reading (dates without a time, the engine's date texts), so no earlier record is lost.
export function storedDateMs(value: unknown): number | null {
  if (typeof value !== 'string') return null;
  const parsed = parseDateText(value);
  if (parsed !== null) return parsed;
  const engine = Date.parse(value);
  return Number.isFinite(engine) ? engine : null;
}
const isStoredDate = (value: unknown): value is string => storedDateMs(value) !== null;

const isIdList = (value: unknown, max = Infinity): value is number[] =>
  Array.isArray(value) && value.length <= max && value.every(isPositiveId);
const isPersonalTag = (value: unknown): value is PersonalTag => PERSONAL_TAGS.some((tag) => tag === value);

function readRecord(value: unknown): EncounterRecord | null {
  if (!isJsonObject(value)) return null;
  const total = value['total_encounters'];
  const { first_seen_at: first, last_seen_at: last, match_ids: matchIds } = value;
  const seen = value['seen_match_ids'];
  const tag = value['personal_tag'];
  if (!(typeof total === 'number' && Number.isInteger(total) && total >= 1)) return null;
  if (!isStoredDate(first) || !isStoredDate(last) || !isIdList(matchIds, MAX_MATCH_IDS)) return null;
  if (seen !== undefined && !isIdList(seen)) return null;
  if (tag !== undefined && !isPersonalTag(tag)) return null;
  const record: EncounterRecord = {
    total_encounters: total,
    first_seen_at: first,
    last_seen_at: last,
    match_ids: [...matchIds],
    seen_match_ids: [...(seen ?? matchIds)],
    personal_tag: tag ?? '',
  };
  if (isStoredDate(value['previous_seen_at'])) record.previous_seen_at = value['previous_seen_at'];
  return record;
}

export function loadEncounters(storage: KeyValueStorage = pageStorage()): EncounterMap {
  const parsed = readStoredObject(storage, ENCOUNTERS_STORAGE_KEY);
  if (!parsed) return {};
  const map: Record<string, EncounterRecord> = {};
  for (const [key, value] of Object.entries(parsed)) {
    const record = DECIMAL_KEY.test(key) ? readRecord(value) : null;
    if (record) map[key] = record;
  }
  return map;
}

/** True when written; false when the storage refused (full, blocked). */
export function saveEncounters(map: EncounterMap, storage: KeyValueStorage = pageStorage()): boolean {
  try {
    storage.setItem(ENCOUNTERS_STORAGE_KEY, JSON.stringify(map));
    return true;
  } catch {
    return false;
  }
}

// Keeps the MAX_ENCOUNTER_RECORDS players seen most recently.
function bounded(map: Record<string, EncounterRecord>): Record<string, EncounterRecord> {
  const keys = Object.keys(map);
  if (keys.length <= MAX_ENCOUNTER_RECORDS) return map;
  const seenAt = (key: string) => storedDateMs(map[key]?.last_seen_at) ?? 0;
  const kept = keys.sort((a, b) => seenAt(b) - seenAt(a)).slice(0, MAX_ENCOUNTER_RECORDS);
  return Object.fromEntries(kept.map((key) => [key, map[key] as EncounterRecord]));
}

export function recordEncounters(
  map: EncounterMap,
  matchId: number,
  dotaIds: readonly number[],
  time: string = new Date().toISOString(),
): EncounterMap {
  if (!isPositiveId(matchId)) return map;
  let next: Record<string, EncounterRecord> | null = null;
  for (const id of new Set(dotaIds.filter(isPositiveId))) {
    const key = String(id);
    const record = map[key];
    const seen = record?.seen_match_ids ?? record?.match_ids ?? [];
    if (seen.includes(matchId)) continue;
    next ??= { ...map };
    next[key] = record
      ? {
          ...record,
          total_encounters: record.total_encounters + 1,
          previous_seen_at: record.last_seen_at,
          last_seen_at: time,
          match_ids: [...record.match_ids, matchId].slice(-MAX_MATCH_IDS),
          seen_match_ids: [...seen, matchId].slice(-MAX_SEEN_MATCH_IDS),
        }
      : {
          total_encounters: 1,
          first_seen_at: time,
          last_seen_at: time,
          match_ids: [matchId],
          seen_match_ids: [matchId],
          personal_tag: '',
        };
  }
  return next ? bounded(next) : map;
}

export function dropViewerEncounter(map: EncounterMap, viewerId: number | null): EncounterMap {
  if (viewerId === null || !Object.hasOwn(map, String(viewerId))) return map;
  const next = { ...map };
  delete next[String(viewerId)];
  return next;
}

export function setPersonalTag(map: EncounterMap, dotaId: number, tag: PersonalTag): EncounterMap {
  const record = map[String(dotaId)];
  if (!record || !isPersonalTag(tag)) return map;
  return { ...map, [String(dotaId)]: { ...record, personal_tag: tag } };
}

const TAG_LABELS: Readonly<Record<PersonalTag, string>> = {
  '': '',
  normal: 'норм',
  caution: 'осторожно',
  avoid: 'избегать',
};

/** The label of a tag; undefined for a value outside the set. */
export function personalTagLabel(tag: string): string | undefined {
  return isPersonalTag(tag) ? TAG_LABELS[tag] : undefined;
}

const MINUTE_MS = 60_000;
const HOUR_MS = 60 * MINUTE_MS;
const DAY_MS = 24 * HOUR_MS;

export function relativeTimeText(date: string | null | undefined, now: number = Date.now()): string {
  if (!date) return '';
  const at = storedDateMs(date);
  if (at === null) return '';
  const elapsed = Math.max(0, now - at);
  if (elapsed >= DAY_MS) return `${Math.floor(elapsed / DAY_MS)}д назад`;
  if (elapsed >= HOUR_MS) return `${Math.floor(elapsed / HOUR_MS)}ч назад`;
  if (elapsed >= MINUTE_MS) return `${Math.floor(elapsed / MINUTE_MS)}м назад`;
  return 'только что';
}

/** The row summary: "Впервые" for a first meeting, else the count, "×" and the time since the last. */
export function encounterSummary(record: EncounterRecord, now: number = Date.now()): string {
  if (record.total_encounters === 1) return 'Впервые';
  const since = relativeTimeText(record.previous_seen_at, now);
  return since === '' ? `${record.total_encounters}×` : `${record.total_encounters}× · ${since}`;
}
