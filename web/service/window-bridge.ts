// The few window operations the page asks for. Each resolves when the shell or the back end has
// answered and rejects with its failure text; callers ignore failures where that is harmless.
import type { CommandArgsParam, CommandName } from '../shell/bridge-map';
import type { InvokeCommand } from './shell';

const MAIN_WINDOW = { label: 'main' };

export interface WindowBridge {
  /** Asks the shell once per page load to show the main window; the refusal is ignored. */
  showWindowOnce(): Promise<void>;
  hideWindow(): Promise<void>;
  minimizeWindow(): Promise<void>;
  beginSearchInput(): Promise<void>;
  finishSearchInput(): Promise<void>;
  openProductLink(url: string): Promise<void>;
}

export function createWindowBridge(invoke: InvokeCommand): WindowBridge {
  let showAsked = false;
  const call = async <C extends CommandName>(command: C, ...args: CommandArgsParam<C>) => {
    await invoke(command, ...args);
  };
  return {
    async showWindowOnce() {
      if (showAsked) return;
      showAsked = true;
      // The page is not granted the show; the window appears only by the tray or the hotkey.
      await call('plugin:window|show', MAIN_WINDOW).catch(() => undefined);
    },
    hideWindow: () => call('hide_window'),
    minimizeWindow: () => call('plugin:window|minimize', MAIN_WINDOW),
    beginSearchInput: () => call('begin_search_input'),
    finishSearchInput: () => call('finish_search_input'),
    openProductLink: (url) => call('open_product_link', { url }),
  };
}
