// An overlay action handler over an in-memory host and scripted services: each service call waits
// for the test to settle it, so tests decide the order of answers. `panels` reads the handler's
// panels; setting it (before the first action) starts the handler from those panels.
import { buildParticipants, type ParticipantRow } from '../../match/match-identity';
import type { NoteEditor } from '../../match/notes';
import { Store } from '../../service/model';
import { CLOSED_NOTE_EDITOR } from '../../match/notes';
import type { IncidentCreateRequest } from '../../service/records';
import { deferred, type Deferred } from '../../service/testing/deferred';
import { createFakeShell, type FakeShell } from '../../service/testing/fake-shell';
import { ManualClock } from '../../service/testing/manual-clock';
import type { NativeOverlayAction, OverlayActionName } from '../../shell/backend-records';
import { defaultOverlaySettings } from '../overlay-panels';
import { OverlayActionHandler, type OverlayActionServices, type OverlayPanels } from '../overlay-actions';
import { MATCH_ID, players } from './builder-input';

export const INSTALLATION_ID = '0f0f0f0f-0000-4000-8000-000000000000';

export interface ActionHarness {
  handler: OverlayActionHandler;
  shell: FakeShell;
  clock: ManualClock;
  panels: OverlayPanels;
  noteEditor: NoteEditor;
  notes: Record<string, string>;
  participants: ParticipantRow[];
  matchId: number | null;
  /** Service calls in order, each with the deferred that answers it. */
  calls: Array<{ name: string; args: unknown[]; answer: Deferred<unknown>; signal?: AbortSignal | undefined }>;
  reported: string[];
  refreshes: number;
  stored: string[];
  clipboard: string[];
  updates: number;
  act(action: OverlayActionName, fields?: Partial<Omit<NativeOverlayAction, 'action'>>): void;
  /** The latest call of that service. */
  last(name: string): { args: unknown[]; answer: Deferred<unknown>; signal?: AbortSignal | undefined };
  settle(): Promise<void>;
}

export function actionHarness(): ActionHarness {
  const shell = createFakeShell();
  const clock = new ManualClock();
  const noteEditor = new Store<NoteEditor>(CLOSED_NOTE_EDITOR);
  const h = {
    shell,
    clock,
    notes: { '1001': 'stored' } as Record<string, string>,
    participants: buildParticipants(players(), null),
    matchId: MATCH_ID as number | null,
    calls: [],
    reported: [],
    refreshes: 0,
    stored: [],
    clipboard: [],
    updates: 0,
  } as unknown as ActionHarness;
  const call =
    (name: string) =>
    (...args: unknown[]): Promise<never> => {
      const answer = deferred<unknown>();
      const options = args.find((arg) => typeof arg === 'object' && arg !== null && 'signal' in arg) as { signal?: AbortSignal } | undefined;
      h.calls.push({ name, args, answer, signal: options?.signal });
      return answer.promise as Promise<never>;
    };
  const services: OverlayActionServices = {
    invoke: shell.invoke,
    api: {
      getPlayer: call('getPlayer'),
      searchPlayerProfiles: call('searchPlayerProfiles'),
      getPlayerInsights: call('getPlayerInsights'),
      createIncident: call('createIncident') as (request: IncidentCreateRequest) => Promise<never>,
      getOwnIncidents: call('getOwnIncidents'),
      createFeedback: call('createFeedback'),
    },
    clock,
    writeClipboard: async (text) => void h.clipboard.push(text),
    updatePrimaryAction: () => void (h.updates += 1),
    storeHotkey: (text) => void h.stored.push(text),
  };
  const host = {
    currentMatchId: () => h.matchId,
    participants: () => h.participants,
    notes: () => h.notes,
    installationId: () => INSTALLATION_ID,
    noteEditor,
    saveNote: (dotaId: number, text: string) => call('saveNote')(dotaId, text),
    addReportedName: (name: string) => void h.reported.push(name),
    raiseOwnComplaintsRefresh: () => void (h.refreshes += 1),
  };
  const startFrom = (panels: Partial<OverlayPanels>) => new OverlayActionHandler(host, services, panels);
  h.handler = startFrom({ settings: defaultOverlaySettings(INSTALLATION_ID) });
  Object.defineProperty(h, 'panels', {
    get: () => h.handler.getSnapshot(),
    set: (panels: OverlayPanels) => void (h.handler = startFrom(panels)),
  });
  Object.defineProperty(h, 'noteEditor', {
    get: () => noteEditor.getSnapshot(),
    set: (editor: NoteEditor) => noteEditor.set(editor),
  });
  h.act = (action, fields = {}) => h.handler.handle({ action, row_key: null, field: null, value: null, ...fields });
  h.last = (name) => {
    const found = h.calls.filter((entry) => entry.name === name).at(-1);
    if (!found) throw new Error(`no call of ${name}`);
    return found;
  };
  h.settle = () => clock.flush();
  return h;
}
