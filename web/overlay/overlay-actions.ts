// The page's side of the overlay's input: each "native-overlay-action" runs the steps the action
// table (ACTION_STEPS) lists for it, in order. The complaint, the footer's feedback and the note
// editor are feature models the main window uses too; the search, settings and own-complaints
// panels are kept here. Answers that come after their generation moved on are dropped.
import type { ParticipantRow } from '../match/match-identity';
import { complaintTargetOf } from '../match/match-identity';
import { NoteEditorModel, type EditorCell } from '../match/note-editor-model';
import { KeyedTimers, TIMER_DELAYS_MS } from '../match/scheduling';
import type { ApiClient } from '../service/api-client';
import { firstCharacters, withoutLastCharacter } from '../service/characters';
import type { Clock } from '../service/clock';
import { PRODUCT_LINK } from '../service/constants';
import { CONSOLE_PANEL_TEXTS } from '../settings/console-status-panel';
import { HOTKEY_SETTING_TEXTS } from '../settings/hotkey-setting';
import { Store, type Model } from '../service/model';
import { normalizeName } from '../service/names';
import { DEFAULT_OPENING_HOTKEY, HOTKEY_CAPTURE_PROMPT, normalizeOpeningHotkey } from '../settings/opening-hotkey';
import { isText } from '../service/record-checks';
import type { ConsoleStatusSnapshot, NativeOverlayAction, OverlayActionName } from '../shell/backend-records';
import type { InvokeCommand } from '../shell/bridge-map';
import { ComplaintModel } from './complaint-model';
import { FeedbackModel } from './feedback-model';
import {
  closedMyComplaints,
  closedSearch,
  defaultOverlaySettings,
  editSearchQuery,
  loadedMyComplaints,
  loadingMyComplaints,
  myComplaintsFailed,
  openSearch,
  searchFailed,
  startSearch,
} from './overlay-panels';
import type {
  NativeComplaintState,
  NativeFooterState,
  NativeMyComplaintsState,
  NativeRegistrySearchState,
  NativeSettingsState,
} from './overlay-state';
import {
  applySearchDetails,
  candidateSearchResults,
  exactSearchResults,
  isCurrentDetailsAnswer,
  isSearchableQuery,
  resetSearchDetails,
  startSearchDetails,
} from './registry-search';
import { RegistrySearchModel } from './registry-search-model';

export const MAX_CONSOLE_PATH = 1024;
export const COPY_TIMER = 'native-settings-copy';
const SEARCH_DETAILS_PREFIX = 'search:';

/** The panel states the overlay draws. */
export interface OverlayPanels {
  complaint: NativeComplaintState;
  search: NativeRegistrySearchState;
  settings: NativeSettingsState;
  myComplaints: NativeMyComplaintsState;
  footer: NativeFooterState;
}

/** The panels the handler keeps itself; the complaint and the footer are feature models. */
export type OwnPanels = Pick<OverlayPanels, 'search' | 'settings' | 'myComplaints'>;

export function initialOwnPanels(): OwnPanels {
  return { search: closedSearch, settings: defaultOverlaySettings(''), myComplaints: closedMyComplaints };
}

/** What the handler reads and writes of the match screen. */
export interface OverlayActionHost {
  currentMatchId(): number | null;
  participants(): readonly ParticipantRow[];
  notes(): Readonly<Record<string, string>>;
  installationId(): string;
  /** Where the overlay's note editor lives (the match screen closes it when its player is gone). */
  noteEditor: EditorCell;
  /** Saves (or, for an empty text, deletes) a note; the shown notes change once it succeeded. */
  saveNote(dotaId: number, text: string): Promise<void>;
  addReportedName(normalizedName: string): void;
  raiseOwnComplaintsRefresh(): void;
}

export interface OverlayActionServices {
  invoke: InvokeCommand;
  api: Pick<ApiClient, 'getPlayer' | 'searchPlayerProfiles' | 'getPlayerInsights' | 'createIncident' | 'getOwnIncidents' | 'createFeedback'>;
  clock: Clock;
  writeClipboard(text: string): Promise<void>;
  /** The update controller's primary action. */
  updatePrimaryAction(): void;
  storeHotkey(text: string): void;
}

