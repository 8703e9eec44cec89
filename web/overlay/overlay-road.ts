// Connects the match screen to the native overlay: after every change of the screen's state or of
// the overlay's panels the view-model is rebuilt and handed to the publisher (identical results
// cost nothing), and the action handler hears "native-overlay-action" for as long as the road runs.
// The page's composition root starts it beside the match screen.
import type { MatchScreen } from '../match/match-screen';
import type { EditorCell } from '../match/note-editor-model';
import type { NoteEditor } from '../match/notes';
import type { Clock } from '../service/clock';
import type { KeyValueStorage } from '../service/installation-id';
import { storeOpeningHotkey } from '../settings/opening-hotkey';
import { subscriptionEnd, type ShellBridge } from '../service/shell';
import type { UpdateState } from '../settings/update-controller';
import type { Model } from '../service/model';
import type { NativeOverlayAction, OverlayActionName } from '../shell/backend-records';
import { OVERLAY_ACTION_NAMES } from '../shell/overlay-actions.generated';
import { OverlayActionHandler, type OverlayActionServices, type OverlayPanels } from './overlay-actions';
import { withUpdateState } from './overlay-panels';
import type { OverlaySnapshotPublisher } from './overlay-publisher';
import { buildOverlaySnapshot } from './overlay-snapshot';
import type { NativeOverlaySnapshot } from './overlay-state';

export interface UpdateSource extends Model<UpdateState> {
  primaryAction(): Promise<void>;
}

export interface OverlayRoadOptions {
  publisher: OverlaySnapshotPublisher;
  services: OverlayActionServices;
  updates: UpdateSource;
  installationId: () => string | null;
}

/** What the page hands the road: its publisher, update controller and installation ID, and the
 * parts the overlay's actions use. */
export interface OverlayRoadParts {
  publisher: OverlaySnapshotPublisher;
  updates: UpdateSource;
  installationId: () => string | null;
  shell: ShellBridge;
  api: OverlayActionServices['api'];
  clock: Clock;
  writeClipboard(text: string): Promise<void>;
  /** Where a hotkey the overlay set is kept (the web view's local storage when absent). */
  storage?: KeyValueStorage;
}

export function overlayRoadOptions(parts: OverlayRoadParts): OverlayRoadOptions {
  const { updates, storage } = parts;
  return {
    publisher: parts.publisher,
    updates,
    installationId: parts.installationId,
    services: {
      invoke: parts.shell.invoke,
      api: parts.api,
      clock: parts.clock,
      writeClipboard: (text) => parts.writeClipboard(text),
      updatePrimaryAction: () => void updates.primaryAction().catch(() => undefined),
      storeHotkey: (text) => storeOpeningHotkey(text, storage),
    },
  };
}

type Screen = Pick<
  MatchScreen,
  | 'getSnapshot'
  | 'view'
  | 'subscribe'
  | 'setNoteEditor'
  | 'setSearchResultDotaIds'
  | 'saveNote'
  | 'addReportedName'
  | 'raiseOwnComplaintsRefresh'
>;

/** The snapshot of the screen's current state and the overlay's panels, with the settings fields other sources fill. */
export function screenSnapshot(
  screen: Pick<Screen, 'getSnapshot' | 'view'>,
  panels: OverlayPanels,
  update: UpdateState,
  installationId: string,
  nowMs: number,
): NativeOverlaySnapshot {
  const state = screen.getSnapshot();
  const view = screen.view;
  const settings = { ...withUpdateState(panels.settings, update), orlu_id: installationId, gsi_summary: view.gsiSummary };
  return buildOverlaySnapshot({
    currentMatchId: state.currentMatchId,
    liveRosterMatchId: state.liveRosterMatchId,
    rosterPhase: state.rosterPhase,
    // The overlay's viewer is the display viewer: a viewer ID outside the roster marks no one.
    viewerDotaId: view.displayViewerId,
    participants: view.rows,
    livePlayers: state.livePlayers,
    friendships: state.friendships?.data ?? null,
    insights: state.insights.players,
    insightsLoading: state.insights.status === 'loading',
    encounters: state.encounters,
    notes: state.notes,
    noteEditor: state.noteEditor,
    showEncounterHistory: view.displayViewerId !== null,
    complaint: panels.complaint,
    search: panels.search,
    settings,
    myComplaints: panels.myComplaints,
    footer: panels.footer,
    nowMs,
  });
}

