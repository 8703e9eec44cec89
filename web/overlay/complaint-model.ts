// One complaint form, as either window shows it: its target, values and status; one send at a
// time; an answer counts only while the same form is open (and, where the window says so, for the
// same match).
import type { ApiClient } from '../service/api-client';
import { Store, type Model } from '../service/model';
import type { NativeOverlayAction } from '../shell/backend-records';
import { buildIncidentRequest, complaintErrorText, COMPLAINT_SENT_TEXT, validateComplaint, type ComplaintValues } from './complaints';
import {
  closedComplaint,
  complaintStillValid,
  editComplaint,
  finishComplaintSubmit,
  isCurrentComplaintAnswer,
  openComplaint,
  startComplaintSubmit,
  type ComplaintRequestNote,
} from './overlay-panels';
import type { NativeComplaintState, NativeComplaintTarget } from './overlay-state';

export interface ComplaintModelOptions {
  api: Pick<ApiClient, 'createIncident'>;
  installationId(): string;
  /** The window's current match: an answer for another one is dropped (default: not checked). */
  currentMatchId?: () => number | null;
  /**
   * Every complaint the service accepted, with the match it was filed in, told before the form
   * shows its success; also when its form was closed or replaced meanwhile, since it was sent.
   */
  onSent?: (target: NativeComplaintTarget, matchId: number | null) => void;
}

export class ComplaintModel implements Model<NativeComplaintState> {
  private readonly store: Store<NativeComplaintState>;
  private generation = 0;
  private submitting = false;
  private alive = true;

  constructor(
    private readonly options: ComplaintModelOptions,
    initial: NativeComplaintState = closedComplaint,
  ) {
    this.store = new Store(initial);
  }

  getSnapshot(): NativeComplaintState {
    return this.store.getSnapshot();
  }

  subscribe(listener: (state: NativeComplaintState) => void): () => void {
    return this.store.subscribe(listener);
  }

  private set(next: NativeComplaintState): void {
    if (this.alive) this.store.set(next);
  }

  open(matchId: number | null, target: NativeComplaintTarget): void {
    this.generation += 1;
    this.submitting = false;
    this.set(openComplaint(matchId, target));
  }

  /** Closes the form; an answer still on its way is dropped. */
  close(): void {
    this.generation += 1;
    this.submitting = false;
    if (this.getSnapshot().status !== 'closed') this.set(closedComplaint);
  }

  /** Closes a form whose match or target row is gone (its answer finds no target and is dropped). */
  keepValid(currentMatchId: number | null, rowKeys: readonly string[]): void {
    if (!complaintStillValid(this.getSnapshot(), currentMatchId, rowKeys)) this.set(closedComplaint);
  }

  /** The main window's inputs: whole field values, the status and message as they are. */
  setValues(change: Partial<ComplaintValues>): void {
    const c = this.getSnapshot();
    this.set({
      ...c,
      selected_category: change.category ?? c.selected_category,
      description: change.description ?? c.description,
      evidence_url: change.evidenceUrl ?? c.evidence_url,
    });
  }

  /** The overlay's keystrokes: a category, or one character more or less in a field. */
  edit(action: NativeOverlayAction): void {
    const c = this.getSnapshot();
    const next = editComplaint(c, action);
    if (next !== c) this.set(next);
  }

  /** Checks and sends the form; true when this form's complaint was accepted. */
  async submit(): Promise<boolean> {
    const complaint = this.getSnapshot();
    const target = complaint.target;
    if (this.submitting || (complaint.status !== 'editing' && complaint.status !== 'error') || target === null) return false;
    const values = { category: complaint.selected_category, description: complaint.description, evidenceUrl: complaint.evidence_url };
    const invalid = validateComplaint(values);
    if (invalid !== null) {
      this.set({ ...complaint, status: 'error', message: invalid });
      return false;
    }
    this.submitting = true;
    const note: ComplaintRequestNote = { matchId: complaint.match_id, rowKey: target.row_key, generation: this.generation };
    this.set(startComplaintSubmit(complaint));
    const request = buildIncidentRequest({
      nickname: target.nickname,
      confirmedPlayerId: target.confirmed_player_id,
      verifiedDotaId: target.verified_dota_id,
      matchId: complaint.match_id,
      reporterInstallId: this.options.installationId(),
      values,
    });
    const currentMatch = this.options.currentMatchId ?? (() => note.matchId);
    const current = () => this.alive && isCurrentComplaintAnswer(note, currentMatch(), this.generation, this.getSnapshot());
    let sent = false;
    try {
      await this.options.api.createIncident(request);
      this.options.onSent?.(target, note.matchId);
      if (current()) {
        this.set(finishComplaintSubmit(this.getSnapshot(), true, COMPLAINT_SENT_TEXT));
        sent = true;
      }
    } catch (failure) {
      if (current()) this.set(finishComplaintSubmit(this.getSnapshot(), false, complaintErrorText(failure)));
    }
    if (this.generation === note.generation) this.submitting = false;
    return sent;
  }

  /** The form's window is gone: late answers change nothing. */
  dispose(): void {
    this.generation += 1;
    this.alive = false;
    this.store.clearListeners();
  }
}