function consoleFields(status: ConsoleStatusSnapshot): Pick<NativeSettingsState, 'console_state' | 'console_message' | 'match_summary'> {
  return {
    console_state: String(status.state ?? ''),
    console_message: isText(status.message) ? status.message : '',
    match_summary: typeof status.match_id === 'number' ? `Матч ${status.match_id}` : CONSOLE_PANEL_TEXTS.noMatch,
  };
}

type Step =
  | 'note'
  | 'feedbackToggle'
  | 'feedbackClose'
  | 'feedbackGiveWay'
  | 'feedbackEdit'
  | 'feedbackSubmit'
  | 'productLink'
  | 'updateAction'
  | 'ownComplaintsLoad'
  | 'ownComplaintsClose'
  | 'settingsOpen'
  | 'settingsClose'
  | 'copyId'
  | 'hotkeyChange'
  | 'hotkeyKey'
  | 'hotkeyReset'
  | 'consoleReread'
  | 'consolePathEdit'
  | 'consolePathType'
  | 'consolePathSave'
  | 'searchOpen'
  | 'panelsGiveWay'
  | 'searchClose'
  | 'searchDetailsBack'
  | 'searchResult'
  | 'searchType'
  | 'searchSubmit'
  | 'complaintOpen'
  | 'complaintCancel'
  | 'complaintEdit'
  | 'complaintSubmit';

/** Each action's steps, in the order they run: note, footer, own complaints, then the other panels. */
export const ACTION_STEPS: { readonly [A in OverlayActionName]: readonly Step[] } = {
  details_note_edit: ['note'],
  details_note_save: ['note'],
  details_note_delete: ['note'],
  details_note_cancel: ['note'],
  details_note_append: ['note'],
  details_note_backspace: ['note'],
  footer_changelog_toggle: ['feedbackToggle', 'ownComplaintsClose', 'panelsGiveWay'],
  footer_feedback_toggle: ['feedbackToggle', 'ownComplaintsClose', 'panelsGiveWay'],
  footer_close: ['feedbackClose'],
  footer_telegram: ['productLink'],
  footer_update: ['updateAction'],
  footer_feedback_append: ['feedbackEdit'],
  footer_feedback_backspace: ['feedbackEdit'],
  footer_feedback_submit: ['feedbackSubmit'],
  my_complaints_open: ['feedbackGiveWay', 'ownComplaintsLoad'],
  my_complaints_retry: ['ownComplaintsLoad'],
  my_complaints_close: ['ownComplaintsClose'],
  settings_open: ['feedbackGiveWay', 'ownComplaintsClose', 'settingsOpen'],
  settings_close: ['settingsClose'],
  settings_copy_id: ['copyId'],
  settings_hotkey_change: ['hotkeyChange'],
  settings_hotkey_key: ['hotkeyKey'],
  settings_hotkey_reset: ['hotkeyReset'],
  settings_update_check: ['updateAction'],
  settings_console_reread: ['consoleReread'],
  settings_console_path_edit: ['consolePathEdit'],
  settings_console_path_append: ['consolePathType'],
  settings_console_path_backspace: ['consolePathType'],
  settings_console_path_save: ['consolePathSave'],
  search_open: ['feedbackGiveWay', 'ownComplaintsClose', 'searchOpen'],
  search_close: ['searchClose'],
  search_details_back: ['searchDetailsBack'],
  search_result: ['searchResult'],
  search_append: ['searchType'],
  search_backspace: ['searchType'],
  search_submit: ['searchSubmit'],
  open: ['ownComplaintsClose', 'complaintOpen'],
  cancel: ['complaintCancel'],
  select_category: ['complaintEdit'],
  append: ['complaintEdit'],
  backspace: ['complaintEdit'],
  submit: ['complaintSubmit'],
};

