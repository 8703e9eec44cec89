// Sends the overlay view-model to the back end when its JSON text changed since the last send,
// each send with a revision one above the previous; the first revision is the page's load time.
import type { InvokeCommand } from '../shell/bridge-map';
import type { NativeOverlaySnapshot } from './overlay-state';

export type PublishResult = 'deduped' | 'sent' | 'failed';

export class OverlaySnapshotPublisher {
  private semanticKey: string | null = null;
  private revisionValue: number;

  constructor(
    private readonly invokeCommand: InvokeCommand,
    now: number = Date.now(),
  ) {
    this.revisionValue = Math.max(0, Math.floor(now));
  }

  /** The last revision used. */
  get revision(): number {
    return this.revisionValue;
  }

  async publish(state: NativeOverlaySnapshot): Promise<PublishResult> {
    const key = JSON.stringify(state);
    if (key === this.semanticKey) return 'deduped';
    this.semanticKey = key;
    this.revisionValue += 1;
    const snapshot = { ...state, revision: this.revisionValue };
    try {
      // The reply ("applied" or "stale") is not examined: a stale send lost to a newer one.
      await this.invokeCommand('update_native_overlay_state', { snapshot });
      return 'sent';
    } catch {
      // A refused state is sent again at the next change of its content.
      if (this.semanticKey === key) this.semanticKey = null;
      return 'failed';
    }
  }
}
