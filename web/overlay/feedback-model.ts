// The footer with its feedback popover: which popover is open, the feedback text and one send at a
// time; closing or switching the popover cancels a send and drops its answer.
import type { ApiClient } from '../service/api-client';
import { Store, type Model } from '../service/model';
import type { NativeOverlayAction } from '../shell/backend-records';
import { defaultOverlayFooter, editFeedback, feedbackFailed, feedbackSent, startFeedback } from './overlay-panels';
import type { NativeFooterState } from './overlay-state';

export type FooterPopover = 'changelog' | 'feedback';

export class FeedbackModel implements Model<NativeFooterState> {
  private readonly store: Store<NativeFooterState>;
  private generation = 0;
  private sending = false;
  private request: AbortController | null = null;
  private alive = true;

  constructor(
    private readonly api: Pick<ApiClient, 'createFeedback'>,
    initial: NativeFooterState = defaultOverlayFooter(),
  ) {
    this.store = new Store(initial);
  }

  getSnapshot(): NativeFooterState {
    return this.store.getSnapshot();
  }

  subscribe(listener: (state: NativeFooterState) => void): () => void {
    return this.store.subscribe(listener);
  }

  private change(patch: Partial<NativeFooterState>): void {
    if (this.alive) this.store.set({ ...this.getSnapshot(), ...patch });
  }

  /** Opens the popover, or closes it when it is the one open. */
  toggle(popover: FooterPopover): void {
    this.cancelSend();
    const footer = this.getSnapshot();
    this.change({
      popover: footer.popover === popover ? 'closed' : popover,
      feedback_status: popover === 'feedback' ? 'editing' : 'idle',
      feedback_message: '',
    });
  }

  close(): void {
    this.cancelSend();
    this.change({ popover: 'closed', feedback_status: 'idle', feedback_message: '' });
  }

  /** Another panel opened over the footer: the popover closes, its message stays. */
  giveWay(): void {
    this.cancelSend();
    this.change({ popover: 'closed', feedback_status: 'idle' });
  }

  edit(action: NativeOverlayAction): void {
    const footer = this.getSnapshot();
    const next = editFeedback(footer, action);
    if (next !== footer && this.alive) this.store.set(next);
  }

  async submit(): Promise<void> {
    if (this.sending) return;
    const footer = this.getSnapshot();
    const started = startFeedback(footer);
    if (started !== footer && this.alive) this.store.set(started);
    if (started.feedback_status !== 'submitting') return;
    this.sending = true;
    this.generation += 1;
    const generation = this.generation;
    const request = new AbortController();
    this.request = request;
    try {
      await this.api.createFeedback(started.feedback_text, { signal: request.signal });
      if (this.isCurrentAnswer(generation)) this.store.set(feedbackSent(this.getSnapshot()));
    } catch (failure) {
      if (this.isCurrentAnswer(generation)) this.store.set(feedbackFailed(this.getSnapshot(), failure));
    }
    if (generation === this.generation) {
      this.sending = false;
      this.request = null;
    }
  }

  dispose(): void {
    this.cancelSend();
    this.alive = false;
    this.store.clearListeners();
  }

  private isCurrentAnswer(generation: number): boolean {
    const footer = this.getSnapshot();
    return this.alive && generation === this.generation && footer.popover === 'feedback' && footer.feedback_status === 'submitting';
  }

  private cancelSend(): void {
    this.generation += 1;
    this.sending = false;
    this.request?.abort();
    this.request = null;
  }
}
