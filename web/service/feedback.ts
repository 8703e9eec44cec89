// Feedback from the overlay's footer. Only status 201 with a valid answer counts as sent; the
// failures the popover tells apart are sorted here.
import type { ApiClient } from './api-client';
import { ApiHttpError } from './errors';
import type { FeedbackResponse } from './records';

export type FeedbackOutcome =
  | { kind: 'sent'; response: FeedbackResponse }
  /** 422: the service refused the text. */
  | { kind: 'refused' }
  /** 429: too many sendings; the wait in whole seconds when the service gave one. */
  | { kind: 'rate_limited'; retryAfterSeconds?: number }
  /** 403: this installation may not send feedback. */
  | { kind: 'forbidden' }
  | { kind: 'failed' };

export function feedbackFailureOutcome(failure: unknown): Exclude<FeedbackOutcome, { kind: 'sent' }> {
  if (!(failure instanceof ApiHttpError)) return { kind: 'failed' };
  switch (failure.status) {
    case 422:
      return { kind: 'refused' };
    case 429:
      return failure.retryAfterSeconds !== undefined
        ? { kind: 'rate_limited', retryAfterSeconds: failure.retryAfterSeconds }
        : { kind: 'rate_limited' };
    case 403:
      return { kind: 'forbidden' };
    default:
      return { kind: 'failed' };
  }
}

export async function sendFeedback(
  text: string,
  signal: AbortSignal | undefined,
  client: Pick<ApiClient, 'createFeedback'>,
): Promise<FeedbackOutcome> {
  try {
    const response = await client.createFeedback(text, signal ? { signal } : {});
    return { kind: 'sent', response };
  } catch (failure) {
    return feedbackFailureOutcome(failure);
  }
}
