// The opening-hotkey row's state: the hotkey the back end holds, and the capture of a new one
// from the page's keyboard events. A refused combination leaves the back end's old hotkey in force.
import { Store, type Model } from '../service/model';
import type { KeyValueStorage } from '../service/installation-id';
import {
  DEFAULT_OPENING_HOTKEY,
  HOTKEY_CAPTURE_PROMPT,
  OVERLAY_ESCAPE_PAGE_EVENT,
  captureHotkey,
  getOpeningHotkey,
  pendingHotkeyText,
  setOpeningHotkey,
  storeOpeningHotkey,
} from './opening-hotkey';
import type { InvokeCommand } from '../service/shell';
import { createWindowBridge, type WindowBridge } from '../service/window-bridge';

export const HOTKEY_SETTING_TEXTS = {
  inputFailed: 'Не удалось включить ввод клавиши.',
  assignFailed: 'Не удалось назначить сочетание',
  resetFailed: 'Не удалось сбросить клавишу. Старая комбинация сохранена.',
  hint: 'Можно назначить одну клавишу или сочетание.',
} as const;

export interface HotkeySettingView {
  readonly current: string;
  readonly capturing: boolean;
  readonly prompt: string;
  /** Empty when there is none. */
  readonly error: string;
}

export interface HotkeySettingOptions {
  invoke: InvokeCommand;
  /** Where the capture listens: the page's window. */
  target: EventTarget;
  storage?: KeyValueStorage;
  window?: Pick<WindowBridge, 'beginSearchInput' | 'finishSearchInput'>;
}

export class HotkeySettingState implements Model<HotkeySettingView> {
  private readonly store = new Store<HotkeySettingView>({
    current: DEFAULT_OPENING_HOTKEY,
    capturing: false,
    prompt: HOTKEY_CAPTURE_PROMPT,
    error: '',
  });
  private readonly window: Pick<WindowBridge, 'beginSearchInput' | 'finishSearchInput'>;
  private disposed = false;
  private beginning = false;
  private stopCapture: (() => void) | null = null;

  constructor(private readonly options: HotkeySettingOptions) {
    this.window = options.window ?? createWindowBridge(options.invoke);
  }

  getSnapshot(): HotkeySettingView {
    return this.store.getSnapshot();
  }

  subscribe(listener: (view: HotkeySettingView) => void): () => void {
    return this.store.subscribe(listener);
  }

  private get view(): HotkeySettingView {
    return this.store.getSnapshot();
  }

  /** Asks the back end once for the hotkey it holds; a failed answer keeps the default. */
  start(): void {
    getOpeningHotkey(this.options.invoke).then(
      (current) => this.update({ current }),
      () => undefined,
    );
  }

  resetDisabled(): boolean {
    return this.view.capturing || this.view.current === DEFAULT_OPENING_HOTKEY;
  }

  /** "Изменить": lets the window take the keyboard, then captures. */
  async beginCapture(): Promise<void> {
    if (this.view.capturing || this.beginning || this.disposed) return;
    this.beginning = true;
    this.update({ error: '', prompt: HOTKEY_CAPTURE_PROMPT });
    try {
      await this.window.beginSearchInput();
    } catch {
      this.update({ error: HOTKEY_SETTING_TEXTS.inputFailed });
      return;
    } finally {
      this.beginning = false;
    }
    if (this.disposed) {
      this.window.finishSearchInput().catch(() => undefined);
      return;
    }
    this.listen();
    this.update({ capturing: true });
  }

  /** "Отмена". */
  cancelCapture(): void {
    this.endCapture();
  }

  /** "Сбросить": sends the default; a refusal keeps the old hotkey and says so. */
  async reset(): Promise<void> {
    this.update({ error: '' });
    try {
      const current = await setOpeningHotkey(DEFAULT_OPENING_HOTKEY, this.options.invoke);
      this.confirmed(current);
    } catch {
      this.update({ error: HOTKEY_SETTING_TEXTS.resetFailed });
    }
  }

  dispose(): void {
    this.endCapture();
    this.disposed = true;
    this.store.clearListeners();
  }

  private listen(): void {
    const { target } = this.options;
    const consume = (event: Event) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    const onKeyDown = (event: Event) => {
      const capture = captureHotkey(event as KeyboardEvent);
      if (!capture) return;
      consume(event);
      if (capture.kind === 'pending') {
        this.update({ prompt: capture.value });
        return;
      }
      this.endCapture();
      if (capture.kind === 'hotkey') void this.assign(capture.value);
    };
    const onKeyUp = (event: Event) => this.update({ prompt: pendingHotkeyText(event as KeyboardEvent) });
    const onOverlayEscape = (event: Event) => {
      consume(event);
      this.endCapture();
    };
    // The capture phase on the window runs before the main view's own Escape handling.
    target.addEventListener('keydown', onKeyDown, true);
    target.addEventListener('keyup', onKeyUp, true);
    target.addEventListener(OVERLAY_ESCAPE_PAGE_EVENT, onOverlayEscape, true);
    this.stopCapture = () => {
      target.removeEventListener('keydown', onKeyDown, true);
      target.removeEventListener('keyup', onKeyUp, true);
      target.removeEventListener(OVERLAY_ESCAPE_PAGE_EVENT, onOverlayEscape, true);
    };
  }

  private endCapture(): void {
    if (!this.stopCapture) return;
    this.stopCapture();
    this.stopCapture = null;
    this.update({ capturing: false, prompt: HOTKEY_CAPTURE_PROMPT });
    this.window.finishSearchInput().catch(() => undefined);
  }

  private async assign(hotkey: string): Promise<void> {
    try {
      const current = await setOpeningHotkey(hotkey, this.options.invoke);
      this.confirmed(current);
    } catch {
      this.update({ error: HOTKEY_SETTING_TEXTS.assignFailed });
    }
  }

  private confirmed(current: string): void {
    storeOpeningHotkey(current, this.options.storage);
    this.update({ current, error: '' });
  }

  private update(change: Partial<HotkeySettingView>): void {
    if (this.disposed) return;
    this.store.set({ ...this.view, ...change });
  }
}
