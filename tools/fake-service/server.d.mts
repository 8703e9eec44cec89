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
  /** With https and proxy: the HTTP proxy that tunnels the service address to this service. */
  proxyUrl: string | null;
  close(): Promise<void>;
}

/** A scripted match (demo-match.json): its ten players, friendships and own complaints. */
export interface MatchScenario {
  match_id: number;
  viewer: number;
  players: {
    account_id: number;
    name: string;
    team: number;
    slot: number;
    hero_id: number;
    hero: string;
    status: string;
    incidents: number;
    rank_tier: number;
    form: string;
  }[];
  friendships: [number, number][];
  own_complaints: unknown[];
}

/** A SteamID64 is this plus the account ID. */
export const STEAM_ID64_BASE: bigint;

export function readMatchScenario(path?: string | URL): MatchScenario;

export function startFakeService(options?: {
  port?: number;
  https?: boolean;
  script?: FakeServiceRule[];
  /** Folder of a CA (ca.pem, ca.key) to sign the server certificate with. */
  caDir?: string;
  proxy?: boolean;
  scenario?: MatchScenario;
}): Promise<FakeService>;

export function toJsonText(value: unknown): string;

/** Makes a throw-away test CA (ca.pem, ca.key) in the folder; the path of ca.pem. */
export function makeTestCa(dir: string): string;

/** The host of the service address in config/app.json. */
export function configuredServiceHost(): string;
