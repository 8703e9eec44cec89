// The main window's views over the match-screen harness: the fake shell, the scripted service, the
// manual clock, a recorded clipboard, and the App rendered into a jsdom container.
import { waitFor } from '@testing-library/preact';
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { screenHarness, type ScreenHarness, type ServiceRoute, readyService, BASE } from '../../match/testing/screen-harness';
import { createApiClient } from '../../service/api-client';
import { createFakeTransport, type RecordedRequest } from '../../service/testing/fake-http';
import { createWindowBridge } from '../../service/window-bridge';
import { overlayRoadOptions, startOverlayRoad } from '../../overlay/overlay-road';
import { OverlaySnapshotPublisher } from '../../overlay/overlay-publisher';
import { createShellUpdateAdapter } from '../../settings/shell-updater';
import { UpdateController } from '../../settings/update-controller';
import { App } from '../App';
import { loadLaterPart } from '../later-parts';
import { LATER_VIEWS } from '../MatchScreenView';
import { createConsolePanelFor, type PageServices } from '../page-services';
import type { ConsoleStatusSnapshot } from '../../shell/backend-records';
import { NOT_RUNNING_STATUS } from './console-fixture';

// The views' tests open the panels as if their chunks had arrived long before (a view opened
// before its chunk arrives is views/later-parts.test.tsx's case): each renders in the pass that
// opens it, inside the test's act().
await Promise.all(LATER_VIEWS.map((load) => loadLaterPart<unknown>(load)));

export const INSTALLATION_ID = '7f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b';

export interface ViewHarness extends ScreenHarness {
  root: HTMLElement;
  services: PageServices;
  clipboard: string[];
  clipboardFails: { value: boolean };
  viewRequests: RecordedRequest[];
  /** Lets pending promises and effects settle. */
  settle(): Promise<void>;
  /** Settles until `selector` is shown (a panel whose chunk loads on first use), then once more, and gives it. */
  opened(selector: string): Promise<HTMLElement>;
  /** Moves the manual clock and lets the views redraw. */
  advance(ms: number): Promise<void>;
  unmount(): void;
}

export interface RenderOptions {
  /** The back end's answer to the console panel's first status request (it fails when this throws). */
  consoleStatus?: () => ConsoleStatusSnapshot;
}

export function renderApp(
  route: ServiceRoute = readyService,
  overrides: Partial<PageServices> = {},
  { consoleStatus = () => NOT_RUNNING_STATUS }: RenderOptions = {},
): ViewHarness {
  const harness = screenHarness({ route, start: false });
  for (const command of ['hide_window', 'begin_search_input', 'finish_search_input', 'open_product_link', 'plugin:window|minimize']) {
    harness.shell.handle(command as 'hide_window', () => null);
  }
  harness.shell.handle('plugin:window|show', () => {
    throw 'not allowed';
  });
  harness.shell.handle('get_console_log_config', () => ({ path: '' }));
  harness.shell.handle('get_console_status_snapshot', consoleStatus);
  const fake = createFakeTransport((request) => route(request, new URL(request.url)) ?? { status: 404, body: {} });
  const viewRequests: RecordedRequest[] = [];
  const api = createApiClient({
    baseUrl: BASE,
    transport: (url, request) => {
      const recorded: RecordedRequest = { url, method: request.method, headers: { ...request.headers } };
      if (request.body !== undefined) recorded.body = request.body;
      viewRequests.push(recorded);
      return fake.transport(url, request);
    },
    clock: harness.clock,
    orluId: INSTALLATION_ID,
  });
  const clipboard: string[] = [];
  const clipboardFails = { value: false };
  const updates = new UpdateController(createShellUpdateAdapter(harness.shell, harness.clock), harness.clock);
  const writeClipboard = async (text: string) => {
    if (clipboardFails.value) throw new Error('denied');
    clipboard.push(text);
  };
  const services: PageServices = {
    initInstallationId: async () => INSTALLATION_ID,
    screen: harness.screen,
    consolePanel: createConsolePanelFor(harness.screen, harness.shell),
    // The overlay's requests go to the same scripted service as the screen's.
    startOverlayRoad: () =>
      startOverlayRoad(
        harness.screen,
        harness.shell,
        overlayRoadOptions({
          publisher: new OverlaySnapshotPublisher(harness.shell.invoke, harness.clock.now()),
          updates,
          installationId: () => INSTALLATION_ID,
          shell: harness.shell,
          api: harness.api,
          clock: harness.clock,
          writeClipboard,
        }),
      ),
    window: createWindowBridge(harness.shell.invoke),
    api,
    updates,
    insideShell: false,
    clock: harness.clock,
    invoke: harness.shell.invoke,
    listen: harness.shell.listen,
    writeClipboard,
    heartbeat: { start: () => undefined, stop: () => undefined },
    reapplyOpeningHotkey: async () => undefined,
    ...overrides,
  };
  const root = document.createElement('div');
  document.body.appendChild(root);
  act(() => render(<App installationId={INSTALLATION_ID} services={services} />, root));
  const settle = async () => {
    for (let round = 0; round < 4; round += 1) {
      await act(async () => {
        await harness.clock.flush();
      });
    }
  };
  return {
    ...harness,
    root,
    services,
    clipboard,
    clipboardFails,
    viewRequests,
    settle,
    opened: async (selector) => {
      let shown: HTMLElement | null = null;
      // The chunk is read and transformed by the test runner: a real wait, with a far safety net.
      await waitFor(
        async () => {
          await settle();
          shown = root.querySelector<HTMLElement>(selector);
          if (shown === null) throw new Error(`${selector} is not shown`);
        },
        { timeout: 60_000 },
      );
      // The view's own effects (its model's subscription) run once it is there.
      await settle();
      return shown as unknown as HTMLElement;
    },
    advance: async (ms) => {
      await act(async () => {
        await harness.clock.advance(ms);
      });
      await settle();
    },
    unmount: () => {
      render(null, root);
      root.remove();
    },
  };
}

export function text(element: Element | null | undefined): string {
  return element?.textContent ?? '';
}

export function button(root: ParentNode, label: string): HTMLButtonElement {
  const found = [...root.querySelectorAll('button')].find(
    (candidate) => candidate.textContent?.trim() === label || candidate.title === label,
  );
  if (!found) throw new Error(`no button ${label}`);
  return found;
}
