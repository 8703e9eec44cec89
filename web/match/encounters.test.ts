import { describe, expect, it } from 'vitest';
import type { KeyValueStorage } from '../service/installation-id';
import {
  dropViewerEncounter,
  encounterSummary,
  ENCOUNTERS_STORAGE_KEY,
  loadEncounters,
  MAX_ENCOUNTER_RECORDS,
  MAX_SEEN_MATCH_IDS,
  recordEncounters,
  relativeTimeText,
  saveEncounters,
  setPersonalTag,
  type EncounterMap,
} from './encounters';
import { applyNoteLocally, CLOSED_NOTE_EDITOR, readLegacyNotes, savePlayerNote, settleNoteEditor } from './notes';

const T0 = '2024-05-01T12:00:00.000Z';
const T1 = '2024-05-02T12:00:00.000Z';

function memoryStorage(items: Record<string, string> = {}): KeyValueStorage & { items: Record<string, string> } {
  return {
    items,
    getItem: (key) => items[key] ?? null,
    setItem: (key, value) => void (items[key] = value),
  };
}

const stored = (record: Record<string, unknown>) => ({
  total_encounters: 2,
  first_seen_at: T0,
  last_seen_at: T1,
  match_ids: [1, 2],
  ...record,
});

describe('loadEncounters', () => {
  it('keeps valid entries and drops bad ones one by one', () => {
    const storage = memoryStorage({
      [ENCOUNTERS_STORAGE_KEY]: JSON.stringify({
        '1': stored({}),
        '2': stored({ total_encounters: 0 }),
        '3': stored({ first_seen_at: 'soon' }),
        '4': stored({ match_ids: Array.from({ length: 21 }, (_, i) => i + 1) }),
        '5': stored({ personal_tag: 'friend' }),
        '6': stored({ personal_tag: 'avoid', previous_seen_at: 'bad', seen_match_ids: [9, 1, 2] }),
        x7: stored({}),
      }),
    });
    const map = loadEncounters(storage);
    expect(Object.keys(map)).toEqual(['1', '6']);
    expect(map['1']).toEqual({ ...stored({}), seen_match_ids: [1, 2], personal_tag: '' });
    expect(map['6']).toEqual({ ...stored({}), seen_match_ids: [9, 1, 2], personal_tag: 'avoid' });
  });

  // Any text the engine reads as a date is a date here: the ISO forms without a time, the engine's
  // own date texts; and the dates read so are the ones the summary counts from.
  const day = new Date(Date.UTC(2024, 4, 1, 12));
  it.each([
    ['a date without a time', '2024-05-01'],
    ['a year and a month', '2024-05'],
    ['the engine\'s date text', day.toString()],
    ['the engine\'s UTC text', day.toUTCString()],
    ['an ISO date-time', T0],
  ])('keeps a record whose dates are %s', (_case, date) => {
    const storage = memoryStorage({
      [ENCOUNTERS_STORAGE_KEY]: JSON.stringify({ '1': stored({ first_seen_at: date, last_seen_at: date, previous_seen_at: date }) }),
    });
    const record = loadEncounters(storage)['1'];
    expect(record).toMatchObject({ first_seen_at: date, last_seen_at: date, previous_seen_at: date });
    expect(encounterSummary(record!, Date.parse(date) + 3 * 86_400_000)).toBe('2× · 3д назад');
  });

  it.each(['[]', 'not json', 'null', '"text"'])('gives an empty map for %s', (text) => {
    expect(loadEncounters(memoryStorage({ [ENCOUNTERS_STORAGE_KEY]: text }))).toEqual({});
  });

  it('gives an empty map when the storage cannot be read', () => {
    expect(loadEncounters({ getItem: () => { throw new Error('blocked'); }, setItem: () => undefined })).toEqual({});
  });
});