export class OverlayActionHandler implements Model<OverlayPanels> {
  readonly complaint: ComplaintModel;
  readonly feedback: FeedbackModel;
  readonly noteEditor: NoteEditorModel;
  private readonly lookup: RegistrySearchModel;
  private readonly own: Store<OwnPanels>;
  private combined: { parts: unknown[]; panels: OverlayPanels } | null = null;
  private detailsGeneration = 0;
  private detailsRequest: AbortController | null = null;
  private settingsGeneration = 0;
  private savedHotkey = DEFAULT_OPENING_HOTKEY;
  private myComplaintsGeneration = 0;
  private alive = true;
  private readonly timers: KeyedTimers;

  private readonly steps: { readonly [S in Step]: (action: NativeOverlayAction) => void } = {
    note: (action) => this.onNoteAction(action),
    feedbackToggle: (action) => this.feedback.toggle(action.action === 'footer_changelog_toggle' ? 'changelog' : 'feedback'),
    feedbackClose: () => this.feedback.close(),
    feedbackGiveWay: () => this.feedback.giveWay(),
    feedbackEdit: (action) => this.feedback.edit(action),
    feedbackSubmit: () => void this.feedback.submit(),
    productLink: () => void this.services.invoke('open_product_link', { url: PRODUCT_LINK }).catch(() => undefined),
    updateAction: () => this.services.updatePrimaryAction(),
    ownComplaintsLoad: () => void this.loadOwnComplaints(),
    ownComplaintsClose: () => this.closeOwnComplaints(),
    settingsOpen: () => {
      this.lookup.close();
      this.set({ search: closedSearch });
      void this.openSettings();
    },
    settingsClose: () => {
      this.settingsGeneration += 1;
      this.timers.cancel(COPY_TIMER);
      this.set({ settings: this.closedSettings(true) });
    },
    copyId: () => void this.copyInstallationId(),
    hotkeyChange: () => this.toggleHotkeyCapture(),
    hotkeyKey: (action) => this.takeCapturedKey(action.value ?? ''),
    hotkeyReset: () => void this.resetHotkey(),
    consoleReread: () => void this.rereadConsole(),
    consolePathEdit: () => this.setSettings({ console_path_editing: true, console_path_error: '' }),
    consolePathType: (action) => this.editConsolePath(action),
    consolePathSave: () => void this.saveConsolePath(),
    searchOpen: () => this.set({ settings: this.closedSettings(false), search: openSearch(this.panels.search) }),
    panelsGiveWay: () => this.set({ settings: this.closedSettings(false), search: closedSearch }),
    searchClose: () => {
      this.lookup.close();
      this.dropDetails();
      this.set({ search: closedSearch });
    },
    searchDetailsBack: (action) => {
      this.dropDetails();
      if (action.value) this.set({ search: resetSearchDetails(this.panels.search, action.value) });
    },
    searchResult: (action) => void this.loadDetails(action.value ?? ''),
    searchType: (action) => {
      this.lookup.close();
      this.set({ search: editSearchQuery(this.panels.search, action) });
    },
    searchSubmit: () => void this.submitSearch(),
    complaintOpen: (action) => {
      this.settingsGeneration += 1;
      this.lookup.close();
      this.set({ settings: this.closedSettings(false), search: closedSearch });
      this.openComplaintFor(action.row_key);
    },
    complaintCancel: () => this.complaint.close(),
    complaintEdit: (action) => this.complaint.edit(action),
    complaintSubmit: () => void this.complaint.submit(),
  };

  /** `initial`: the panels it starts from (by default all closed). */
  constructor(
    private readonly host: OverlayActionHost,
    private readonly services: OverlayActionServices,
    initial: Partial<OverlayPanels> = {},
  ) {
    this.timers = new KeyedTimers(services.clock);
    const { complaint, footer, ...own } = initial;
    this.own = new Store<OwnPanels>({ ...initialOwnPanels(), ...own });
    this.complaint = new ComplaintModel({
      api: services.api,
      installationId: () => host.installationId(),
      currentMatchId: () => host.currentMatchId(),
      onSent: (target, matchId) => {
        // The reported names belong to one match: an answer that comes after a switch marks nobody.
        if (matchId === host.currentMatchId()) host.addReportedName(normalizeName(target.nickname));
        host.raiseOwnComplaintsRefresh();
      },
    }, complaint);
    this.feedback = new FeedbackModel(services.api, footer);
    this.noteEditor = new NoteEditorModel({ save: (dotaId, text) => host.saveNote(dotaId, text), cell: host.noteEditor });
    this.lookup = new RegistrySearchModel(services.api);
  }

