// The page's side of the overlay's input: four listeners of "native-overlay-action" (note, footer,
// own complaints, main, in that order) apply each action to the panel states and the note editor,
// start the requests it asks for and drop answers that come after their generation moved on.
import type { ParticipantRow } from '../match/match-identity';
import { complaintTargetOf } from '../match/match-identity';
import { CLOSED_NOTE_EDITOR, MAX_NOTE_CODE_POINTS, settleNoteEditor, type NoteEditor } from '../match/notes';
import { KeyedTimers, TIMER_DELAYS_MS } from '../match/scheduling';
import type { ApiClient } from '../service/api-client';
import type { Clock } from '../service/clock';
import { PRODUCT_LINK } from '../service/constants';
import { CONSOLE_PANEL_TEXTS } from '../service/console-status-panel';
import { searchErrorText } from '../service/errors';
import { HOTKEY_SETTING_TEXTS } from '../service/hotkey-setting';
import { normalizeName } from '../service/names';
import { DEFAULT_OPENING_HOTKEY, HOTKEY_CAPTURE_PROMPT, normalizeOpeningHotkey } from '../service/opening-hotkey';
import { isText } from '../service/record-checks';
import type { ConsoleStatusSnapshot, NativeOverlayAction } from '../shell/backend-records';
import type { InvokeCommand } from '../shell/bridge-map';
import { buildIncidentRequest, complaintErrorText, COMPLAINT_SENT_TEXT, validateComplaint } from './complaints';
import { firstCharacters, withoutLastCharacter } from '../service/characters';
import {
  closedComplaint,
  closedMyComplaints,
  closedSearch,
  complaintStillValid,
  editComplaint,
  editFeedback,
  editSearchQuery,
  feedbackFailed,
  feedbackSent,
  finishComplaintSubmit,
  isCurrentComplaintAnswer,
  loadedMyComplaints,
  loadingMyComplaints,
  myComplaintsFailed,
  openComplaint,
  openSearch,
  searchFailed,
  startComplaintSubmit,
  startFeedback,
  startSearch,
  type ComplaintRequestNote,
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
  classifySearchQuery,
  exactSearchResults,
  isCurrentDetailsAnswer,
  isSearchableQuery,
  resetSearchDetails,
  startSearchDetails,
} from './registry-search';

export const MAX_CONSOLE_PATH = 1024;
export const COPY_TIMER = 'native-settings-copy';
const SEARCH_DETAILS_PREFIX = 'search:';

/** The panel states the overlay draws; the match screen holds them for the life of the page. */
export interface OverlayPanels {
  complaint: NativeComplaintState;
  search: NativeRegistrySearchState;
  settings: NativeSettingsState;
  myComplaints: NativeMyComplaintsState;
  footer: NativeFooterState;
}

/** What the handler reads and writes of the match screen. */
export interface OverlayActionHost {
  currentMatchId(): number | null;
  participants(): readonly ParticipantRow[];
  notes(): Readonly<Record<string, string>>;
  noteEditor(): NoteEditor;
  installationId(): string;
  panels(): OverlayPanels;
  setPanels(patch: Partial<OverlayPanels>): void;
  setNoteEditor(editor: NoteEditor): void;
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

export class OverlayActionHandler {
  private searchGeneration = 0;
  private detailsGeneration = 0;
  private detailsRequest: AbortController | null = null;
  private settingsGeneration = 0;
  private savedHotkey = DEFAULT_OPENING_HOTKEY;
  private myComplaintsGeneration = 0;
  private feedbackGeneration = 0;
  private feedbackSending = false;
  private feedbackRequest: AbortController | null = null;
  private complaintGeneration = 0;
  private complaintSubmitting = false;
  private alive = true;
  private readonly timers: KeyedTimers;

  /** The four listeners, in the order they hear every action. */
  readonly listeners: readonly ((action: NativeOverlayAction) => void)[] = [
    (action) => this.onNoteAction(action),
    (action) => this.onFooterAction(action),
    (action) => this.onOwnComplaintsAction(action),
    (action) => this.onMainAction(action),
  ];

  constructor(
    private readonly host: OverlayActionHost,
    private readonly services: OverlayActionServices,
  ) {
    this.timers = new KeyedTimers(services.clock);
  }

  handle(action: NativeOverlayAction): void {
    for (const listener of this.listeners) listener(action);
  }