describe('recordEncounters', () => {
  it('counts a match once per player, also when listed twice or recorded again', () => {
    const once = recordEncounters({}, 50, [7, 7, 8], T0);
    expect(once['7']).toEqual({ total_encounters: 1, first_seen_at: T0, last_seen_at: T0, match_ids: [50], seen_match_ids: [50], personal_tag: '' });
    expect(recordEncounters(once, 50, [7, 8], T1)).toBe(once);
    const twice = recordEncounters(once, 51, [7], T1);
    expect(twice['7']).toMatchObject({ total_encounters: 2, previous_seen_at: T0, last_seen_at: T1, match_ids: [50, 51] });
  });

  it('keeps the last 20 match IDs while the seen IDs keep growing up to their bound', () => {
    let map: EncounterMap = {};
    for (let match = 1; match <= MAX_SEEN_MATCH_IDS + 5; match += 1) map = recordEncounters(map, match, [7], T0);
    expect(map['7']!.match_ids).toEqual(Array.from({ length: 20 }, (_, i) => MAX_SEEN_MATCH_IDS + 5 - 19 + i));
    expect(map['7']!.seen_match_ids).toHaveLength(MAX_SEEN_MATCH_IDS);
    expect(map['7']!.total_encounters).toBe(MAX_SEEN_MATCH_IDS + 5);
  });

  it('drops the players seen longest ago past its bound', () => {
    let map: EncounterMap = {};
    for (let id = 1; id <= MAX_ENCOUNTER_RECORDS; id += 1) {
      map = recordEncounters(map, 1, [id], new Date(Date.UTC(2024, 0, 1) + id * 1000).toISOString());
    }
    map = recordEncounters(map, 2, [1], T1);
    map = recordEncounters(map, 3, [MAX_ENCOUNTER_RECORDS + 1], T1);
    expect(Object.keys(map)).toHaveLength(MAX_ENCOUNTER_RECORDS);
    expect(map['1']).toBeDefined();
    expect(map['2']).toBeUndefined();
  });

  it.each([0, -1, 1.5])('changes nothing for match ID %j', (matchId) => {
    const map = {};
    expect(recordEncounters(map, matchId, [7], T0)).toBe(map);
  });

  it('drops the viewer and tags only known players', () => {
    const map = recordEncounters({}, 50, [7, 8], T0);
    expect(Object.keys(dropViewerEncounter(map, 7))).toEqual(['8']);
    expect(dropViewerEncounter(map, 9)).toBe(map);
    expect(setPersonalTag(map, 9, 'avoid')).toBe(map);
    expect(setPersonalTag(map, 8, 'caution')['8']!.personal_tag).toBe('caution');
  });
});

describe('saveEncounters', () => {
  it('writes the whole map, and answers false when the storage refuses', () => {
    const storage = memoryStorage();
    expect(saveEncounters({ '7': recordEncounters({}, 1, [7], T0)['7']! }, storage)).toBe(true);
    expect(JSON.parse(storage.items[ENCOUNTERS_STORAGE_KEY]!)['7'].total_encounters).toBe(1);
    expect(saveEncounters({}, { getItem: () => null, setItem: () => { throw new Error('QuotaExceededError'); } })).toBe(false);
  });
});

describe('relativeTimeText', () => {
  const now = Date.parse(T1);
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each<[string | null, string]>([
    [null, ''],
    ['', ''],
    [ago(59_000), 'только что'],
    [ago(60_000), '1м назад'],
    [ago(61 * 60_000), '1ч назад'],
    [ago(24 * 3_600_000), '1д назад'],
    [ago(24 * 3_600_000 - 1), '23ч назад'],
    [ago(-5_000), 'только что'],
  ])('%j', (date, text) => {
    expect(relativeTimeText(date, now)).toBe(text);
  });

  it('summarises a first meeting and a repeated one', () => {
    const map = recordEncounters(recordEncounters({}, 1, [7], T0), 2, [7], T1);
    expect(encounterSummary(recordEncounters({}, 1, [7], T0)['7']!, now)).toBe('Впервые');
    expect(encounterSummary(map['7']!, now)).toBe('2× · 1д назад');
  });
});

describe('notes', () => {
  it('reads legacy notes with decimal keys and non-blank texts, trimmed', () => {
    const storage = memoryStorage({ 'dota-vorn.player-notes.v1': JSON.stringify({ '12': ' hi ', '12a': 'x', '13': '  ', '14': 5 }) });
    expect(readLegacyNotes(storage)).toEqual({ '12': 'hi' });
    expect(readLegacyNotes(memoryStorage({ 'dota-vorn.player-notes.v1': '[1]' }))).toEqual({});
  });

  it('saves the first 500 code points, deletes for a blank text, and refuses a bad ID before any call', async () => {
    const calls: unknown[] = [];
    const backend = {
      savePlayerNote: async (dotaId: number, text: string) => void calls.push(['save', dotaId, [...text].length]),
      deletePlayerNote: async (dotaId: number) => void calls.push(['delete', dotaId]),
    };
    await savePlayerNote(backend, 7, ` ${'😀'.repeat(501)} `);
    await savePlayerNote(backend, 7, '   ');
    await expect(savePlayerNote(backend, 0, 'x')).rejects.toBe('invalid Dota ID');
    expect(calls).toEqual([['save', 7, 500], ['delete', 7]]);
    expect(applyNoteLocally({ '7': 'a' }, 7, '  ')).toEqual({});
    expect(applyNoteLocally({}, 7, ' b ')).toEqual({ '7': 'b' });
  });

  it('settles only the editor of the same player', () => {
    const editor = { dota_id: 7, draft: 'x', message: '' };
    expect(settleNoteEditor(editor, 8)).toBe(editor);
    expect(settleNoteEditor(editor, 7, 'Не удалось')).toEqual({ ...editor, message: 'Не удалось' });
    expect(settleNoteEditor(editor, 7)).toEqual(CLOSED_NOTE_EDITOR);
  });
});
