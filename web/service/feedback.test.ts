import { describe, expect, it } from 'vitest';
import { createApiClient } from './api-client';
import { sendFeedback, type FeedbackOutcome } from './feedback';
import { createFakeTransport, type FakeAnswer } from './testing/fake-http';
import { feedbackAccepted } from './testing/fixtures';
import { ManualClock } from './testing/manual-clock';

describe('sendFeedback', () => {
  it.each<[string, FakeAnswer | 'down', FeedbackOutcome]>([
    ['201 with a valid answer', { status: 201, body: feedbackAccepted }, { kind: 'sent', response: feedbackAccepted }],
    ['200 with a valid answer', { status: 200, body: feedbackAccepted }, { kind: 'failed' }],
    ['201 with an invalid answer', { status: 201, body: { ...feedbackAccepted, feedback_id: 0 } }, { kind: 'failed' }],
    ['422', { status: 422, body: { detail: { code: 'too_short' } } }, { kind: 'refused' }],
    ['429 with a wait', { status: 429, headers: { 'retry-after': '40' } }, { kind: 'rate_limited', retryAfterSeconds: 40 }],
    ['429 without a wait', { status: 429 }, { kind: 'rate_limited' }],
    ['403', { status: 403 }, { kind: 'forbidden' }],
    ['500', { status: 500 }, { kind: 'failed' }],
    ['no service', 'down', { kind: 'failed' }],
  ])('%s', async (_, reply, expected) => {
    const fake = createFakeTransport(() => (reply === 'down' ? Promise.reject(new Error('refused')) : reply));
    const client = createApiClient({ baseUrl: 'https://svc.test', transport: fake.transport, orluId: null, clock: new ManualClock() });
    expect(await sendFeedback('Спасибо!', new AbortController().signal, client)).toEqual(expected);
  });
});
