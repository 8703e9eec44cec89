// The page's one way to the shell: the command call, the event subscription and the HTTP transport
// over the shell's HTTP commands. The page's composition root builds it from the web view's bridge.
// Command and event names and their types are those of web/shell/bridge-map.ts.
import type { InvokeCommand, ListenEvent } from '../shell/bridge-map';
import { createShellHttpTransport } from './shell-http';
import { webFetchTransport, type HttpTransport } from './transport';

export type { InvokeCommand, ListenEvent, ShellEvent } from '../shell/bridge-map';

export interface ShellBridge {
  readonly invoke: InvokeCommand;
  readonly listen: ListenEvent;
}

export interface PageShell extends ShellBridge {
  readonly http: HttpTransport;
  /** Whether the page runs inside the shell: outside it nothing is started on its own (update checks). */
  readonly insideShell: boolean;
}

export function createShellAdapter(bridge: ShellBridge): PageShell {
  const invoke: InvokeCommand = (command, ...args) => bridge.invoke(command, ...args);
  const listen: ListenEvent = (event, handler) => bridge.listen(event, handler);
  return { invoke, listen, http: createShellHttpTransport(invoke), insideShell: true };
}

const SHELL_UNAVAILABLE = 'shell unavailable';

// Outside the shell (a plain browser) commands fail and HTTP goes through the web view's own fetch.
const detachedShell: PageShell = {
  invoke: () => Promise.reject(SHELL_UNAVAILABLE),
  listen: () => Promise.reject(SHELL_UNAVAILABLE),
  http: webFetchTransport,
  insideShell: false,
};

/** The shell over the bridge it injected; without one, a shell whose commands fail with "shell
 * unavailable" and whose HTTP is the web view's fetch. */
export function createPageShell(bridge: ShellBridge | null): PageShell {
  return bridge === null ? detachedShell : createShellAdapter(bridge);
}

/**
 * The end of a subscription still being registered, usable at once: called before the shell has
 * registered it, it ends the subscription as soon as it is. A failed registration has nothing to end.
 */
export function subscriptionEnd(registering: Promise<() => void>): () => void {
  let ended = false;
  let stop: (() => void) | null = null;
  registering.then(
    (registered) => {
      if (ended) registered();
      else stop = registered;
    },
    () => undefined,
  );
  return () => {
    ended = true;
    stop?.();
    stop = null;
  };
}
