// The HTTP transport under the service client. The web view's own `fetch` fits this shape, so the
// page can run outside the shell; inside it the shell's HTTP commands serve (shell-http.ts).

export interface TransportRequest {
  readonly method: string;
  readonly headers: Readonly<Record<string, string>>;
  readonly body?: string;
  readonly signal: AbortSignal;
  readonly cache?: 'no-store';
}

export interface TransportResponse {
  readonly status: number;
  readonly headers: { get(name: string): string | null };
  /** The body as text; rejects when it cannot be read or the request's signal aborts. */
  text(): Promise<string>;
  /** Releases a body that will not be read. */
  discard?(): void;
}

export type HttpTransport = (url: string, request: TransportRequest) => Promise<TransportResponse>;

export const webFetchTransport: HttpTransport = (url, request) => globalThis.fetch(url, request);

export function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}
