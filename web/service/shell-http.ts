// HTTP through the shell's client: "plugin:http|fetch" creates the request, "fetch_send" answers the
// status and headers, "fetch_read_body" the body in base64 chunks; cancelling frees the request or
// its body on the shell's side.
import type { BodyChunk, FetchSendAnswer } from '../shell/backend-records';
import type { InvokeCommand } from '../shell/bridge-map';
import { abortReason, type HttpTransport, type TransportResponse } from './transport';

type CancelCommand = 'plugin:http|fetch_cancel' | 'plugin:http|fetch_cancel_body';

// The shell's answers are checked before use: a malformed one fails the request, not the page.
function isFetchSendAnswer(value: unknown): value is Pick<FetchSendAnswer, 'status' | 'headers' | 'bodyRid'> {
  if (typeof value !== 'object' || value === null) return false;
  const answer = value as Record<string, unknown>;
  return (
    Number.isInteger(answer['status']) &&
    Number.isInteger(answer['bodyRid']) &&
    Array.isArray(answer['headers']) &&
    answer['headers'].every(
      (pair: unknown) =>
        Array.isArray(pair) && pair.length === 2 && typeof pair[0] === 'string' && typeof pair[1] === 'string',
    )
  );
}

function isBodyChunk(value: unknown): value is BodyChunk {
  if (typeof value !== 'object' || value === null) return false;
  const chunk = value as Record<string, unknown>;
  return typeof chunk['data'] === 'string' && typeof chunk['done'] === 'boolean';
}

// Settles with the promise, or rejects with the signal's reason as soon as it aborts.
function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener('abort', onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (error: unknown) => {
        signal.removeEventListener('abort', onAbort);
        reject(error instanceof Error ? error : new Error(String(error)));
      },
    );
  });
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function headerLookup(pairs: readonly [string, string][]) {
  return {
    get(name: string): string | null {
      const wanted = name.toLowerCase();
      const values = pairs.filter(([key]) => key.toLowerCase() === wanted).map(([, value]) => value);
      return values.length === 0 ? null : values.join(', ');
    },
  };
}

export function createShellHttpTransport(invoke: InvokeCommand): HttpTransport {
  const cancel = (command: CancelCommand, rid: number) => {
    invoke(command, { rid }).catch(() => undefined);
  };

  return async (url, request) => {
    const { signal } = request;
    if (signal.aborted) throw abortReason(signal);
    const rid = await invoke('plugin:http|fetch', {
      method: request.method,
      url,
      headers: Object.entries(request.headers),
      body: request.body ?? null,
      timeoutMs: null,
    });
    const cancelRequest = () => cancel('plugin:http|fetch_cancel', rid);
    if (signal.aborted) {
      cancelRequest();
      throw abortReason(signal);
    }
    signal.addEventListener('abort', cancelRequest, { once: true });
    let answer: unknown;
    try {
      answer = await untilAborted<unknown>(invoke('plugin:http|fetch_send', { rid }), signal);
    } finally {
      signal.removeEventListener('abort', cancelRequest);
    }
    if (!isFetchSendAnswer(answer)) throw new Error('malformed HTTP answer from the shell');
    return shellResponse(answer, signal, invoke, cancel);
  };
}

function shellResponse(
  answer: Pick<FetchSendAnswer, 'status' | 'headers' | 'bodyRid'>,
  signal: AbortSignal,
  invoke: InvokeCommand,
  cancel: (command: CancelCommand, rid: number) => void,
): TransportResponse {
  const { bodyRid } = answer;
  let bodyTaken = false;
  const cancelBody = () => cancel('plugin:http|fetch_cancel_body', bodyRid);

  return {
    status: answer.status,
    headers: headerLookup(answer.headers),
    async text() {
      if (bodyTaken) throw new TypeError('body already read');
      bodyTaken = true;
      if (signal.aborted) {
        cancelBody();
        throw abortReason(signal);
      }
      signal.addEventListener('abort', cancelBody, { once: true });
      try {
        const chunks: Uint8Array[] = [];
        let length = 0;
        for (;;) {
          const chunk = await untilAborted<unknown>(invoke('plugin:http|fetch_read_body', { rid: bodyRid }), signal);
          if (!isBodyChunk(chunk)) {
            cancelBody();
            throw new Error('malformed HTTP body chunk from the shell');
          }
          const bytes = decodeBase64(chunk.data);
          chunks.push(bytes);
          length += bytes.length;
          if (chunk.done) break;
        }
        const body = new Uint8Array(length);
        let offset = 0;
        for (const bytes of chunks) {
          body.set(bytes, offset);
          offset += bytes.length;
        }
        return new TextDecoder('utf-8', { fatal: true }).decode(body);
      } finally {
        signal.removeEventListener('abort', cancelBody);
      }
    },
    discard() {
      if (bodyTaken) return;
      bodyTaken = true;
      cancelBody();
    },
  };
}
