// The user's private notes per player: stored by the back end, copied here for display; the notes
// of the former local-storage key are handed to the back end once per start.
import type { MatchBackend, NotesMap } from './backend';
import { firstCharacters } from '../service/characters';
import { pageStorage, type KeyValueStorage } from '../service/installation-id';
import { DECIMAL_KEY, readStoredObject } from './stored-object';
import { NOTE_CHARACTERS } from '../shell/overlay-view-model.generated';

export const LEGACY_NOTES_STORAGE_KEY = 'dota-vorn.player-notes.v1';
export const MAX_NOTE_CODE_POINTS = NOTE_CHARACTERS;

export interface NoteEditor {
  dota_id: number | null;
  draft: string;
  message: string;
}

export const CLOSED_NOTE_EDITOR: NoteEditor = Object.freeze({ dota_id: null, draft: '', message: '' });

export function readLegacyNotes(storage: KeyValueStorage = pageStorage()): Record<string, string> {
  const parsed = readStoredObject(storage, LEGACY_NOTES_STORAGE_KEY) ?? {};
  const notes: Record<string, string> = {};
  for (const [key, value] of Object.entries(parsed)) {
    if (DECIMAL_KEY.test(key) && typeof value === 'string' && value.trim() !== '') notes[key] = value.trim();
  }
  return notes;
}

/** The stored form of a note: trimmed and cut to its first 500 code points. */
export function noteText(text: string): string {
  return firstCharacters(text.trim(), MAX_NOTE_CODE_POINTS);
}

const isDotaId = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value > 0;

export async function savePlayerNote(
  backend: Pick<MatchBackend, 'savePlayerNote' | 'deletePlayerNote'>,
  dotaId: unknown,
  text: string,
): Promise<void> {
  if (!isDotaId(dotaId)) throw 'invalid Dota ID';
  const stored = noteText(text);
  if (stored === '') await backend.deletePlayerNote(dotaId);
  else await backend.savePlayerNote(dotaId, stored);
}

export function applyNoteLocally(map: NotesMap, dotaId: unknown, text: string): NotesMap {
  if (!isDotaId(dotaId)) return map;
  const next: Record<string, string> = { ...map };
  const stored = noteText(text);
  if (stored === '') delete next[String(dotaId)];
  else next[String(dotaId)] = stored;
  return next;
}

export function settleNoteEditor(editor: NoteEditor, dotaId: number, message?: string): NoteEditor {
  if (editor.dota_id !== dotaId) return editor;
  return message !== undefined ? { ...editor, message } : CLOSED_NOTE_EDITOR;
}
