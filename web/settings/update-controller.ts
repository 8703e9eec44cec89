// The update flow's one shared state: checking for a newer version, downloading and installing it
// through the shell's updater, then restarting. Views read the published state and call
// `primaryAction` or `dismiss`; the shell side is the adapter (shell-updater.ts).
import { Store, type Model } from '../service/model';
import type { UpdateDownloadEvent } from '../shell/backend-records';
import type { Clock, TimerId } from '../service/clock';
import { PAGE_VERSION } from '../service/constants';

export type UpdateStatus = 'idle' | 'checking' | 'up_to_date' | 'available' | 'downloading' | 'installing' | 'error';

export interface UpdateState {
  readonly status: UpdateStatus;
  readonly currentVersion: string;
  readonly nextVersion: string | null;
  readonly notes: string | null;
  /** Percent 0 to 100, or null while unknown. */
  readonly progress: number | null;
  readonly error: string | null;
}

/** An update on offer, as the shell's updater describes it. */
export interface AvailableUpdate {
  readonly currentVersion: string;
  readonly version: string;
  readonly date: string | null;
  readonly body: string | null;
  readonly rawJson: Record<string, unknown>;
  /** Downloads and installs in one step, reporting its progress; `timeoutMs` bounds it. */
  downloadAndInstall(onEvent: (event: UpdateDownloadEvent) => void, timeoutMs: number): Promise<void>;
  /** Releases the offer (and stops its download). */
  close(): Promise<void>;
}

export interface UpdateAdapter {
  /** The shell's application version. */
  currentVersion(): Promise<string>;
  /** The shell's updater check, bounded by `timeoutMs`; null when no newer version is on offer. */
  check(timeoutMs: number): Promise<AvailableUpdate | null>;
  /** The shell's process restart. */
  relaunch(): Promise<void>;
}

export const UPDATE_START_CHECK_DELAY_MS = 4000;
export const UPDATE_CHECK_TIMEOUT_MS = 10000;
export const UPDATE_INSTALL_TIMEOUT_MS = 120000;

const PAGE_FAILURE_PREFIX = 'Не удалось обновить orlu: ';
const OTHER_FAILURE = 'Не удалось проверить или установить обновление.';

/** A page error with a message names it; anything else (the shell's texts among them) gets the general text. */
export function updateErrorText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== '') return PAGE_FAILURE_PREFIX + failure.message;
  return OTHER_FAILURE;
}

/** The page's own time-out, raised as an error so that its text reaches the user. */
export class UpdateTimeoutError extends Error {
  constructor() {
    super('истекло время ожидания');
    this.name = 'UpdateTimeoutError';
  }
}

/** Settles with `work`, or rejects with UpdateTimeoutError after `ms`, calling `onTimeout` first. */
export function withUpdateTimeout<T>(clock: Clock, ms: number, work: Promise<T>, onTimeout: () => void): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer: TimerId = clock.setTimeout(() => {
      onTimeout();
      reject(new UpdateTimeoutError());
    }, ms);
    work.then(
      (value) => {
        clock.clearTimeout(timer);
        resolve(value);
      },
      (failure: unknown) => {
        clock.clearTimeout(timer);
        reject(failure);
      },
    );
  });
}

export const INITIAL_UPDATE_STATE: UpdateState = Object.freeze({
  status: 'idle',
  currentVersion: PAGE_VERSION,
  nextVersion: null,
  notes: null,
  progress: null,
  error: null,
});

function trimmedNotes(body: string | null): string | null {
  const notes = body?.trim() ?? '';
  return notes === '' ? null : notes;
}

export class UpdateController implements Model<UpdateState> {
  private readonly store = new Store<UpdateState>(INITIAL_UPDATE_STATE);
  private candidate: AvailableUpdate | null = null;
  private checkFlight: Promise<void> | null = null;
  private installFlight: Promise<void> | null = null;

  constructor(
    private readonly adapter: UpdateAdapter,
    private readonly clock: Clock,
  ) {}

  getSnapshot(): UpdateState {
    return this.store.getSnapshot();
  }

  subscribe(listener: (state: UpdateState) => void): () => void {
    return this.store.subscribe(listener);
  }

  private get state(): UpdateState {
    return this.store.getSnapshot();
  }

