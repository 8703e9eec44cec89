// The back-end commands and events the match screen uses, typed, over the shell adapter's invoke and
// listen. Answers are checked where the screen relies on their shape.
import { isJsonObject, isPositiveId } from '../service/record-checks';
import type { ShellBridge } from '../service/shell';
import type { ConsoleStatusSnapshot, CurrentMatchContext } from './console-status';

export interface GsiSnapshot {
  received_at_ms: number;
  payload: unknown;
}

export type NotesMap = Readonly<Record<string, string>>;

// A snapshot whose arrival time is not a count of milliseconds keeps NaN there: its sample has no
// date and reads as "unavailable", where no snapshot at all would send the pass to the service.
function asSnapshot(value: unknown): GsiSnapshot | null {
  if (!isJsonObject(value)) return null;
  const at = value['received_at_ms'];
  const time = typeof at === 'number' && Number.isSafeInteger(at) && at >= 0 ? at : Number.NaN;
  return { received_at_ms: time, payload: value['payload'] };
}

export function asMatchContext(value: unknown): CurrentMatchContext | null {
  if (!isJsonObject(value) || !isPositiveId(value['match_id'])) return null;
  const viewer = value['viewer_dota_id'];
  return {
    match_id: value['match_id'],
    viewer_dota_id: isPositiveId(viewer) ? viewer : null,
    source: typeof value['source'] === 'string' ? value['source'] : '',
  };
}

function asNotes(value: unknown): NotesMap {
  if (!isJsonObject(value)) throw 'invalid notes answer';
  const notes = Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === 'string');
  return Object.fromEntries(notes);
}

export interface MatchBackend {
  getLocalGsiSnapshot(): Promise<GsiSnapshot | null>;
  getCurrentMatchContext(): Promise<CurrentMatchContext | null>;
  loadPlayerNotes(legacyNotes: NotesMap): Promise<NotesMap>;
  savePlayerNote(dotaId: number, text: string): Promise<void>;
  deletePlayerNote(dotaId: number): Promise<void>;
  onMatchContext(handler: (context: CurrentMatchContext) => void): Promise<() => void>;
  onMatchReset(handler: () => void): Promise<() => void>;
  onConsoleStatus(handler: (status: ConsoleStatusSnapshot) => void): Promise<() => void>;
}

export function createMatchBackend(shell: ShellBridge): MatchBackend {
  return {
    getLocalGsiSnapshot: async () => asSnapshot(await shell.invoke('get_local_gsi_snapshot')),
    getCurrentMatchContext: async () => asMatchContext(await shell.invoke('get_current_match_context')),
    loadPlayerNotes: async (legacyNotes) => asNotes(await shell.invoke('load_player_notes', { legacyNotes })),
    savePlayerNote: async (dotaId, text) => {
      await shell.invoke('save_player_note', { dotaId, text });
    },
    deletePlayerNote: async (dotaId) => {
      await shell.invoke('delete_player_note', { dotaId });
    },
    onMatchContext: (handler) =>
      shell.listen('match-id-detected', (event) => {
        const context = asMatchContext(event.payload);
        if (context) handler(context);
      }),
    onMatchReset: (handler) => shell.listen('match-reset', () => handler()),
    onConsoleStatus: (handler) =>
      shell.listen('console-status', (event) => handler(event.payload)),
  };
}