  /** The listeners are gone: a feedback send is cancelled and late answers change nothing. */
  dispose(): void {
    if (!this.alive) return;
    this.cancelFeedbackSend();
    this.myComplaintsGeneration += 1;
    this.detailsGeneration += 1;
    this.detailsRequest?.abort();
    this.detailsRequest = null;
    this.timers.clear();
    this.alive = false;
  }

  /** A new current match (or none): the complaint form closes and its answer is dropped. */
  matchChanged(): void {
    this.complaintGeneration += 1;
    this.complaintSubmitting = false;
    if (this.panels.complaint.status !== 'closed') this.set({ complaint: closedComplaint });
  }

  /** Closes a complaint whose match or target row is gone. */
  keepComplaintValid(): void {
    const rowKeys = this.host.participants().map((row) => row.row_key);
    if (!complaintStillValid(this.panels.complaint, this.host.currentMatchId(), rowKeys)) this.set({ complaint: closedComplaint });
  }

  // ----- state access -----

  private get panels(): OverlayPanels {
    return this.host.panels();
  }

  private set(patch: Partial<OverlayPanels>): void {
    if (this.alive) this.host.setPanels(patch);
  }

  private setSettings(change: Partial<NativeSettingsState>): void {
    this.set({ settings: { ...this.panels.settings, ...change } });
  }

  private setFooter(change: Partial<NativeFooterState>): void {
    this.set({ footer: { ...this.panels.footer, ...change } });
  }

  // ----- note listener -----

  private resolveNotePlayer(rowKey: string | null): number | null {
    const key = rowKey ?? '';
    const participant = this.host.participants().find((row) => row.row_key === key);
    if (participant?.verified_dota_account_id != null) return participant.verified_dota_account_id;
    const resultKey = key.startsWith(SEARCH_DETAILS_PREFIX) ? key.slice(SEARCH_DETAILS_PREFIX.length) : key;
    const result = this.panels.search.results.find((entry) => entry.key === resultKey);
    if (result?.dota_id != null) return result.dota_id;
    return this.host.noteEditor().dota_id;
  }

  private onNoteAction(action: NativeOverlayAction): void {
    if (!action.action.startsWith('details_note_')) return;
    const player = this.resolveNotePlayer(action.row_key);
    if (player === null) return;
    const editor = this.host.noteEditor();
    switch (action.action) {
      case 'details_note_edit':
        this.host.setNoteEditor({ dota_id: player, draft: this.host.notes()[String(player)] ?? '', message: '' });
        break;
      case 'details_note_append':
        if (editor.dota_id === player) {
          this.host.setNoteEditor({ ...editor, draft: firstCharacters(editor.draft + (action.value ?? ''), MAX_NOTE_CODE_POINTS), message: '' });
        }
        break;
      case 'details_note_backspace':
        if (editor.dota_id === player) this.host.setNoteEditor({ ...editor, draft: withoutLastCharacter(editor.draft), message: '' });
        break;
      case 'details_note_cancel':
        this.host.setNoteEditor(CLOSED_NOTE_EDITOR);
        break;
      case 'details_note_save':
        // The draft belongs to the editor's player; it is never saved as another player's note.
        if (editor.dota_id === player) void this.storeNote(player, editor.draft, 'Не удалось сохранить');
        break;
      case 'details_note_delete':
        void this.storeNote(player, '', 'Не удалось удалить');
        break;
    }
  }

  private async storeNote(player: number, text: string, failureText: string): Promise<void> {
    let message: string | undefined;
    try {
      await this.host.saveNote(player, text);
    } catch {
      message = failureText;
    }
    if (this.alive) this.host.setNoteEditor(settleNoteEditor(this.host.noteEditor(), player, message));
  }

  // ----- footer listener -----

  private cancelFeedbackSend(): void {
    this.feedbackGeneration += 1;
    this.feedbackSending = false;
    this.feedbackRequest?.abort();
    this.feedbackRequest = null;
  }