  handle(action: NativeOverlayAction): void {
    for (const step of ACTION_STEPS[action.action]) this.steps[step](action);
  }

  // ----- the panels as one model -----

  /** Every panel the overlay draws; the same object while none changed. */
  getSnapshot(): OverlayPanels {
    const own = this.own.getSnapshot();
    const complaint = this.complaint.getSnapshot();
    const footer = this.feedback.getSnapshot();
    const parts = [own, complaint, footer];
    if (this.combined && this.combined.parts.every((part, index) => part === parts[index])) return this.combined.panels;
    const panels = { ...own, complaint, footer };
    this.combined = { parts, panels };
    return panels;
  }

  subscribe(listener: (panels: OverlayPanels) => void): () => void {
    const tell = () => listener(this.getSnapshot());
    const stops = [this.own.subscribe(tell), this.complaint.subscribe(tell), this.feedback.subscribe(tell)];
    return () => {
      for (const stop of stops) stop();
    };
  }

  /** The actions are no longer heard: a feedback send is cancelled and late answers change nothing. */
  dispose(): void {
    if (!this.alive) return;
    this.feedback.dispose();
    this.complaint.dispose();
    this.noteEditor.dispose();
    this.myComplaintsGeneration += 1;
    this.detailsGeneration += 1;
    this.detailsRequest?.abort();
    this.detailsRequest = null;
    this.timers.clear();
    this.alive = false;
    this.own.clearListeners();
  }

  /** A new current match (or none): the complaint form closes and its answer is dropped. */
  matchChanged(): void {
    this.complaint.close();
  }

  /** Closes a complaint whose match or target row is gone. */
  keepComplaintValid(): void {
    this.complaint.keepValid(
      this.host.currentMatchId(),
      this.host.participants().map((row) => row.row_key),
    );
  }

  // ----- state access -----

  private get panels(): OwnPanels {
    return this.own.getSnapshot();
  }

  private set(patch: Partial<OwnPanels>): void {
    if (this.alive) this.own.set({ ...this.own.getSnapshot(), ...patch });
  }

  private setSettings(change: Partial<NativeSettingsState>): void {
    this.set({ settings: { ...this.panels.settings, ...change } });
  }

  // ----- notes -----

  private resolveNotePlayer(rowKey: string | null): number | null {
    const key = rowKey ?? '';
    const participant = this.host.participants().find((row) => row.row_key === key);
    if (participant?.verified_dota_account_id != null) return participant.verified_dota_account_id;
    const resultKey = key.startsWith(SEARCH_DETAILS_PREFIX) ? key.slice(SEARCH_DETAILS_PREFIX.length) : key;
    const result = this.panels.search.results.find((entry) => entry.key === resultKey);
    if (result?.dota_id != null) return result.dota_id;
    return this.noteEditor.getSnapshot().dota_id;
  }

  private onNoteAction(action: NativeOverlayAction): void {
    const player = this.resolveNotePlayer(action.row_key);
    if (player === null) return;
    const editor = this.noteEditor;
    switch (action.action) {
      case 'details_note_edit':
        editor.edit(player, this.host.notes()[String(player)] ?? '');
        break;
      case 'details_note_append':
        editor.append(player, action.value ?? '');
        break;
      case 'details_note_backspace':
        editor.backspace(player);
        break;
      case 'details_note_cancel':
        editor.cancel();
        break;
      case 'details_note_save':
        void editor.save(player);
        break;
      case 'details_note_delete':
        void editor.remove(player);
        break;
    }
  }

  // ----- own complaints -----

