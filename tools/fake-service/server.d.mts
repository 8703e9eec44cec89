// Types of server.mjs for the page's TypeScript tests.
export interface FakeServiceRule {
  /** Matches by the client's operation name ("sendHeartbeat", ...), and/or by method and path. */
  operation?: string;
  method?: string;
  path?: string;
  status?: number;
  headers?: Record<string, string>;
  /** Written as JSON text; `rawBody` wins when both are given. */
  body?: unknown;
  rawBody?: string;
  delayMs?: number;
  /** Never answer. */
  hang?: boolean;
  /** How many requests the rule answers (1 unless given); `repeat` answers all of them. */
  times?: number;
  repeat?: boolean;
}

export interface RecordedServiceRequest {
  operation: string | null;
  method: string;
  path: string;
  query: Record<string, string>;
  headers: Record<string, string | string[] | undefined>;
  orluId: string | null;
  body: unknown;
  bodyText: string;
  at: number;
}

export interface FakeService {
  url: string;
  /** The test CA's certificate file when started with https. */
  caPath: string | null;
  requests: RecordedServiceRequest[];
  script(...rules: (FakeServiceRule | FakeServiceRule[])[]): void;
  reset(): void;
  requestsFor(operation: string): RecordedServiceRequest[];
  close(): Promise<void>;
}

export function startFakeService(options?: {
  port?: number;
  https?: boolean;
  script?: FakeServiceRule[];
}): Promise<FakeService>;

export function toJsonText(value: unknown): string;