  private onFooterAction(action: NativeOverlayAction): void {
    const footer = this.panels.footer;
    switch (action.action) {
      case 'footer_changelog_toggle':
      case 'footer_feedback_toggle': {
        this.cancelFeedbackSend();
        const popover = action.action === 'footer_changelog_toggle' ? 'changelog' : 'feedback';
        this.setFooter({
          popover: footer.popover === popover ? 'closed' : popover,
          feedback_status: popover === 'feedback' ? 'editing' : 'idle',
          feedback_message: '',
        });
        break;
      }
      case 'footer_close':
        this.cancelFeedbackSend();
        this.setFooter({ popover: 'closed', feedback_status: 'idle', feedback_message: '' });
        break;
      case 'my_complaints_open':
      case 'settings_open':
      case 'search_open':
        this.cancelFeedbackSend();
        this.setFooter({ popover: 'closed', feedback_status: 'idle' });
        break;
      case 'footer_telegram':
        this.services.invoke('open_product_link', { url: PRODUCT_LINK }).catch(() => undefined);
        break;
      case 'footer_update':
        this.services.updatePrimaryAction();
        break;
      case 'footer_feedback_append':
      case 'footer_feedback_backspace': {
        const next = editFeedback(footer, action);
        if (next !== footer) this.set({ footer: next });
        break;
      }
      case 'footer_feedback_submit':
        void this.sendFeedback();
        break;
    }
  }

  private isCurrentFeedbackAnswer(generation: number): boolean {
    const footer = this.panels.footer;
    return this.alive && generation === this.feedbackGeneration && footer.popover === 'feedback' && footer.feedback_status === 'submitting';
  }

  private async sendFeedback(): Promise<void> {
    if (this.feedbackSending) return;
    const started = startFeedback(this.panels.footer);
    if (started !== this.panels.footer) this.set({ footer: started });
    if (started.feedback_status !== 'submitting') return;
    this.feedbackSending = true;
    this.feedbackGeneration += 1;
    const generation = this.feedbackGeneration;
    const request = new AbortController();
    this.feedbackRequest = request;
    try {
      await this.services.api.createFeedback(started.feedback_text, { signal: request.signal });
      if (this.isCurrentFeedbackAnswer(generation)) this.set({ footer: feedbackSent(this.panels.footer) });
    } catch (failure) {
      if (this.isCurrentFeedbackAnswer(generation)) this.set({ footer: feedbackFailed(this.panels.footer, failure) });
    }
    if (generation === this.feedbackGeneration) {
      this.feedbackSending = false;
      this.feedbackRequest = null;
    }
  }

  // ----- own-complaints listener -----

  private onOwnComplaintsAction(action: NativeOverlayAction): void {
    switch (action.action) {
      case 'my_complaints_open':
      case 'my_complaints_retry':
        void this.loadOwnComplaints();
        break;
      case 'my_complaints_close':
      case 'settings_open':
      case 'search_open':
      case 'open':
      case 'footer_changelog_toggle':
      case 'footer_feedback_toggle':
        this.myComplaintsGeneration += 1;
        if (this.panels.myComplaints.status !== 'closed') this.set({ myComplaints: closedMyComplaints });
        break;
    }
  }

