// The page tests' one fake of the web view's bridge: program commands answered by scripted
// handlers, events emitted by the test, and the shell's HTTP commands served from a FakeHandler
// with the body in chunks. The page's services take it as their shell; installNativeBridge puts it
// behind the page's own bridge module instead (window.__orluBridge), as the browser tests' stand-in
// shell does.
import type { EventHandler, NativeBridge } from '../../shell/bridge';
import type { CommandArgs, CommandName, EventName, EventPayload, InvokeCommand, ListenEvent } from '../../shell/bridge-map';
import type { ShellBridge, ShellEvent } from '../shell';
import { bodyText, type FakeHandler, type RecordedRequest } from './fake-http';

/** Answers with anything, so tests can also hand the page malformed answers. */
export type CommandHandler<C extends CommandName = CommandName> = (args: CommandArgs<C> | undefined) => unknown;

export interface CommandCallRecord {
  command: CommandName;
  args: Record<string, unknown> | undefined;
}

interface HttpRequestState {
  request: RecordedRequest;
  cancel?: (reason: string) => void;
}

export interface FakeShell extends ShellBridge {
  /** Every call in order, the shell's HTTP commands included. */
  calls: CommandCallRecord[];
  /** A command's answer: a value, a promise, or a thrown text (the rejection). */
  handle<C extends CommandName>(command: C, handler: CommandHandler<C>): void;
  emit<E extends EventName>(event: E, payload: EventPayload<E>): void;
  listenerCount(event: EventName): number;
  /** Registers a listener at once (listen's registration, without the wait). */
  listenNow(event: string, handler: (event: ShellEvent<unknown>) => void): () => void;
  /** Serves "plugin:http|*"; bodies go out in chunks of `chunkBytes`. */
  serveHttp(handler: FakeHandler, chunkBytes?: number): void;
  httpRequests(): RecordedRequest[];
  commandsCalled(prefix?: string): string[];
}

export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

export function createFakeShell(): FakeShell {
  const handlers = new Map<string, (args: unknown) => unknown>();
  const listeners = new Map<string, Set<(event: ShellEvent<unknown>) => void>>();
  const calls: CommandCallRecord[] = [];
  const requests = new Map<number, HttpRequestState>();
  const bodies = new Map<number, Uint8Array[]>();
  const recorded: RecordedRequest[] = [];
  let nextRid = 1;

  const shell: FakeShell = {
    calls,
    invoke: (async (command: CommandName, args?: Record<string, unknown>) => {
      calls.push({ command, args });
      const handler = handlers.get(command);
      if (!handler) throw `unknown command ${command}`;
      return await handler(args);
    }) as InvokeCommand,
    listen: (async <T>(event: string, handler: (event: ShellEvent<T>) => void) =>
      shell.listenNow(event, handler as (event: ShellEvent<unknown>) => void)) as ListenEvent,
    listenNow(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => {
        set.delete(handler);
      };
    },
    handle(command, handler) {
      handlers.set(command, handler as (args: unknown) => unknown);
    },
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    httpRequests: () => recorded,
    commandsCalled: (prefix = '') => calls.map((call) => call.command).filter((name) => name.startsWith(prefix)),
    serveHttp(handler, chunkBytes = 4) {
      shell.handle('plugin:http|fetch', (args) => {
        if (!args) throw 'missing arguments';
        const headers = Object.fromEntries(args.headers);
        const request: RecordedRequest = { url: String(args.url), method: String(args.method), headers };
        if (typeof args.body === 'string') request.body = args.body;
        recorded.push(request);
        const rid = nextRid++;
        requests.set(rid, { request });
        return rid;
      });
      shell.handle('plugin:http|fetch_send', async (args) => {
        const state = requests.get(Number(args?.['rid']));
        if (!state) throw 'unknown request';
        const cancelled = new Promise<never>((_, reject) => {
          state.cancel = reject;
        });
        const answer = await Promise.race([Promise.resolve(handler(state.request)), cancelled]);
        const bodyRid = nextRid++;
        const bytes = new TextEncoder().encode(bodyText(answer));
        const chunks: Uint8Array[] = [];
        for (let at = 0; at < bytes.length; at += chunkBytes) chunks.push(bytes.slice(at, at + chunkBytes));
        bodies.set(bodyRid, chunks);
        return { status: answer.status, statusText: '', url: state.request.url, headers: Object.entries(answer.headers ?? {}), bodyRid };
      });
      shell.handle('plugin:http|fetch_read_body', (args) => {
        const chunks = bodies.get(Number(args?.['rid']));
        if (!chunks) throw 'unknown body';
        const chunk = chunks.shift();
        return chunk ? { data: toBase64(chunk), done: false } : { data: '', done: true };
      });
      shell.handle('plugin:http|fetch_cancel', (args) => {
        requests.get(Number(args?.['rid']))?.cancel?.('request cancelled');
        return null;
      });
      shell.handle('plugin:http|fetch_cancel_body', (args) => {
        bodies.delete(Number(args?.['rid']));
        return null;
      });
    },
  };
  return shell;
}

/**
 * Installs the fake as the injected bridge (`window.__orluBridge`): the page's invoke reaches its
 * handlers (a thrown failure rejects with its text, as the real bridge does), and its emit reaches
 * the handlers the page registered. Returns the uninstall.
 */
export function installNativeBridge(fake: FakeShell): () => void {
  const unlistens = new Map<number, () => void>();
  let nextHandler = 1;
  let nextEvent = 1;
  fake.handle('plugin:event|listen', () => nextEvent++);
  fake.handle('plugin:event|unlisten', () => null);
  const bridge: NativeBridge = {
    invoke: (cmd, args) => (fake.invoke as (command: string, args: Record<string, unknown>) => Promise<unknown>)(cmd, args),
    registerHandler(event, handler: EventHandler<unknown>) {
      const id = nextHandler++;
      unlistens.set(id, fake.listenNow(event, ({ payload }) => handler({ event, id, payload })));
      return id;
    },
    unregisterHandler(_event, id) {
      unlistens.get(id)?.();
      unlistens.delete(id);
    },
  };
  window.__orluBridge = bridge;
  return () => {
    delete window.__orluBridge;
  };
}