const ACTION_NAMES: ReadonlySet<string> = new Set(OVERLAY_ACTION_NAMES);

function isOverlayActionName(text: string | null): text is OverlayActionName {
  return text !== null && ACTION_NAMES.has(text);
}

// The event's payload as the handler reads it: a value that is not a text counts as null; a
// payload without one of the overlay's action names is dropped.
function overlayAction(value: unknown): NativeOverlayAction | null {
  if (typeof value !== 'object' || value === null) return null;
  const record = value as Record<string, unknown>;
  const text = (key: string) => (typeof record[key] === 'string' ? (record[key] as string) : null);
  const action = text('action');
  return isOverlayActionName(action)
    ? { action, row_key: text('row_key'), field: text('field'), value: text('value') }
    : null;
}

// The overlay's note editor is a field of the screen's state: the screen closes it when its player
// leaves the table and the search results.
function screenNoteEditor(screen: Screen): EditorCell {
  return {
    getSnapshot: () => screen.getSnapshot().noteEditor,
    subscribe: (listener: (editor: NoteEditor) => void) => {
      let last = screen.getSnapshot().noteEditor;
      return screen.subscribe((state) => {
        if (state.noteEditor === last) return;
        last = state.noteEditor;
        listener(last);
      });
    },
    set: (editor) => screen.setNoteEditor(editor),
  };
}

/** Starts publishing and listening; the returned function ends both. */
export function startOverlayRoad(screen: Screen, shell: ShellBridge, options: OverlayRoadOptions): () => void {
  const installationId = () => options.installationId() ?? '';
  const handler = new OverlayActionHandler(
    {
      currentMatchId: () => screen.getSnapshot().currentMatchId,
      participants: () => screen.view.rows,
      notes: () => screen.getSnapshot().notes,
      installationId,
      noteEditor: screenNoteEditor(screen),
      saveNote: (dotaId, text) => screen.saveNote(dotaId, text),
      addReportedName: (name) => screen.addReportedName(name),
      raiseOwnComplaintsRefresh: () => screen.raiseOwnComplaintsRefresh(),
    },
    options.services,
  );

  let matchId = screen.getSnapshot().currentMatchId;
  const publish = () => {
    const state = screen.getSnapshot();
    if (state.currentMatchId !== matchId) {
      matchId = state.currentMatchId;
      handler.matchChanged();
    }
    handler.keepComplaintValid();
    let snapshot: NativeOverlaySnapshot;
    try {
      snapshot = screenSnapshot(screen, handler.getSnapshot(), options.updates.getSnapshot(), installationId(), options.services.clock.now());
    } catch (failure) {
      // A record the builder cannot read must not break the match screen; the next change retries.
      console.warn(`[overlay] the overlay state could not be built: ${String(failure)}`);
      return;
    }
    void options.publisher.publish(snapshot);
  };
  // The search results' players keep their notes editable: the screen hears of them before the
  // new panels are published, so one state carries both.
  const shareSearchResults = (panels: OverlayPanels) =>
    screen.setSearchResultDotaIds(panels.search.results.flatMap((result) => (result.dota_id === null ? [] : [result.dota_id])));

  const stops: Array<() => void> = [
    handler.subscribe(shareSearchResults),
    screen.subscribe(publish),
    handler.subscribe(publish),
    options.updates.subscribe(publish),
    subscriptionEnd(
      shell.listen('native-overlay-action', (event) => {
        const action = overlayAction(event.payload);
        if (action) handler.handle(action);
      }),
    ),
  ];
  publish();
  return () => {
    handler.dispose();
    for (const stop of stops.splice(0)) stop();
  };
}
