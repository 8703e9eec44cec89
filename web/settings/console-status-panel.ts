// The console-log panel's state: the back end's last console status, the log path being edited,
// a busy flag and an error text. It is the page's only subscriber of "console-status" and hands
// every snapshot on to the match screen through its status callbacks.
import type { Model } from '../service/model';
import type { ConsoleReadState, ConsoleStatusSnapshot } from '../shell/backend-records';
import { subscriptionEnd, type ShellBridge } from '../service/shell';
import { createWindowBridge, type WindowBridge } from '../service/window-bridge';

export const INITIAL_CONSOLE_SNAPSHOT: ConsoleStatusSnapshot = Object.freeze({
  state: 'waiting',
  players: [],
  status_players: [],
  match_id: null,
  game_mode: null,
  game_state: null,
  message: 'Ожидание команды status',
});

export const CONSOLE_PANEL_TEXTS = {
  configFailed: 'Не удалось прочитать настройку console.log',
  snapshotFailed: 'Не удалось получить status',
  rereadFailed: 'Ошибка повторного чтения status',
  savedRereadFailed: 'Путь сохранён, но повторное чтение status не удалось',
  saveFailed: 'Не удалось сохранить путь',
  noMatch: 'MatchID ещё не получен',
} as const;

export interface ConsolePanelView {
  readonly snapshot: ConsoleStatusSnapshot;
  readonly path: string;
  readonly busy: boolean;
  /** Empty when there is none. */
  readonly error: string;
}

/** What the match screen hears: `onState` for every snapshot, `onStatus` for "found" and "empty". */
export interface ConsoleStatusCallbacks {
  onState?(state: ConsoleReadState): void;
  onStatus?(snapshot: ConsoleStatusSnapshot): void;
}

export interface ConsoleStatusPanelOptions extends ConsoleStatusCallbacks {
  shell: Pick<ShellBridge, 'invoke' | 'listen'>;
  /** The window operations; by default those of `shell`. */
  window?: Pick<WindowBridge, 'beginSearchInput' | 'finishSearchInput'>;
}

/** "Матч 7 · DOTA_GAMEMODE_TURBO · …", leaving out empty parts; a notice without a match ID. */
export function consoleMatchLine(snapshot: ConsoleStatusSnapshot): string {
  if (snapshot.match_id === null) return CONSOLE_PANEL_TEXTS.noMatch;
  return [`Матч ${snapshot.match_id}`, snapshot.game_mode, snapshot.game_state]
    .filter((part): part is string => typeof part === 'string' && part !== '')
    .join(' · ');
}

function handsOnStatus(state: ConsoleReadState): boolean {
  return state === 'found' || state === 'empty';
}

export class ConsoleStatusPanelState implements Model<ConsolePanelView> {
  private view: ConsolePanelView = { snapshot: INITIAL_CONSOLE_SNAPSHOT, path: '', busy: false, error: '' };
  private readonly viewListeners = new Set<(view: ConsolePanelView) => void>();
  private readonly statusListeners = new Set<ConsoleStatusCallbacks>();
  private readonly shell: ConsoleStatusPanelOptions['shell'];
  private readonly window: NonNullable<ConsoleStatusPanelOptions['window']>;
  private started = false;
  private disposed = false;
  private unlisten: (() => void) | null = null;

  constructor(options: ConsoleStatusPanelOptions) {
    this.shell = options.shell;
    this.window = options.window ?? createWindowBridge(options.shell.invoke);
    const initial: ConsoleStatusCallbacks = {};
    if (options.onState) initial.onState = options.onState;
    if (options.onStatus) initial.onStatus = options.onStatus;
    this.statusListeners.add(initial);
  }

  getSnapshot(): ConsolePanelView {
    return this.view;
  }

  /** For the view: called with every new panel state. */
  subscribe(listener: (view: ConsolePanelView) => void): () => void {
    this.viewListeners.add(listener);
    return () => this.viewListeners.delete(listener);
  }