  private async loadOwnComplaints(): Promise<void> {
    this.searchGeneration += 1;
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

  // ----- main listener -----

  private onMainAction(action: NativeOverlayAction): void {
    switch (action.action) {
      case 'settings_open':
        this.searchGeneration += 1;
        this.set({ search: closedSearch });
        void this.openSettings();
        break;
      case 'settings_close':
        this.settingsGeneration += 1;
        this.timers.cancel(COPY_TIMER);
        this.set({ settings: this.closedSettings(true) });
        break;
      case 'settings_copy_id':
        void this.copyInstallationId();
        break;
      case 'settings_hotkey_change':
        this.toggleHotkeyCapture();
        break;
      case 'settings_hotkey_key':
        this.takeCapturedKey(action.value ?? '');
        break;
      case 'settings_hotkey_reset':
        void this.resetHotkey();
        break;
      case 'settings_update_check':
        this.services.updatePrimaryAction();
        break;
      case 'settings_console_reread':
        void this.rereadConsole();
        break;
      case 'settings_console_path_edit':
        this.setSettings({ console_path_editing: true, console_path_error: '' });
        break;
      case 'settings_console_path_append':
      case 'settings_console_path_backspace':
        this.editConsolePath(action);
        break;
      case 'settings_console_path_save':
        void this.saveConsolePath();
        break;
      case 'search_open':
        this.set({ settings: this.closedSettings(false), search: openSearch(this.panels.search) });
        break;
      case 'footer_changelog_toggle':
      case 'footer_feedback_toggle':
        this.set({ settings: this.closedSettings(false), search: closedSearch });
        break;
      case 'search_close':
        this.searchGeneration += 1;
        this.dropDetails();
        this.set({ search: closedSearch });
        break;
      case 'search_details_back':
        this.dropDetails();
        if (action.value) this.set({ search: resetSearchDetails(this.panels.search, action.value) });
        break;
      case 'search_result':
        void this.loadDetails(action.value ?? '');
        break;
      case 'search_append':
      case 'search_backspace':
        this.searchGeneration += 1;
        this.set({ search: editSearchQuery(this.panels.search, action) });
        break;
      case 'search_submit':
        void this.submitSearch();
        break;
      case 'open':
        this.settingsGeneration += 1;
        this.searchGeneration += 1;
        this.set({ settings: this.closedSettings(false), search: closedSearch });
        this.openComplaintFor(action.row_key);
        break;
      case 'cancel':
        this.complaintGeneration += 1;
        this.complaintSubmitting = false;
        this.set({ complaint: closedComplaint });
        break;
      case 'select_category':
      case 'append':
      case 'backspace': {
        const next = editComplaint(this.panels.complaint, action);
        if (next !== this.panels.complaint) this.set({ complaint: next });
        break;
      }
      case 'submit':
        void this.submitComplaint();
        break;
    }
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

  private isCurrentSearchAnswer(generation: number): boolean {
    return this.alive && generation === this.searchGeneration && this.panels.search.status === 'loading';
  }

  private async submitSearch(): Promise<void> {
    const search = this.panels.search;
    const query = search.query.trim();
    if (!isSearchableQuery(query) || search.status === 'loading' || search.status === 'closed') return;
    this.searchGeneration += 1;
    const generation = this.searchGeneration;
    this.set({ search: startSearch(search) });
    let next: NativeRegistrySearchState;
    try {
      next =
        classifySearchQuery(query) === 'dota_id'
          ? exactSearchResults(await this.services.api.getPlayer(query))
          : candidateSearchResults((await this.services.api.searchPlayerProfiles(query)).matches);
      next = { ...next, query };
    } catch (failure) {
      next = searchFailed(query, searchErrorText(failure));
    }
    if (this.isCurrentSearchAnswer(generation)) this.set({ search: next });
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
    this.complaintGeneration += 1;
    this.complaintSubmitting = false;
    this.set({
      complaint: openComplaint(matchId, {
        row_key: participant.row_key,
        nickname: target.nickname,
        confirmed_player_id: target.confirmedPlayerId,
        verified_dota_id: target.verifiedDotaId ?? null,
      }),
    });
  }

  private async submitComplaint(): Promise<void> {
    const complaint = this.panels.complaint;
    const target = complaint.target;
    if (this.complaintSubmitting || (complaint.status !== 'editing' && complaint.status !== 'error') || target === null) return;
    const values = { category: complaint.selected_category, description: complaint.description, evidenceUrl: complaint.evidence_url };
    const invalid = validateComplaint(values);
    if (invalid !== null) {
      this.set({ complaint: { ...complaint, status: 'error', message: invalid } });
      return;
    }
    this.complaintSubmitting = true;
    const note: ComplaintRequestNote = { matchId: complaint.match_id, rowKey: target.row_key, generation: this.complaintGeneration };
    this.set({ complaint: startComplaintSubmit(complaint) });
    const request = buildIncidentRequest({
      nickname: target.nickname,
      confirmedPlayerId: target.confirmed_player_id,
      verifiedDotaId: target.verified_dota_id,
      matchId: complaint.match_id,
      reporterInstallId: this.host.installationId(),
      values,
    });
    const current = () =>
      this.alive && isCurrentComplaintAnswer(note, this.host.currentMatchId(), this.complaintGeneration, this.panels.complaint);
    try {
      await this.services.api.createIncident(request);
      if (current()) {
        this.host.addReportedName(normalizeName(target.nickname));
        this.host.raiseOwnComplaintsRefresh();
        this.set({ complaint: finishComplaintSubmit(this.panels.complaint, true, COMPLAINT_SENT_TEXT) });
      }
    } catch (failure) {
      if (current()) this.set({ complaint: finishComplaintSubmit(this.panels.complaint, false, complaintErrorText(failure)) });
    }
    if (this.complaintGeneration === note.generation) this.complaintSubmitting = false;
  }
}