  private closeOwnComplaints(): void {
    this.myComplaintsGeneration += 1;
    if (this.panels.myComplaints.status !== 'closed') this.set({ myComplaints: closedMyComplaints });
  }

  private async loadOwnComplaints(): Promise<void> {
    this.lookup.close();
    this.settingsGeneration += 1;
    this.set({ search: closedSearch, settings: this.closedSettings(false) });
    this.myComplaintsGeneration += 1;
    const generation = this.myComplaintsGeneration;
    this.set({ myComplaints: loadingMyComplaints });
    let next: NativeMyComplaintsState;
    try {
      next = loadedMyComplaints(await this.services.api.getOwnIncidents(this.host.installationId()));
    } catch (failure) {
      next = myComplaintsFailed(failure);
    }
    if (this.alive && generation === this.myComplaintsGeneration) this.set({ myComplaints: next });
  }

  // ----- settings -----

  /** Settings closed and a capture ended; `restore` gives the saved hotkey back. */
  private closedSettings(restore: boolean): NativeSettingsState {
    const settings = this.panels.settings;
    const hotkey = restore && settings.hotkey_capture ? this.savedHotkey : settings.hotkey;
    return { ...settings, status: 'closed', hotkey, hotkey_capture: false, id_copied: restore ? false : settings.id_copied };
  }

  private async openSettings(): Promise<void> {
    this.timers.cancel(COPY_TIMER);
    this.setSettings({ status: 'open', id_copied: false });
    this.settingsGeneration += 1;
    const generation = this.settingsGeneration;
    try {
      const [hotkey, config, status] = await Promise.all([
        this.services.invoke('get_opening_hotkey'),
        this.services.invoke('get_console_log_config'),
        this.services.invoke('get_console_status_snapshot'),
      ]);
      if (!isText(hotkey) || !isText(config?.path) || typeof status !== 'object' || status === null) return;
      if (!this.alive || generation !== this.settingsGeneration) return;
      this.savedHotkey = hotkey;
      this.setSettings({ hotkey, console_path: config.path, ...consoleFields(status) });
    } catch {
      // A failed load changes nothing.
    }
  }

  private async rereadConsole(): Promise<void> {
    const generation = this.settingsGeneration;
    try {
      const status = await this.services.invoke('reread_last_status');
      if (this.alive && generation === this.settingsGeneration && typeof status === 'object' && status !== null) {
        this.setSettings(consoleFields(status));
      }
    } catch {
      // A failed re-read changes nothing.
    }
  }

  private editConsolePath(action: NativeOverlayAction): void {
    const settings = this.panels.settings;
    if (!settings.console_path_editing) return;
    const path =
      action.action === 'settings_console_path_append'
        ? firstCharacters(settings.console_path + (action.value ?? ''), MAX_CONSOLE_PATH)
        : withoutLastCharacter(settings.console_path);
    this.setSettings({ console_path: path });
  }

  private async saveConsolePath(): Promise<void> {
    try {
      const config = await this.services.invoke('set_console_log_path', { path: this.panels.settings.console_path });
      if (!isText(config?.path)) throw 'invalid console-log config';
      this.setSettings({ console_path: config.path, console_path_editing: false, console_path_error: '' });
    } catch {
      this.setSettings({ console_path_error: CONSOLE_PANEL_TEXTS.saveFailed, console_path_editing: true });
    }
  }

  private async copyInstallationId(): Promise<void> {
    try {
      await this.services.writeClipboard(this.host.installationId());
    } catch {
      return;
    }
    this.setSettings({ id_copied: true });
    this.timers.schedule(COPY_TIMER, () => this.setSettings({ id_copied: false }), TIMER_DELAYS_MS[COPY_TIMER]);
  }

  // ----- hotkey capture -----

  private toggleHotkeyCapture(): void {
    const settings = this.panels.settings;
    if (settings.hotkey_capture) {
      this.setSettings({ hotkey: this.savedHotkey, hotkey_capture: false });
      return;
    }
    this.savedHotkey = settings.hotkey;
    this.setSettings({ hotkey: HOTKEY_CAPTURE_PROMPT, hotkey_capture: true, hotkey_error: '' });
  }