  /** For the match screen: hears the current snapshot at once, then every replacement. */
  subscribeStatus(callbacks: ConsoleStatusCallbacks): () => void {
    this.statusListeners.add(callbacks);
    if (this.started) tell(callbacks, this.view.snapshot);
    return () => this.statusListeners.delete(callbacks);
  }

  /** Builds the panel once: reports the initial snapshot, then subscribes and asks for the path and status together. */
  start(): void {
    if (this.started || this.disposed) return;
    this.started = true;
    this.replaceSnapshot(this.view.snapshot);
    this.unlisten = subscriptionEnd(this.shell.listen('console-status', (event) => this.replaceSnapshot(event.payload)));
    this.shell.invoke('get_console_log_config').then(
      (config) => this.update({ path: config.path }),
      () => this.update({ error: CONSOLE_PANEL_TEXTS.configFailed }),
    );
    this.shell.invoke('get_console_status_snapshot').then(
      (snapshot) => this.replaceSnapshot(snapshot),
      () => this.update({ error: CONSOLE_PANEL_TEXTS.snapshotFailed }),
    );
  }

  /** Ends the subscription (also one confirmed only later); answers arriving afterwards are dropped. */
  dispose(): void {
    this.disposed = true;
    this.unlisten?.();
    this.unlisten = null;
    this.viewListeners.clear();
    this.statusListeners.clear();
  }

  setPath(path: string): void {
    this.update({ path });
  }

  /** The path field took the focus: let the window take the keyboard over the game. */
  focusPath(): void {
    this.window.beginSearchInput().catch(() => undefined);
  }

  blurPath(): void {
    this.window.finishSearchInput().catch(() => undefined);
  }

  async reread(): Promise<void> {
    if (this.view.busy || !this.live()) return;
    this.update({ busy: true });
    try {
      await this.rereadNow();
    } finally {
      this.update({ busy: false });
    }
  }

  /** `failed`: the error text of a failed re-read. */
  private async rereadNow(failed: string = CONSOLE_PANEL_TEXTS.rereadFailed): Promise<void> {
    try {
      const snapshot = await this.shell.invoke('reread_last_status');
      this.replaceSnapshot(snapshot);
      this.update({ error: '' });
    } catch {
      this.update({ error: failed });
    }
  }

  /**
   * Sends the path as typed (the back end trims and checks it); a refusal keeps the typed text. An
   * accepted path is read at once, still busy, so the status block already in that log shows
   * without a press of the re-read button (the back end's own pass finds only new lines).
   */
  async savePath(): Promise<void> {
    if (this.view.busy || !this.live()) return;
    this.update({ busy: true });
    try {
      let config: { path: string };
      try {
        config = await this.shell.invoke('set_console_log_path', { path: this.view.path });
      } catch {
        this.update({ error: CONSOLE_PANEL_TEXTS.saveFailed });
        return;
      }
      this.update({ path: config.path, error: '' });
      // The save stands: a failed re-read after it must not read as a failed save.
      await this.rereadNow(CONSOLE_PANEL_TEXTS.savedRereadFailed);
    } finally {
      this.update({ busy: false });
      this.blurPath();
    }
  }

  private live(): boolean {
    return !this.disposed;
  }

  // Every replacement counts, also one equal to the snapshot before.
  private replaceSnapshot(snapshot: ConsoleStatusSnapshot): void {
    if (!this.live()) return;
    this.update({ snapshot });
    for (const callbacks of [...this.statusListeners]) tell(callbacks, snapshot);
  }

  private update(change: Partial<ConsolePanelView>): void {
    if (!this.live()) return;
    this.view = { ...this.view, ...change };
    for (const listener of [...this.viewListeners]) listener(this.view);
  }
}

function tell(callbacks: ConsoleStatusCallbacks, snapshot: ConsoleStatusSnapshot): void {
  callbacks.onState?.(snapshot.state);
  if (handsOnStatus(snapshot.state)) callbacks.onStatus?.(snapshot);
}
