// Every command the page calls and every event it hears, with their argument, answer and payload
// types. Callers get their types from here; the names and types come from config/commands.json
// and config/events.json (bridge-contract.generated.ts), the back end's table from the same files.
import type { UpdateDownloadEvent } from './backend-records';
import { REFUSED_COMMANDS as REFUSED, type CommandTypes, type EventTypes } from './bridge-contract.generated';

/** Called by the page but refused by the shell on purpose: the page may not show its own window. */
export const REFUSED_COMMANDS: readonly CommandName[] = REFUSED;

export type CommandName = keyof CommandTypes;
export type CommandArgs<C extends CommandName> = CommandTypes[C]['args'];
export type CommandAnswer<C extends CommandName> = CommandTypes[C]['answer'];
/** The argument list of a call: optional when the command needs no argument. */
export type CommandArgsParam<C extends CommandName> = {} extends CommandArgs<C>
  ? [args?: CommandArgs<C>]
  : [args: CommandArgs<C>];

/** Resolves with the command's JSON answer; rejects with the command's error text. */
export type InvokeCommand = <C extends CommandName>(command: C, ...args: CommandArgsParam<C>) => Promise<CommandAnswer<C>>;

/** The progress events of one download: the page names them when it starts the download. */
export type UpdateProgressEventName = `update-progress-${number}`;

export function updateProgressEventName(download: number): UpdateProgressEventName {
  return `update-progress-${download}`;
}

type FixedEventName = keyof EventTypes;
export type EventName = FixedEventName | UpdateProgressEventName;
export type EventPayload<E extends EventName> = E extends FixedEventName
  ? EventTypes[E]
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
