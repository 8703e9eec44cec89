// Both sides of the bridge's names from config/commands.json (the commands the page calls) and
// config/events.json (the events the back end emits): the page's typed command and event maps,
// and the back end's command table rows and event names.

import { cppString, failIn, generatedCppHeader, generatedHeader, macro, requireUnique, tsString } from './generated-text';

type Json = unknown;

interface CommandsFile {
  commands: Array<{ name: string; args: Array<[string, string]>; thread?: string; answer: string }>;
  shell_commands: Array<{ name: string; args?: string; answer: string; refused?: boolean }>;
}

interface EventsFile {
  events: Array<{ name: string; payload: string }>;
}

const COMMANDS = 'config/commands.json';
const EVENTS = 'config/events.json';
const failCommands: (message: string) => never = failIn(COMMANDS);
const failEvents: (message: string) => never = failIn(EVENTS);

/** The page's type of each page-sent argument kind; the managed kinds are not sent by the page. */
const PAGE_KINDS: Readonly<Record<string, { type: string; optionalKey: boolean }>> = {
  text: { type: 'string', optionalKey: false },
  dota_id: { type: 'number', optionalKey: false },
  optional_text: { type: 'string | null', optionalKey: false },
  optional_text_map: { type: 'Record<string, string> | null', optionalKey: false },
  optional_any: { type: 'unknown', optionalKey: true },
  overlay_snapshot: { type: 'object', optionalKey: false },
};

const MANAGED_KINDS = new Set([
  'app',
  'overlay',
  'hotkey_state',
  'receiver',
  'store',
  'controller',
  'watcher',
  'notes_state',
  'installation_state',
]);

const THREADS = new Set(['main', 'file_worker']);
const NO_ARGS = 'Record<string, never>';
const BUILT_IN_TYPES = new Set(['Record']);

/** The commands file, its names, threads and argument keys and kinds checked. */
function readCommands(json: Json): CommandsFile {
  const file = json as CommandsFile;
  for (const command of file.commands) {
    if (!/^[a-z][a-z0-9_]*$/.test(command.name)) failCommands(`command name ${command.name} is not a lower-case identifier`);
    if (command.thread !== undefined && !THREADS.has(command.thread)) {
      failCommands(`command ${command.name} runs on an unknown thread ${command.thread}`);
    }
    for (const [key, kind] of command.args) {
      if (!/^[A-Za-z][A-Za-z0-9_]*$/.test(key)) failCommands(`command ${command.name} has an argument key ${key} that is not an identifier`);
      if (!MANAGED_KINDS.has(kind) && !(kind in PAGE_KINDS)) failCommands(`command ${command.name} has an argument ${key} of unknown kind ${kind}`);
    }
  }
  for (const command of file.shell_commands) {
    if (!/^plugin:[a-z]+\|[a-z_]+$/.test(command.name)) failCommands(`shell command name ${command.name} is not plugin:<module>|<command>`);
  }
  requireUnique(failCommands, 'command', [...file.commands, ...file.shell_commands].map((command) => command.name));
  return file;
}

function readEvents(json: Json): EventsFile {
  const file = json as EventsFile;
  for (const event of file.events) {
    if (!/^[a-z]+(-[a-z]+)*$/.test(event.name)) failEvents(`event name ${event.name} is not lower-case words joined by hyphens`);
  }
  requireUnique(failEvents, 'event', file.events.map((event) => event.name));
  return file;
}

function propertyName(name: string): string {
  return /^[A-Za-z_$][\w$]*$/.test(name) ? name : tsString(name);
}

function argsType(args: Array<[string, string]>): string {
  const members = args.flatMap(([key, kind]) => {
    const page = PAGE_KINDS[kind];
    return page ? [`${key}${page.optionalKey ? '?' : ''}: ${page.type}`] : [];
  });
  return members.length === 0 ? NO_ARGS : `{ ${members.join('; ')} }`;
}

