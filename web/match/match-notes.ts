// The user's own records about players: notes (stored by the back end) with the overlay's note
// editor, and the encounter history with personal tags (kept in local storage).
import type { KeyValueStorage } from '../service/installation-id';
import {
  dropViewerEncounter,
  loadEncounters,
  recordEncounters,
  saveEncounters,
  setPersonalTag,
  type EncounterMap,
  type PersonalTag,
} from './encounters';
import type { MatchScreenState } from './match-state';
import { applyNoteLocally, CLOSED_NOTE_EDITOR, readLegacyNotes, savePlayerNote, type NoteEditor } from './notes';
import type { Reaction } from './reactive-store';
import type { ScreenContext } from './screen-context';

export const ENCOUNTER_SAVE_FAILED_TEXT = 'Не удалось сохранить историю встреч';

export class MatchNotes {
  constructor(
    private readonly context: ScreenContext,
    private readonly storage: KeyValueStorage | null,
    private readonly warn: (line: string) => void,
  ) {}

  private get state(): MatchScreenState {
    return this.context.state();
  }

  private update(patch: Partial<MatchScreenState>): void {
    this.context.store.update(patch);
  }

  /** Loads the history and the notes (the legacy ones at once, then the back end's). */
  start(): void {
    const legacy = this.storage ? readLegacyNotes(this.storage) : {};
    this.update({ encounters: this.storage ? loadEncounters(this.storage) : {}, notes: legacy });
    this.context.backend.loadPlayerNotes(legacy).then(
      (notes) => {
        if (this.context.alive()) this.update({ notes });
      },
      () => undefined,
    );
  }

  tagPlayer(dotaId: number, tag: PersonalTag): void {
    this.storeEncounters(setPersonalTag(this.state.encounters, dotaId, tag), true);
  }

  /** Saves a note through the back end; the shown notes change only after it succeeded. */
  async saveNote(dotaId: number, text: string): Promise<void> {
    await savePlayerNote(this.context.backend, dotaId, text);
    if (this.context.alive()) this.update({ notes: applyNoteLocally(this.state.notes, dotaId, text) });
  }

  setNoteEditor(editor: NoteEditor): void {
    this.update({ noteEditor: editor });
  }

  setSearchResultDotaIds(ids: readonly number[]): void {
    if (ids.join(',') !== this.state.searchResultDotaIds.join(',')) this.update({ searchResultDotaIds: [...ids] });
  }

  private storeEncounters(map: EncounterMap, always = false): void {
    if (map === this.state.encounters && !always) return;
    const saved = this.storage ? saveEncounters(map, this.storage) : false;
    if (!saved) this.warn('[encounters] the encounter history could not be written to local storage');
    this.update({ encounters: map, encounterStorageError: saved ? null : ENCOUNTER_SAVE_FAILED_TEXT });
  }

  private dropViewerRecord(): void {
    this.storeEncounters(dropViewerEncounter(this.state.encounters, this.context.view().viewerId));
  }

  private recordMatchEncounters(): void {
    const { currentMatchId, livePlayers } = this.state;
    const view = this.context.view();
    const viewer = view.displayViewerId;
    if (currentMatchId === null || !livePlayers || livePlayers.length !== 10 || viewer === null) return;
    const ids = view.rosterIds.filter((id) => id !== viewer);
    if (ids.length !== 9) return;
    const time = new Date(this.context.clock.now()).toISOString();
    this.storeEncounters(recordEncounters(this.state.encounters, currentMatchId, ids, time));
  }

  // An editor whose player is neither in the table nor among the overlay's search results closes.
  private closeOrphanNoteEditor(): void {
    const id = this.state.noteEditor.dota_id;
    if (id === null) return;
    const shown =
      this.context.view().rows.some((row) => row.verified_dota_account_id === id) ||
      this.state.searchResultDotaIds.includes(id);
    if (!shown) this.update({ noteEditor: CLOSED_NOTE_EDITOR });
  }

  readonly viewerRecordReaction: Reaction = {
    name: 'viewer record',
    key: () => String(this.context.view().viewerId),
    run: () => this.dropViewerRecord(),
  };

  readonly encountersReaction: Reaction = {
    name: 'encounters',
    key: () => `${this.state.currentMatchId}|${this.context.store.idOf(this.state.livePlayers)}|${this.context.view().displayViewerId}`,
    run: () => this.recordMatchEncounters(),
  };

  readonly noteEditorReaction: Reaction = {
    name: 'note editor',
    key: () => {
      const { currentMatchId, noteEditor, searchResultDotaIds } = this.state;
      return `${currentMatchId}|${this.context.store.idOf(this.context.view().rows)}|${noteEditor.dota_id}|${searchResultDotaIds.join(',')}`;
    },
    run: () => this.closeOrphanNoteEditor(),
  };
}
