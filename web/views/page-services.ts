// What the main window's views reach outside themselves: the match screen's controller, the
// console-log panel's state, the overlay road, the window bridge, the service client, the clock, the
// clipboard, the heartbeat and the hotkey re-apply. createPageServices is the page's composition
// root: it builds the one set and wires the overlay road to the match screen; tests hand their own.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import { createPageMatchScreen } from '../match/page-match-screen';
import type { MatchScreen } from '../match/match-screen';
import { api as pageApi, type ApiClient } from '../service/api-client';
import { systemClock, type Clock } from '../service/clock';
import { ConsoleStatusPanelState } from '../settings/console-status-panel';
import { heartbeatSender } from '../service/heartbeat';
import { reapplyStoredOpeningHotkey } from '../settings/opening-hotkey';
import { pageBridge, type ListenEvent } from '../service/shell';
import { createWindowBridge, type WindowBridge } from '../service/window-bridge';
import { defaultOverlayRoadOptions, startOverlayRoad } from '../overlay/overlay-road';

export type ViewApi = Pick<ApiClient, 'recommendDraft' | 'createIncident' | 'getOwnIncidents' | 'getPlayer' | 'searchPlayerProfiles'>;

export interface PageServices {
  screen: MatchScreen;
  consolePanel: ConsoleStatusPanelState;
  /** Starts the overlay road over the started screen; the returned function ends it. */
  startOverlayRoad(): () => void;
  window: WindowBridge;
  api: ViewApi;
  /** The clock of the views' own timers (the draft recommender's wait). */
  clock: Clock;
  listen: ListenEvent;
  writeClipboard(text: string): Promise<void>;
  heartbeat: { start(): void; stop(): void };
  reapplyOpeningHotkey(): Promise<void>;
}

/** Wires a console-log panel to a match screen: every snapshot's read state, and the found or empty status. */
export function createConsolePanelFor(screen: MatchScreen, shell = pageBridge): ConsoleStatusPanelState {
  return new ConsoleStatusPanelState({
    shell,
    onState: (state) => screen.setConsoleReadState(state),
    onStatus: (snapshot) => screen.handleConsoleStatus(snapshot),
  });
}

export function createPageServices(): PageServices {
  const screen = createPageMatchScreen();
  return {
    screen,
    consolePanel: createConsolePanelFor(screen),
    startOverlayRoad: () => startOverlayRoad(screen, pageBridge, defaultOverlayRoadOptions(pageBridge)),
    window: createWindowBridge(pageBridge.invoke),
    api: pageApi,
    clock: systemClock,
    listen: pageBridge.listen,
    writeClipboard: (text) => navigator.clipboard.writeText(text),
    heartbeat: heartbeatSender,
    reapplyOpeningHotkey: () => reapplyStoredOpeningHotkey(),
  };
}

const PageServicesContext = createContext<PageServices | null>(null);

export const PageServicesProvider = PageServicesContext.Provider;

export function usePageServices(): PageServices {
  const services = useContext(PageServicesContext);
  if (!services) throw new Error('page services missing');
  return services;
}
