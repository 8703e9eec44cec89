// The page's start: connect the shell's bridge when the page runs inside it (outside, commands fail
// and the service client uses the web view's own fetch), ask for the installation ID, then render.
import { render } from 'preact';
import { initInstallationId } from '../service/installation-id';
import { connectShell } from '../service/shell';
import { showWindowOnce } from '../service/window-bridge';
import { invoke, isInsideShell, listen } from '../shell/bridge';
import { App, INIT_FAILED_TEXT } from './App';

export interface BootstrapOptions {
  root: HTMLElement;
  initId?: () => Promise<string>;
  showWindow?: () => Promise<void>;
}

export async function bootstrap({ root, initId = initInstallationId, showWindow = showWindowOnce }: BootstrapOptions): Promise<void> {
  if (isInsideShell()) connectShell({ invoke, listen });
  let installationId: string;
  try {
    installationId = await initId();
  } catch {
    render(<p class="init-failed">{INIT_FAILED_TEXT}</p>, root);
    showWindow().catch(() => undefined);
    return;
  }
  render(<App installationId={installationId} />, root);
}
