// What the main window's views reach outside themselves: the match screen's controller, the
// console-log panel's state, the overlay road, the window bridge, the service client, the update
// controller, the clock, the clipboard, the heartbeat and the hotkey re-apply. createPageServices
// is the page's composition root: the one place that creates the shell, the service client, the
// models and the roads, and hands them down; no module creates one when it is loaded. Tests hand
// their own set.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import { MatchScreen } from '../match/match-screen';
import { createApiClient, type ApiClient } from '../service/api-client';
import { systemClock, type Clock } from '../service/clock';
import { createPageHeartbeatAdapter, HeartbeatSender } from '../service/heartbeat';
import { createInstallationIdSource, pageStorage } from '../service/installation-id';
import { createPageShell, type InvokeCommand, type ListenEvent, type ShellBridge } from '../service/shell';
import { createWindowBridge, type WindowBridge } from '../service/window-bridge';
import { ConsoleStatusPanelState } from '../settings/console-status-panel';
import { reapplyStoredOpeningHotkey } from '../settings/opening-hotkey';
import { createShellUpdateAdapter } from '../settings/shell-updater';
import { UpdateController } from '../settings/update-controller';
import type { OverlayRoadParts } from '../overlay/overlay-road';
import { OverlaySnapshotPublisher } from '../overlay/overlay-publisher';
import { startWhenLoaded } from './later-parts';

export type ViewApi = Pick<ApiClient, 'recommendDraft' | 'createIncident' | 'getOwnIncidents' | 'getPlayer' | 'searchPlayerProfiles'>;

export interface PageServices {
  /** Asks the back end once for the installation ID; the service client sends it from then on. */
  initInstallationId(): Promise<string>;
  screen: MatchScreen;
  consolePanel: ConsoleStatusPanelState;
  /** Starts the overlay road over the started screen (its chunk loads first, after the first
   * paint); the returned function ends it. */
  startOverlayRoad(): () => void;
  window: WindowBridge;
  api: ViewApi;
  /** The update flow the dialog, the settings row and the overlay share. */
  updates: UpdateController;
  /** Outside the shell no update check starts by itself. */
  insideShell: boolean;
  /** The clock of the views' own timers (the draft recommender's wait). */
  clock: Clock;
  invoke: InvokeCommand;
  listen: ListenEvent;
  writeClipboard(text: string): Promise<void>;
  heartbeat: { start(): void; stop(): void };
  reapplyOpeningHotkey(): Promise<void>;
}

/** Wires a console-log panel to a match screen: every snapshot's read state, and the found or empty status. */
export function createConsolePanelFor(screen: MatchScreen, shell: ShellBridge): ConsoleStatusPanelState {
  return new ConsoleStatusPanelState({
    shell,
    onState: (state) => screen.setConsoleReadState(state),
    onStatus: (snapshot) => screen.handleConsoleStatus(snapshot),
  });
}

const loadOverlayRoad = () => import('../overlay/overlay-road');

/** The page's one set of services over the bridge the shell injected (null outside the shell). */
export function createPageServices(bridge: ShellBridge | null): PageServices {
  const shell = createPageShell(bridge);
  const clock = systemClock;
  const storage = pageStorage();
  const installationIds = createInstallationIdSource();
  const api = createApiClient({ transport: shell.http, clock, orluId: installationIds.current });
  const heartbeat = new HeartbeatSender(createPageHeartbeatAdapter(shell, api), clock);
  const screen = new MatchScreen({
    shell,
    api,
    clock,
    storage,
    onHeartbeatAccount: (dotaId) => heartbeat.setDotaAccountId(dotaId),
  });
  const updates = new UpdateController(createShellUpdateAdapter(shell, clock), clock);
  const writeClipboard = (text: string) => navigator.clipboard.writeText(text);
  // The publisher's first revision is the time the page was built.
  const publisher = new OverlaySnapshotPublisher(shell.invoke, clock.now());
  const roadParts: OverlayRoadParts = { publisher, updates, installationId: installationIds.current, shell, api, clock, writeClipboard, storage };
  return {
    initInstallationId: () => installationIds.init((command, args) => shell.invoke(command, args), storage),
    screen,
    consolePanel: createConsolePanelFor(screen, shell),
    startOverlayRoad: () =>
      startWhenLoaded(loadOverlayRoad, (road) => road.startOverlayRoad(screen, shell, road.overlayRoadOptions(roadParts))),
    window: createWindowBridge(shell.invoke),
    api,
    updates,
    insideShell: shell.insideShell,
    clock,
    invoke: shell.invoke,
    listen: shell.listen,
    writeClipboard,
    heartbeat,
    reapplyOpeningHotkey: () => reapplyStoredOpeningHotkey(shell.invoke, storage),
  };
}

const PageServicesContext = createContext<PageServices | null>(null);

export const PageServicesProvider = PageServicesContext.Provider;

export function usePageServices(): PageServices {
  const services = useContext(PageServicesContext);
  if (!services) throw new Error('page services missing');
  return services;
}
