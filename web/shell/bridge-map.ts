// Every command the page calls and every event it hears, named once with their argument, answer
// and payload types. Callers get their types from here; bridge-map.test.ts checks the names
// against the back end's command table.
import type {
  BodyChunk,
  ConsoleLogConfig,
  ConsoleStatusSnapshot,
  CurrentMatchContext,
  FetchSendAnswer,
  GsiSnapshot,
  NativeOverlayAction,
  OverlayStateReply,
  UpdateCheckAnswer,
  UpdateDownloadEvent,
} from './backend-records';

/** A command's types; the value lists the argument keys the page sends (for the table check). */
export interface CommandSpec<Args, Answer> {
  readonly pageArgs: readonly string[];
  /** Never set: carries the types only. */
  readonly types?: { args: Args; answer: Answer };
}

type NoArgs = Record<string, never>;

function command<Args extends object, Answer>(...pageArgs: Array<keyof Args & string>): CommandSpec<Args, Answer> {
  return { pageArgs };
}

type RidArgs = { rid: number };
type WindowArgs = { label?: string };

export const COMMANDS = {
  // The program's own commands (the back end's dispatcher).
  initialize_installation_id: command<{ legacyId: string | null }, string>('legacyId'),
  hide_window: command<NoArgs, null>(),
  begin_search_input: command<NoArgs, null>(),
  finish_search_input: command<NoArgs, null>(),
  open_product_link: command<{ url: string }, null>('url'),
  get_console_log_config: command<NoArgs, ConsoleLogConfig>(),
  get_console_status_snapshot: command<NoArgs, ConsoleStatusSnapshot>(),
  set_console_log_path: command<{ path: string }, ConsoleLogConfig>('path'),
  reread_last_status: command<NoArgs, ConsoleStatusSnapshot>(),
  get_current_match_context: command<NoArgs, CurrentMatchContext | null>(),
  load_player_notes: command<{ legacyNotes: Record<string, string> | null }, Record<string, string>>('legacyNotes'),
  save_player_note: command<{ dotaId: number; text: string }, null>('dotaId', 'text'),
  delete_player_note: command<{ dotaId: number }, null>('dotaId'),
  get_device_fingerprint_hash: command<NoArgs, string | null>(),
  get_opening_hotkey: command<NoArgs, string>(),
  set_opening_hotkey: command<{ hotkey: string }, string>('hotkey'),
  get_local_gsi_snapshot: command<NoArgs, GsiSnapshot | null>(),
  update_native_overlay_state: command<{ snapshot: object }, OverlayStateReply>('snapshot'),
  diagnose_live_roster: command<{ gsiPayload?: unknown }, unknown>('gsiPayload'),
  // The shell's own commands, checked against the access table.
  'plugin:event|listen': command<{ event: string; handler: number }, number>(),
  'plugin:event|unlisten': command<{ event: string; eventId: number }, null>(),
  'plugin:app|name': command<NoArgs, string>(),
  'plugin:app|version': command<NoArgs, string>(),
  'plugin:app|identifier': command<NoArgs, string>(),
  'plugin:app|shell_version': command<NoArgs, string>(),
  'plugin:window|show': command<WindowArgs, null>(),
  'plugin:window|hide': command<WindowArgs, null>(),
  'plugin:window|minimize': command<WindowArgs, null>(),
  'plugin:http|fetch': command<
    { method: string; url: string; headers: [string, string][]; body: string | null; timeoutMs: number | null },
    number
  >(),
  'plugin:http|fetch_send': command<RidArgs, FetchSendAnswer>(),
  'plugin:http|fetch_read_body': command<RidArgs, BodyChunk>(),
  'plugin:http|fetch_cancel': command<RidArgs, null>(),
  'plugin:http|fetch_cancel_body': command<RidArgs, null>(),
  'plugin:updater|check': command<{ timeoutMs: number | null }, UpdateCheckAnswer | null>(),
  'plugin:updater|download_and_install': command<{ rid: number; onEvent: string; timeoutMs: number | null }, null>(),
  'plugin:resources|close': command<RidArgs, null>(),
  'plugin:process|restart': command<NoArgs, null>(),
} as const;

/** Called by the page but refused by the shell on purpose: the page may not show its own window. */
export const REFUSED_COMMANDS: readonly CommandName[] = ['plugin:window|show'];

type Commands = typeof COMMANDS;
export type CommandName = keyof Commands;
type SpecTypes<C extends CommandName> = NonNullable<Commands[C]['types']>;
export type CommandArgs<C extends CommandName> = SpecTypes<C>['args'];
export type CommandAnswer<C extends CommandName> = SpecTypes<C>['answer'];
/** The argument list of a call: optional when the command needs no argument. */
export type CommandArgsParam<C extends CommandName> = {} extends CommandArgs<C>
  ? [args?: CommandArgs<C>]
  : [args: CommandArgs<C>];

/** Resolves with the command's JSON answer; rejects with the command's error text. */
export type InvokeCommand = <C extends CommandName>(command: C, ...args: CommandArgsParam<C>) => Promise<CommandAnswer<C>>;

/** An event's payload type; the value carries nothing. */
export interface EventSpec<Payload> {
  readonly types?: { payload: Payload };
}

function event<Payload>(): EventSpec<Payload> {
  return {};
}

export const EVENTS = {
  'console-status': event<ConsoleStatusSnapshot>(),
  'match-id-detected': event<CurrentMatchContext>(),
  'match-reset': event<null>(),
  'native-overlay-action': event<NativeOverlayAction>(),
  'overlay-escape': event<null>(),
} as const;

/** The progress events of one download: the page names them when it starts the download. */
export type UpdateProgressEventName = `update-progress-${number}`;

export function updateProgressEventName(download: number): UpdateProgressEventName {
  return `update-progress-${download}`;
}

type FixedEventName = keyof typeof EVENTS;
export type EventName = FixedEventName | UpdateProgressEventName;
export type EventPayload<E extends EventName> = E extends FixedEventName
  ? NonNullable<(typeof EVENTS)[E]['types']>['payload']
  : UpdateDownloadEvent;

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

/** Resolves once the subscription is registered, with the function that ends it. */
export type ListenEvent = <E extends EventName>(
  event: E,
  handler: (event: ShellEvent<EventPayload<E>>) => void,
) => Promise<() => void>;