  /** Whether an update is on offer (kept after a failed check or installation). */
  hasCandidate(): boolean {
    return this.candidate !== null;
  }

  check(): Promise<void> {
    if (this.checkFlight) return this.checkFlight;
    if (this.installFlight) return this.installFlight;
    const flight = this.performCheck().finally(() => {
      if (this.checkFlight === flight) this.checkFlight = null;
    });
    this.checkFlight = flight;
    return flight;
  }

  install(): Promise<void> {
    if (this.installFlight) return this.installFlight;
    if (!this.candidate) return Promise.resolve();
    const flight = this.performInstall().finally(() => {
      if (this.installFlight === flight) this.installFlight = null;
    });
    this.installFlight = flight;
    return flight;
  }

  primaryAction(): Promise<void> {
    const { status } = this.state;
    if (status === 'available' || (status === 'error' && this.candidate)) return this.install();
    return this.check();
  }

  dismiss(): void {
    const { status } = this.state;
    if (status === 'downloading' || status === 'installing') return;
    const offer = this.candidate;
    this.candidate = null;
    offer?.close().catch(() => undefined);
    this.publish({ ...this.state, status: 'idle', nextVersion: null, notes: null, error: null });
  }

  /** The check 4000 ms after the update dialog is built, only inside the shell; returns its cancel. */
  scheduleStartCheck(insideShell: boolean): () => void {
    if (!insideShell) return () => undefined;
    const timer = this.clock.setTimeout(() => void this.check(), UPDATE_START_CHECK_DELAY_MS);
    return () => this.clock.clearTimeout(timer);
  }

  private async performCheck(): Promise<void> {
    this.publish({ ...this.state, status: 'checking', error: null, progress: null });
    let version: string;
    let update: AvailableUpdate | null;
    try {
      [version, update] = await Promise.all([
        this.adapter.currentVersion(),
        this.adapter.check(UPDATE_CHECK_TIMEOUT_MS),
      ]);
    } catch (failure) {
      this.publish({ ...this.state, status: 'error', progress: null, error: updateErrorText(failure) });
      return;
    }
    this.replaceCandidate(update);
    if (!update) {
      this.publish({ status: 'up_to_date', currentVersion: version, nextVersion: null, notes: null, progress: null, error: null });
      return;
    }
    this.publish({
      status: 'available',
      currentVersion: update.currentVersion === '' ? version : update.currentVersion,
      nextVersion: update.version,
      notes: trimmedNotes(update.body),
      progress: null,
      error: null,
    });
  }

  private async performInstall(): Promise<void> {
    const update = this.candidate;
    if (!update) return;
    let downloaded = 0;
    let total: number | null = null;
    let running = true;
    const progressOf = () => (total === null || total === 0 ? null : Math.min(100, Math.round((downloaded * 100) / total)));
    const onEvent = (event: UpdateDownloadEvent) => {
      if (!running) return;
      if (event.event === 'Started') {
        total = event.data.contentLength;
        this.publish({ ...this.state, status: 'downloading', progress: total === null || total === 0 ? null : 0 });
      } else if (event.event === 'Progress') {
        downloaded += event.data.chunkLength;
        this.publish({ ...this.state, status: 'downloading', progress: progressOf() });
      } else {
        this.publish({ ...this.state, status: 'installing', progress: 100 });
      }
    };
    this.publish({ ...this.state, status: 'downloading', progress: 0, error: null });
    try {
      await withUpdateTimeout(
        this.clock,
        UPDATE_INSTALL_TIMEOUT_MS,
        update.downloadAndInstall(onEvent, UPDATE_INSTALL_TIMEOUT_MS),
        // Nothing keeps downloading behind a page that gave up.
        () => void update.close().catch(() => undefined),
      );
      running = false;
      this.publish({ ...this.state, status: 'installing', progress: 100 });
      await this.adapter.relaunch();
    } catch (failure) {
      running = false;
      this.publish({ ...this.state, status: 'error', progress: null, error: updateErrorText(failure) });
    }
  }

  // A new check's answer replaces the offer; the one it replaces is released.
  private replaceCandidate(update: AvailableUpdate | null): void {
    const previous = this.candidate;
    this.candidate = update;
    if (previous && previous !== update) previous.close().catch(() => undefined);
  }

  private publish(state: UpdateState): void {
    this.store.set(state);
  }
}