  private takeCapturedKey(value: string): void {
    const capturing = this.panels.settings.hotkey_capture;
    if (value === 'Escape') {
      this.setSettings({ hotkey: this.savedHotkey, hotkey_capture: false });
      return;
    }
    if (value.startsWith('pending:')) {
      if (capturing) this.setSettings({ hotkey: value.slice('pending:'.length).split('+').join(' + ') });
      return;
    }
    const hotkey = normalizeOpeningHotkey(value);
    if (hotkey === null) return;
    void this.applyHotkey(hotkey);
  }

  private async applyHotkey(hotkey: string): Promise<void> {
    try {
      const stored = await this.services.invoke('set_opening_hotkey', { hotkey });
      if (!isText(stored)) throw 'invalid hotkey answer';
      this.services.storeHotkey(stored);
      this.savedHotkey = stored;
      this.setSettings({ hotkey: stored, hotkey_capture: false, hotkey_error: '' });
    } catch {
      this.setSettings({ hotkey: this.savedHotkey, hotkey_capture: false, hotkey_error: HOTKEY_SETTING_TEXTS.assignFailed });
    }
  }

  private async resetHotkey(): Promise<void> {
    try {
      const stored = await this.services.invoke('set_opening_hotkey', { hotkey: DEFAULT_OPENING_HOTKEY });
      if (!isText(stored)) throw 'invalid hotkey answer';
      this.services.storeHotkey(stored);
      this.setSettings({ hotkey: stored, hotkey_error: '' });
    } catch {
      this.setSettings({ hotkey_error: 'Не удалось изменить клавишу' });
    }
  }

  // ----- search -----

  private dropDetails(): void {
    this.detailsGeneration += 1;
    this.detailsRequest?.abort();
    this.detailsRequest = null;
  }

  private async submitSearch(): Promise<void> {
    const search = this.panels.search;
    const query = search.query.trim();
    if (!isSearchableQuery(query) || search.status === 'loading' || search.status === 'closed') return;
    this.set({ search: startSearch(search) });
    const found = await this.lookup.search(query);
    if (found === null || !this.alive || this.panels.search.status !== 'loading') return;
    const next =
      found.kind === 'error'
        ? searchFailed(query, found.message)
        : {
            ...(found.kind === 'dota_id' ? exactSearchResults(found.player) : candidateSearchResults(found.matches)),
            query,
          };
    this.set({ search: next });
  }

  private async loadDetails(key: string): Promise<void> {
    const result = this.panels.search.results.find((entry) => entry.key === key);
    const dotaId = result?.dota_id ?? null;
    if (dotaId === null) return;
    this.dropDetails();
    const request = new AbortController();
    this.detailsRequest = request;
    const generation = this.detailsGeneration;
    this.set({ search: startSearchDetails(this.panels.search, key) });
    const current = () => this.alive && isCurrentDetailsAnswer(generation, this.detailsGeneration, this.panels.search, key);
    try {
      const answer = await this.services.api.getPlayerInsights([dotaId], null, { signal: request.signal });
      if (!request.signal.aborted && current()) {
        const insight = answer.players.find((player) => player.dota_id === dotaId) ?? null;
        this.set({ search: applySearchDetails(this.panels.search, key, insight, insight ? 'ready' : 'unavailable') });
      }
    } catch {
      if (!request.signal.aborted && current()) this.set({ search: applySearchDetails(this.panels.search, key, null, 'unavailable') });
    }
    if (this.detailsRequest === request) this.detailsRequest = null;
  }

  // ----- complaint -----

  private openComplaintFor(rowKey: string | null): void {
    const participant = this.host.participants().find((row) => row.row_key === rowKey);
    const matchId = this.host.currentMatchId();
    if (!participant || matchId === null) return;
    const target = complaintTargetOf(participant);
    this.complaint.open(matchId, {
      row_key: participant.row_key,
      nickname: target.nickname,
      confirmed_player_id: target.confirmedPlayerId,
      verified_dota_id: target.verifiedDotaId ?? null,
    });
  }
}
