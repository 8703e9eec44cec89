// The page's side of the bridge to the back end: commands by name with JSON arguments, and
// named events. The shell injects `window.__orluBridge` at document start; this module is the
// only place that touches it. Names and types come from bridge-map.ts.
import type { CommandAnswer, CommandArgsParam, CommandName, EventName, EventPayload } from './bridge-map';

export interface BridgeEvent<T> {
  readonly event: string;
  readonly id: number;
  readonly payload: T;
}

export type EventHandler<T> = (event: BridgeEvent<T>) => void;
export type UnlistenFn = () => void;

// What the injected script offers (see docs/shell-commands.md).
export interface NativeBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  registerHandler(event: string, handler: EventHandler<unknown>): number;
  unregisterHandler(event: string, id: number): void;
}

declare global {
  interface Window {
    __orluBridge?: NativeBridge;
  }
}

const unavailable = 'bridge unavailable';

function nativeBridge(): NativeBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__orluBridge;
}

function errorText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

/** Whether the page runs inside the shell, which injects the bridge before the page's scripts. */
export function isInsideShell(): boolean {
  return nativeBridge() !== undefined;
}

// Calls a command; resolves with its JSON answer, rejects with the bare error text.
export function invoke<C extends CommandName>(command: C, ...args: CommandArgsParam<C>): Promise<CommandAnswer<C>> {
  const bridge = nativeBridge();
  if (!bridge) return Promise.reject(unavailable);
  try {
    return bridge.invoke(command, (args[0] ?? {}) as Record<string, unknown>).then(
      (value) => value as CommandAnswer<C>,
      (failure: unknown) => Promise.reject(errorText(failure)),
    );
  } catch (failure) {
    return Promise.reject(errorText(failure));
  }
}

// Subscribes to an event; resolves once the back end has registered the subscription. The
// returned function unsubscribes (at most once; later calls do nothing).
export async function listen<E extends EventName>(
  event: E,
  handler: EventHandler<EventPayload<E>>,
): Promise<UnlistenFn> {
  const bridge = nativeBridge();
  if (!bridge) throw unavailable;
  const handlerId = bridge.registerHandler(event, handler as EventHandler<unknown>);
  let eventId: number;
  try {
    eventId = await invoke('plugin:event|listen', { event, handler: handlerId });
  } catch (failure) {
    bridge.unregisterHandler(event, handlerId);
    throw failure;
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    bridge.unregisterHandler(event, handlerId);
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}
