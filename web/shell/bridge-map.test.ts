import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { COMMANDS, EVENTS, REFUSED_COMMANDS, updateProgressEventName, type CommandName } from './bridge-map';

// The back end's sources, read as text: the names the page uses must be the names registered there.
const sourceRoot = join(dirname(fileURLToPath(import.meta.url)), '../../src');

function cppSources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return cppSources(path);
    return /\.(cpp|h)$/.test(entry.name) ? [readFileSync(path, 'utf8')] : [];
  });
}

const sources = cppSources(sourceRoot);

// Argument kinds the dispatcher fills from the managed state; every other kind comes from the page.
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

// The dispatcher's table: command_entry("name", {{"key", K::kind}, ...}, body[, thread]).
function dispatcherCommands(): Map<string, string[]> {
  const found = new Map<string, string[]>();
  for (const source of sources) {
    for (const entry of source.matchAll(/command_entry\(\s*"([^"]+)",\s*\{([^}]*(?:\}[^}]*)*?)\},\s*\w+(?:,\s*CommandThread::\w+)?\)/g)) {
      const pageArgs = [...(entry[2] ?? '').matchAll(/\{"(\w+)",\s*K::(\w+)\}/g)]
        .filter((arg) => !MANAGED_KINDS.has(arg[2] ?? ''))
        .map((arg) => arg[1] ?? '');
      found.set(entry[1] ?? '', pageArgs);
    }
  }
  return found;
}

// The shell's own commands: commands.add("plugin:...", ...) and add_async.
function shellCommands(): Set<string> {
  const found = new Set<string>();
  for (const source of sources) {
    for (const entry of source.matchAll(/\.add(?:_async)?\(\s*"(plugin:[^"]+)"/g)) found.add(entry[1] ?? '');
  }
  return found;
}

describe('the typed bridge map', () => {
  const dispatcher = dispatcherCommands();
  const shell = shellCommands();
  const pageNames = Object.keys(COMMANDS) as CommandName[];

  it('finds the back end command tables', () => {
    expect(dispatcher.size).toBeGreaterThan(10);
    expect(shell.size).toBeGreaterThan(10);
  });

  it('names exactly the commands the back end registers, and the refused ones', () => {
    const registered = [...dispatcher.keys(), ...shell].sort();
    const mapped = pageNames.filter((name) => !REFUSED_COMMANDS.includes(name)).sort();
    expect(mapped).toEqual(registered);
    for (const refused of REFUSED_COMMANDS) expect(registered).not.toContain(refused);
  });

  it('sends the argument keys the dispatcher reads from the page', () => {
    const pageArgs = Object.fromEntries(
      pageNames.filter((name) => dispatcher.has(name)).map((name) => [name, [...COMMANDS[name].pageArgs].sort()]),
    );
    const backEndArgs = Object.fromEntries([...dispatcher].map(([name, args]) => [name, [...args].sort()]));
    expect(pageArgs).toEqual(backEndArgs);
  });

  it.each(Object.keys(EVENTS))('hears "%s", an event the back end emits by that name', (event) => {
    expect(sources.some((source) => source.includes(`"${event}"`))).toBe(true);
  });

  it('names download progress events the shell accepts', () => {
    expect(updateProgressEventName(12)).toMatch(/^[A-Za-z0-9\-/:_]+$/);
  });
});