/** The backend-records types the texts name, sorted. */
function namedTypes(texts: string[]): string[] {
  const names = new Set<string>();
  for (const text of texts) for (const match of text.matchAll(/\b[A-Z][A-Za-z0-9]*\b/g)) names.add(match[0]);
  return [...names].filter((name) => !BUILT_IN_TYPES.has(name)).sort();
}

/** The page's module of the commands' and events' types. */
export function bridgeContractSource(commandsJson: Json, eventsJson: Json): string {
  const { commands, shell_commands: shellCommands } = readCommands(commandsJson);
  const { events } = readEvents(eventsJson);
  const imports = namedTypes([
    ...commands.map((command) => command.answer),
    ...shellCommands.flatMap((command) => [command.args ?? '', command.answer]),
    ...events.map((event) => event.payload),
  ]);
  const commandRows = [
    '  // The program\'s own commands (the back end\'s dispatcher).',
    ...commands.map((command) => `  ${propertyName(command.name)}: { args: ${argsType(command.args)}; answer: ${command.answer} };`),
    '  // The shell\'s own commands.',
    ...shellCommands.map((command) => `  ${propertyName(command.name)}: { args: ${command.args ?? NO_ARGS}; answer: ${command.answer} };`),
  ];
  const refused = shellCommands.filter((command) => command.refused === true).map((command) => tsString(command.name));
  return [
    generatedHeader([COMMANDS, EVENTS]),
    `import type {\n${imports.map((name) => `  ${name},\n`).join('')}} from './backend-records';`,
    '',
    '/** Each command the page calls: the arguments it sends and the answer it gets. */',
    'export interface CommandTypes {',
    ...commandRows,
    '}',
    '',
    '/** Called by the page but refused by the shell on purpose. */',
    `export const REFUSED_COMMANDS = [${refused.join(', ')}] as const;`,
    '',
    '/** Each event the back end emits by a fixed name, with its payload. */',
    'export interface EventTypes {',
    ...events.map((event) => `  ${tsString(event.name)}: ${event.payload};`),
    '}',
    '',
  ].join('\n');
}

/** The back end's header of the command table rows. */
export function commandsHeaderSource(commandsJson: Json): string {
  const { commands, shell_commands: shellCommands } = readCommands(commandsJson);
  const rows = commands.map((command) => {
    const args = command.args.map(([key, kind]) => ` ARG(${cppString(key)}, ${kind})`).join('');
    return `  X(${command.name}, ${command.thread ?? 'main'},${args})`;
  });
  const shellRows = shellCommands.map((command) => `  X(${cppString(command.name)}, ${command.refused === true})`);
  return [
    generatedCppHeader([COMMANDS]),
    '// X(name, thread, ARGS) for each of the program\'s own commands, in the file\'s order: `name` is',
    '// the command\'s name and the prefix of its body\'s name (<name>_body), `thread` main or',
    '// file_worker, ARGS a sequence of ARG("key", kind), one for each argument in decoding order.',
    macro('#define ORLU_COMMANDS(X, ARG)', rows),
    '',
    '// X("name", refused) for each of the shell\'s own commands, in the file\'s order; a refused one',
    '// is called by the page and refused by the shell on purpose.',
    macro('#define ORLU_SHELL_COMMANDS(X)', shellRows),
    '// clang-format on',
    '',
  ].join('\n');
}

/** kName for an event "name", the words of its name in camel case. */
function eventConstant(name: string): string {
  return `k${name.split('-').map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join('')}`;
}

/** The back end's header of the event names. */
export function eventsHeaderSource(eventsJson: Json): string {
  const { events } = readEvents(eventsJson);
  return [
    generatedCppHeader([EVENTS]),
    '#include <string_view>',
    '',
    'namespace orlu::events {',
    '',
    ...events.map((event) => `inline constexpr std::string_view ${eventConstant(event.name)} = ${cppString(event.name)};`),
    '',
    '}  // namespace orlu::events',
    '// clang-format on',
    '',
  ].join('\n');
}
