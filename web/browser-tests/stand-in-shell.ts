// The stand-in shell of the browser tests: loaded before the page's module script, it installs the
// page tests' fake shell as the injected bridge, with answers for every back-end command the main window calls, and serves the
// shell's HTTP commands with the web view's fetch against the fake service. The test drives it
// through `window.__standIn` (events, recorded calls, stored notes).
import { createFakeShell, installNativeBridge, toBase64, type FakeShell } from '../service/testing/fake-shell';
import type { UpdateCheckAnswer } from '../shell/backend-records';
import type { CommandName, EventName, EventPayload } from '../shell/bridge-map';
import { NOT_RUNNING_STATUS } from '../views/testing/console-fixture';

export interface StandInConfig {
  /** The service origin compiled into the page; its requests go to `fakeServiceUrl` instead. */
  serviceBaseUrl: string;
  fakeServiceUrl: string;
  installationId: string;
}

export interface StandIn {
  calls: FakeShell['calls'];
  notes: Record<string, string>;
  emit<E extends EventName>(event: E, payload: EventPayload<E>): void;
  /** How many listeners of an event the page has registered. */
  listening(event: string): number;
  /** What the updater's next checks find (none at first); its downloads always fail. */
  offerUpdate(offer: UpdateCheckAnswer | null): void;
}

declare global {
  interface Window {
    __standInConfig: StandInConfig;
    __standIn: StandIn;
  }
}

const config = window.__standInConfig;
const notes: Record<string, string> = {};
const pending = new Map<number, { response: Promise<Response>; controller: AbortController }>();
const bodies = new Map<number, ReadableStreamDefaultReader<Uint8Array>>();
let nextRid = 1;

function serviceUrl(url: string): string {
  const base = config.serviceBaseUrl.replace(/\/$/, '');
  return url.startsWith(base) ? config.fakeServiceUrl.replace(/\/$/, '') + url.slice(base.length) : url;
}

const consoleStatus = NOT_RUNNING_STATUS;
// A page opened with "?console-status=unreadable" meets a back end that cannot tell its console status.
const consoleStatusUnreadable = new URLSearchParams(location.search).get('console-status') === 'unreadable';
/** Longer than the settings panel's path field shows at once. */
const CONSOLE_LOG_PATH =
  '/home/player-with-a-long-name/.local/share/Steam/steamapps/common/dota 2 beta/game/dota/console.log';

type Args = Record<string, unknown>;

let updateOffer: UpdateCheckAnswer | null = null;

const commands: Record<string, (args: Args) => unknown> = {
  initialize_installation_id: () => config.installationId,
  load_player_notes: () => ({ ...notes }),
  save_player_note: (args) => {
    notes[String(args['dotaId'])] = String(args['text']);
    return null;
  },
  delete_player_note: (args) => {
    delete notes[String(args['dotaId'])];
    return null;
  },
  get_current_match_context: () => null,
  get_local_gsi_snapshot: () => null,
  get_console_log_config: () => ({ path: CONSOLE_LOG_PATH }),
  get_console_status_snapshot: () => {
    if (consoleStatusUnreadable) throw 'console watcher unavailable';
    return consoleStatus;
  },
  reread_last_status: () => consoleStatus,
  set_console_log_path: (args) => ({ path: String(args['path']) }),
  get_opening_hotkey: () => 'Ctrl+Shift+D',
  set_opening_hotkey: (args) => String(args['hotkey']),
  get_device_fingerprint_hash: () => null,
  hide_window: () => null,
  begin_search_input: () => null,
  finish_search_input: () => null,
  open_product_link: () => null,
  update_native_overlay_state: (args) => ({ status: 'applied', revision: (args['snapshot'] as { revision: number }).revision }),
  'plugin:window|show': () => {
    throw 'window.show not allowed';
  },
  'plugin:window|minimize': () => null,
  'plugin:app|version': () => '1.0.6',
  'plugin:updater|check': () => updateOffer,
  'plugin:updater|download_and_install': () => {
    throw 'download failed';
  },
  'plugin:resources|close': () => null,
  'plugin:http|fetch': (args) => {
    const rid = nextRid++;
    const controller = new AbortController();
    const init: RequestInit = {
      method: String(args['method']),
      headers: args['headers'] as [string, string][],
      signal: controller.signal,
    };
    if (typeof args['body'] === 'string') init.body = args['body'];
    const response = fetch(serviceUrl(String(args['url'])), init);
    response.catch(() => undefined);
    pending.set(rid, { response, controller });
    return rid;
  },
  'plugin:http|fetch_send': async (args) => {
    const entry = pending.get(Number(args['rid']));
    if (!entry) throw 'unknown request';
    pending.delete(Number(args['rid']));
    const response = await entry.response;
    const bodyRid = nextRid++;
    if (response.body) bodies.set(bodyRid, response.body.getReader());
    return { status: response.status, statusText: response.statusText, url: response.url, headers: [...response.headers], bodyRid };
  },
  'plugin:http|fetch_read_body': async (args) => {
    const reader = bodies.get(Number(args['rid']));
    if (!reader) return { data: '', done: true };
    const chunk = await reader.read();
    if (chunk.done) {
      bodies.delete(Number(args['rid']));
      return { data: '', done: true };
    }
    return { data: toBase64(chunk.value), done: false };
  },
  'plugin:http|fetch_cancel': (args) => {
    pending.get(Number(args['rid']))?.controller.abort();
    pending.delete(Number(args['rid']));
    return null;
  },
  'plugin:http|fetch_cancel_body': (args) => {
    bodies.get(Number(args['rid']))?.cancel().catch(() => undefined);
    bodies.delete(Number(args['rid']));
    return null;
  },
};

const fake = createFakeShell();
for (const [command, handler] of Object.entries(commands)) {
  fake.handle(command as CommandName, (args) => handler((args ?? {}) as Args));
}
installNativeBridge(fake);

window.__standIn = {
  calls: fake.calls,
  notes,
  emit: (event, payload) => fake.emit(event, payload),
  listening: (event) => fake.listenerCount(event as EventName),
  offerUpdate: (offer) => {
    updateOffer = offer;
  },
};
