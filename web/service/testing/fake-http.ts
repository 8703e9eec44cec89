// Scripted HTTP answers for tests of the client and of the shell transport.
import { abortReason, type HttpTransport, type TransportResponse } from '../transport';

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: string;
  cache?: string;
}

export interface FakeAnswer {
  status: number;
  headers?: Record<string, string>;
  /** Sent as JSON text; `rawBody` wins when both are given. */
  body?: unknown;
  rawBody?: string;
  /** The body never arrives; reading it waits until the request is aborted. */
  holdBody?: boolean;
}

export type FakeHandler = (request: RecordedRequest) => FakeAnswer | Promise<FakeAnswer>;

/** A handler answer that never comes (until the request is aborted). */
export const never = (): Promise<FakeAnswer> => new Promise<FakeAnswer>(() => undefined);

export function bodyText(answer: FakeAnswer): string {
  if (answer.rawBody !== undefined) return answer.rawBody;
  return answer.body === undefined ? '' : JSON.stringify(answer.body);
}

function untilAbort(signal: AbortSignal): Promise<never> {
  return new Promise<never>((_, reject) => {
    if (signal.aborted) reject(abortReason(signal));
    signal.addEventListener('abort', () => reject(abortReason(signal)), { once: true });
  });
}

export interface FakeTransport {
  transport: HttpTransport;
  requests: RecordedRequest[];
  /** Responses whose body was released unread. */
  discarded: number;
}

/**
 * Behaves like the web view's fetch: an abort rejects a pending answer and a body read. With
 * `ignoreAbort` the answer arrives even after an abort, as from a transport that cannot cancel.
 */
export function createFakeTransport(handler: FakeHandler, options: { ignoreAbort?: boolean } = {}): FakeTransport {
  const requests: RecordedRequest[] = [];
  const transport: HttpTransport = async (url, request) => {
    const recorded: RecordedRequest = { url, method: request.method, headers: { ...request.headers } };
    if (request.body !== undefined) recorded.body = request.body;
    if (request.cache !== undefined) recorded.cache = request.cache;
    requests.push(recorded);
    const { signal } = request;
    const pending = Promise.resolve(handler(recorded));
    const answer = options.ignoreAbort ? await pending : await Promise.race([pending, untilAbort(signal)]);
    const headers = new Map(Object.entries(answer.headers ?? {}).map(([k, v]) => [k.toLowerCase(), v]));
    const response: TransportResponse = {
      status: answer.status,
      headers: { get: (name) => headers.get(name.toLowerCase()) ?? null },
      async text() {
        if (answer.holdBody) return untilAbort(signal);
        if (signal.aborted && !options.ignoreAbort) throw abortReason(signal);
        return bodyText(answer);
      },
      discard() {
        fake.discarded += 1;
      },
    };
    return response;
  };
  const fake: FakeTransport = { transport, requests, discarded: 0 };
  return fake;
}
