// The page's one way to the shell: the command call, the event subscription and the HTTP transport
// over the shell's HTTP commands. The bridge functions are handed in by the page's start.
import { createShellHttpTransport } from './shell-http';
import { webFetchTransport, type HttpTransport } from './transport';

/** Resolves with the command's JSON answer; rejects with the command's error text. */
export type InvokeCommand = <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

/** Resolves once the subscription is registered, with the function that ends it. */
export type ListenEvent = <T = unknown>(event: string, handler: (event: ShellEvent<T>) => void) => Promise<() => void>;

export interface ShellBridge {
  readonly invoke: InvokeCommand;
  readonly listen: ListenEvent;
}

export interface PageShell extends ShellBridge {
  readonly http: HttpTransport;
}

export function createShellAdapter(bridge: ShellBridge): PageShell {
  const invoke: InvokeCommand = (command, args) => bridge.invoke(command, args);
  const listen: ListenEvent = (event, handler) => bridge.listen(event, handler);
  return { invoke, listen, http: createShellHttpTransport(invoke) };
}

const SHELL_UNAVAILABLE = 'shell unavailable';

// Outside the shell (a plain browser) commands fail and HTTP goes through the web view's own fetch.
const detachedShell: PageShell = {
  invoke: () => Promise.reject(SHELL_UNAVAILABLE),
  listen: () => Promise.reject(SHELL_UNAVAILABLE),
  http: webFetchTransport,
};

let connected: PageShell | null = null;

/** Called once by the page's start with the bridge of the web view. */
export function connectShell(bridge: ShellBridge): PageShell {
  connected = createShellAdapter(bridge);
  return connected;
}

/** The connected shell, or one whose commands fail with "shell unavailable" and whose HTTP is plain fetch. */
export function pageShell(): PageShell {
  return connected ?? detachedShell;
}
