// The page's start: ask for the installation ID, then render the main window over the page's
// services (built by the composition root over the shell's bridge; outside the shell commands fail
// and the service client uses the web view's own fetch).
import { render } from 'preact';
import { App, INIT_FAILED_TEXT } from './App';
import type { PageServices } from './page-services';

export async function bootstrap(root: HTMLElement, services: PageServices): Promise<void> {
  let installationId: string;
  try {
    installationId = await services.initInstallationId();
  } catch {
    render(<p class="init-failed">{INIT_FAILED_TEXT}</p>, root);
    services.window.showWindowOnce().catch(() => undefined);
    return;
  }
  render(<App installationId={installationId} services={services} />, root);
}
