// Tells the service once a minute that this installation runs, with the device fingerprint, the
// application version and the Dota account as far as each is known. The answer is only recorded and
// logged; a blocked mark changes nothing.
import type { ApiClient } from './api-client';
import { systemClock, type Clock, type TimerId } from './clock';
import { isDeviceFingerprint, isPositiveId } from './record-checks';
import type { HeartbeatRequest, HeartbeatResponse } from './records';
import type { ShellBridge } from './shell';

export const HEARTBEAT_STARTUP_DELAY_MS = 3000;
export const HEARTBEAT_INTERVAL_MS = 60000;
export const HEARTBEAT_FOLLOW_UP_DELAY_MS = 1000;

export interface HeartbeatAdapter {
  getAppVersion(): Promise<unknown>;
  getFingerprint(): Promise<unknown>;
  send(payload: HeartbeatRequest, signal: AbortSignal): Promise<HeartbeatResponse>;
  info(line: string): void;
  warn(line: string): void;
}

export interface HeartbeatSnapshot {
  lastResponse: HeartbeatResponse | null;
  blocked: boolean;
}

interface Metadata {
  appVersion?: string;
  fingerprint?: string;
}

async function settledValue(lookup: () => Promise<unknown>): Promise<unknown> {
  try {
    return await lookup();
  } catch {
    return undefined;
  }
}

// Single-threaded like all page code; stale completions are made inert by `generation` and the
// cancellation signal.
export class HeartbeatSender {
  private running = false;
  private generation = 0;
  private startupTimer: TimerId | null = null;
  private intervalTimer: TimerId | null = null;
  private identityTimer: TimerId | null = null;
  private inFlight: Promise<void> | null = null;
  private abortController: AbortController | null = null;
  private pending = false;
  private dotaAccountId: number | null = null;
  private metadata: Promise<Metadata> | null = null;
  private state: HeartbeatSnapshot = { lastResponse: null, blocked: false };

  constructor(
    private readonly adapter: HeartbeatAdapter,
    private readonly clock: Clock = systemClock,
  ) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    this.generation += 1;
    this.startupTimer = this.clock.setTimeout(() => {
      this.startupTimer = null;
      void this.sendNow();
    }, HEARTBEAT_STARTUP_DELAY_MS);
    this.intervalTimer = this.clock.setInterval(() => void this.sendNow(), HEARTBEAT_INTERVAL_MS);
  }

  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.generation += 1;
    if (this.startupTimer !== null) this.clock.clearTimeout(this.startupTimer);
    if (this.intervalTimer !== null) this.clock.clearInterval(this.intervalTimer);
    if (this.identityTimer !== null) this.clock.clearTimeout(this.identityTimer);
    this.startupTimer = this.intervalTimer = this.identityTimer = null;
    this.pending = false;
    // Forgetting the cancelled send lets a new start send at once instead of waiting on it.
    this.abortController?.abort();
    this.abortController = null;
    this.inFlight = null;
  }

  setDotaAccountId(value: unknown): void {
    const account = isPositiveId(value) ? value : null;
    if (account === this.dotaAccountId) return;
    this.dotaAccountId = account;
    if (this.running && account !== null) this.armIdentityTimer();
  }

  sendNow(): Promise<void> {
    if (!this.running) return Promise.resolve();
    if (this.inFlight !== null) {
      this.pending = true;
      return this.inFlight;
    }
    const generation = this.generation;
    const controller = new AbortController();
    this.abortController = controller;
    const send: Promise<void> = this.performSend(controller.signal, generation).then(() => {
      if (this.inFlight !== send) return;
      this.inFlight = null;
      this.abortController = null;
      if (this.running && this.generation === generation && this.pending) {
        this.pending = false;
        this.armIdentityTimer();
      }
    });
    this.inFlight = send;
    return send;
  }

  getSnapshot(): HeartbeatSnapshot {
    return this.state;
  }

  private armIdentityTimer(): void {
    if (this.identityTimer !== null) this.clock.clearTimeout(this.identityTimer);
    this.identityTimer = this.clock.setTimeout(() => {
      this.identityTimer = null;
      void this.sendNow();
    }, HEARTBEAT_FOLLOW_UP_DELAY_MS);
  }

  // Asked once for the life of the sender; an unusable answer leaves its key out for good.
  private loadMetadata(): Promise<Metadata> {
    this.metadata ??= Promise.all([
      settledValue(() => this.adapter.getAppVersion()),
      settledValue(() => this.adapter.getFingerprint()),
    ]).then(([version, fingerprint]) => {
      const metadata: Metadata = {};
      if (typeof version === 'string' && version.trim() !== '') metadata.appVersion = version.trim();
      if (isDeviceFingerprint(fingerprint)) metadata.fingerprint = fingerprint;
      return metadata;
    });
    return this.metadata;
  }

  private async performSend(signal: AbortSignal, generation: number): Promise<void> {
    const current = () => this.running && this.generation === generation && !signal.aborted;
    try {
      const metadata = await this.loadMetadata();
      if (!current()) return;
      const payload: HeartbeatRequest = {};
      if (metadata.fingerprint !== undefined) payload.device_fingerprint_hash = metadata.fingerprint;
      if (metadata.appVersion !== undefined) payload.app_version = metadata.appVersion;
      if (this.dotaAccountId !== null) payload.dota_account_id = this.dotaAccountId;
      const response = await this.adapter.send(payload, signal);
      if (!current()) return;
      this.state = { lastResponse: response, blocked: response.blocked };
      this.adapter.info(
        `[heartbeat] ok user=${response.user_number} device=${response.device_number} blocked=${response.blocked}` +
          ` fingerprint=${metadata.fingerprint !== undefined ? 'available' : 'unavailable'}` +
          ` dota_id=${this.dotaAccountId !== null ? 'attached' : 'unavailable'}`,
      );
      if (response.blocked) this.adapter.warn('[heartbeat] client is marked blocked; enforcement is not enabled');
    } catch {
      if (current()) this.adapter.warn('[heartbeat] request failed; next scheduled heartbeat will retry');
    }
  }
}

/** The page's adapter: the shell's version, the back end's fingerprint, the page's client, the console. */
export function createPageHeartbeatAdapter(shell: ShellBridge, client: Pick<ApiClient, 'sendHeartbeat'>): HeartbeatAdapter {
  return {
    getAppVersion: () => shell.invoke('plugin:app|version', {}),
    getFingerprint: () => shell.invoke('get_device_fingerprint_hash'),
    send: (payload, signal) => client.sendHeartbeat(payload, { signal }),
    info: (line) => console.info(line),
    warn: (line) => console.warn(line),
  };
}
