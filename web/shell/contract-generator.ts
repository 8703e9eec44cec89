// Writes the page's side of the contracts in config/: the typed command and event maps
// (config/commands.json, config/events.json) and the overlay's action names
// (config/overlay-actions.json), as TypeScript modules kept in the tree. The back end's side is
// generated from the same files by CMake. The overlay's view-model (config/overlay-view-model.json)
// has both of its sides written by view-model-generator.ts.

import { viewModelHeaderSource, viewModelModuleSource } from './view-model-generator';

type Json = unknown;

interface CommandsFile {
  commands: Array<{ name: string; args: Array<[string, string]>; answer: string }>;
  shell_commands: Array<{ name: string; args?: string; answer: string; refused?: boolean }>;
}

interface EventsFile {
  events: Array<{ name: string; payload: string }>;
}

interface ActionsFile {
  actions: Array<{ name: string; carries: string[] }>;
}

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

const NO_ARGS = 'Record<string, never>';
const BUILT_IN_TYPES = new Set(['Record']);

function fail(message: string): never {
  throw new Error(`contracts: ${message}`);
}

function header(files: string): string {
  return `// Generated from ${files} by shell/contract-generator.ts\n// (npm run contracts); edit those files, not this one.\n`;
}

function quote(text: string): string {
  return `'${text.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`;
}

function propertyName(name: string): string {
  return /^[A-Za-z_$][\w$]*$/.test(name) ? name : quote(name);
}

function argsType(name: string, args: Array<[string, string]>): string {
  const members = args.flatMap(([key, kind]) => {
    if (MANAGED_KINDS.has(kind)) return [];
    const page = PAGE_KINDS[kind] ?? fail(`command ${name} has an argument ${key} of unknown kind ${kind}`);
    return [`${key}${page.optionalKey ? '?' : ''}: ${page.type}`];
  });
  return members.length === 0 ? NO_ARGS : `{ ${members.join('; ')} }`;
}

/** The backend-records types the texts name, sorted. */
function namedTypes(texts: string[]): string[] {
  const names = new Set<string>();
  for (const text of texts) for (const match of text.matchAll(/\b[A-Z][A-Za-z0-9]*\b/g)) names.add(match[0]);
  return [...names].filter((name) => !BUILT_IN_TYPES.has(name)).sort();
}

function unique(kind: string, names: string[]): void {
  const seen = new Set<string>();
  for (const name of names) {
    if (seen.has(name)) fail(`${kind} ${name} is listed twice`);
    seen.add(name);
  }
}

/** The module of the commands' and events' types, from config/commands.json and config/events.json. */
export function bridgeContractSource(commandsJson: Json, eventsJson: Json): string {
  const { commands, shell_commands: shellCommands } = commandsJson as CommandsFile;
  const { events } = eventsJson as EventsFile;
  unique('command', [...commands, ...shellCommands].map((command) => command.name));
  unique('event', events.map((event) => event.name));
  const imports = namedTypes([
    ...commands.map((command) => command.answer),
    ...shellCommands.flatMap((command) => [command.args ?? '', command.answer]),
    ...events.map((event) => event.payload),
  ]);
  const commandRows = [
    '  // The program\'s own commands (the back end\'s dispatcher).',
    ...commands.map(
      (command) => `  ${propertyName(command.name)}: { args: ${argsType(command.name, command.args)}; answer: ${command.answer} };`,
    ),
    '  // The shell\'s own commands.',
    ...shellCommands.map(
      (command) => `  ${propertyName(command.name)}: { args: ${command.args ?? NO_ARGS}; answer: ${command.answer} };`,
    ),
  ];
  const refused = shellCommands.filter((command) => command.refused === true).map((command) => quote(command.name));
  return [
    header('config/commands.json and config/events.json'),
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
    ...events.map((event) => `  ${quote(event.name)}: ${event.payload};`),
    '}',
    '',
  ].join('\n');
}

/** The module of the overlay's action names, from config/overlay-actions.json. */
export function overlayActionsSource(actionsJson: Json): string {
  const { actions } = actionsJson as ActionsFile;
  unique('overlay action', actions.map((action) => action.name));
  return [
    header('config/overlay-actions.json'),
    '/** The overlay\'s actions, as the event "native-overlay-action" names them. */',
    'export const OVERLAY_ACTION_NAMES = [',
    ...actions.map((action) => `  ${quote(action.name)},`),
    '] as const;',
    '',
    'export type OverlayActionName = (typeof OVERLAY_ACTION_NAMES)[number];',
    '',
  ].join('\n');
}

/** Each generated file's path from web/ and its text, from the config files' texts. */
export function generatedContracts(readConfig: (name: string) => string): Array<{ path: string; text: string }> {
  const json = (name: string): Json => JSON.parse(readConfig(name)) as Json;
  return [
    { path: 'shell/bridge-contract.generated.ts', text: bridgeContractSource(json('commands.json'), json('events.json')) },
    { path: 'shell/overlay-actions.generated.ts', text: overlayActionsSource(json('overlay-actions.json')) },
    { path: 'shell/overlay-view-model.generated.ts', text: viewModelModuleSource(json('overlay-view-model.json')) },
    { path: '../src/native_overlay/state/view_model.generated.h', text: viewModelHeaderSource(json('overlay-view-model.json')) },
  ];
}
