// A stand-in for the injected bridge in page tests: commands go to a handler of the test's
// choosing, events are sent with emit().
import type { EventHandler, NativeBridge } from './bridge';
import type { EventName, EventPayload } from './bridge-map';

export type CommandHandler = (cmd: string, args: Record<string, unknown>) => unknown;

export interface MockBridge {
  // Every call so far, in order.
  readonly calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  // Delivers an event to the page's registered handlers.
  emit<E extends EventName>(event: E, payload: EventPayload<E>): void;
  // Removes the stand-in.
  uninstall(): void;
}

// Installs the stand-in on `window`. A handler that throws (or returns a rejected promise)
// makes the call reject with the error's text, as the real bridge does.
export function installMockBridge(handler: CommandHandler): MockBridge {
  const calls: MockBridge['calls'] = [];
  const handlers = new Map<string, Map<number, EventHandler<unknown>>>();
  let nextHandler = 1;
  let nextEvent = 1;
  const bridge: NativeBridge = {
    async invoke(cmd, args) {
      calls.push({ cmd, args });
      if (cmd === 'plugin:event|listen') return nextEvent++;
      if (cmd === 'plugin:event|unlisten') return null;
      try {
        return await handler(cmd, args);
      } catch (failure) {
        throw failure instanceof Error ? failure.message : String(failure);
      }
    },
    registerHandler(event, fn) {
      const id = nextHandler++;
      if (!handlers.has(event)) handlers.set(event, new Map());
      handlers.get(event)?.set(id, fn);
      return id;
    },
    unregisterHandler(event, id) {
      handlers.get(event)?.delete(id);
    },
  };
  window.__orluBridge = bridge;
  return {
    calls,
    emit(event, payload) {
      for (const [id, fn] of [...(handlers.get(event) ?? new Map<number, EventHandler<unknown>>())]) {
        fn({ event, id, payload });
      }
    },
    uninstall() {
      delete window.__orluBridge;
    },
  };
}
