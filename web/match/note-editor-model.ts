// One note editor, as either window shows it: whose note is open, the draft, and the message of a
// failed save. The overlay's save closes the editor once it succeeded and keeps it open with a
// message when it failed; the main window's card leaves editing at once (commit).
import { firstCharacters, withoutLastCharacter } from '../service/characters';
import { Store, type Model } from '../service/model';
import { CLOSED_NOTE_EDITOR, MAX_NOTE_CODE_POINTS, settleNoteEditor, type NoteEditor } from './notes';

export const NOTE_SAVE_FAILED_TEXT = 'Не удалось сохранить';
export const NOTE_DELETE_FAILED_TEXT = 'Не удалось удалить';

/** Where the editor's state lives: a store of its own, or a field of a larger model. */
export interface EditorCell extends Model<NoteEditor> {
  set(editor: NoteEditor): void;
}

export interface NoteEditorOptions {
  /** Saves (or, for an empty text, deletes) a note; the shown notes change once it succeeded. */
  save(dotaId: number, text: string): Promise<void>;
  cell?: EditorCell;
}

export class NoteEditorModel implements Model<NoteEditor> {
  private readonly cell: EditorCell;
  private alive = true;

  constructor(private readonly options: NoteEditorOptions) {
    this.cell = options.cell ?? new Store<NoteEditor>(CLOSED_NOTE_EDITOR);
  }

  getSnapshot(): NoteEditor {
    return this.cell.getSnapshot();
  }

  subscribe(listener: (editor: NoteEditor) => void): () => void {
    return this.cell.subscribe(listener);
  }

  /** Opens the editor on a player's note with that draft. */
  edit(dotaId: number, draft: string): void {
    this.cell.set({ dota_id: dotaId, draft, message: '' });
  }

  /** Replaces the draft (the main window's text box). */
  setDraft(draft: string): void {
    const editor = this.getSnapshot();
    if (draft !== editor.draft) this.cell.set({ ...editor, draft });
  }

  /** Typed characters for that player's open note, cut to the note's 500 characters. */
  append(dotaId: number, text: string): void {
    const editor = this.getSnapshot();
    if (editor.dota_id === dotaId) {
      this.cell.set({ ...editor, draft: firstCharacters(editor.draft + text, MAX_NOTE_CODE_POINTS), message: '' });
    }
  }

  backspace(dotaId: number): void {
    const editor = this.getSnapshot();
    if (editor.dota_id === dotaId) this.cell.set({ ...editor, draft: withoutLastCharacter(editor.draft), message: '' });
  }

  cancel(): void {
    this.cell.set(CLOSED_NOTE_EDITOR);
  }

  /**
   * Saves `text` as that player's note and leaves editing at once, the text kept as the draft for
   * the next edit; the answer is not awaited (the main window's card: its note shows once saved).
   */
  commit(dotaId: number, text: string): void {
    this.cell.set({ dota_id: null, draft: text, message: '' });
    this.options.save(dotaId, text).catch(() => undefined);
  }

  /** Saves the draft as that player's note; the draft belongs to the editor's player only. */
  save(dotaId: number): Promise<void> {
    const editor = this.getSnapshot();
    if (editor.dota_id !== dotaId) return Promise.resolve();
    return this.store(dotaId, editor.draft, NOTE_SAVE_FAILED_TEXT);
  }

  remove(dotaId: number): Promise<void> {
    return this.store(dotaId, '', NOTE_DELETE_FAILED_TEXT);
  }

  dispose(): void {
    this.alive = false;
  }

  private async store(dotaId: number, text: string, failureText: string): Promise<void> {
    let message: string | undefined;
    try {
      await this.options.save(dotaId, text);
    } catch {
      message = failureText;
    }
    if (this.alive) this.cell.set(settleNoteEditor(this.getSnapshot(), dotaId, message));
  }
}
