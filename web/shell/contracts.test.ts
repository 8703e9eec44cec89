import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { bridgeContractSource, commandsHeaderSource, eventsHeaderSource } from '../../tools/contracts/bridge-contract';
import { generatedContracts } from '../../tools/contracts/contracts';
import { overlayActionsHeaderSource } from '../../tools/contracts/overlay-actions';
import { viewModelHeaderSource, viewModelModuleSource } from '../../tools/contracts/view-model';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');
const readConfig = (name: string): string => readFileSync(join(root, 'config', name), 'utf8');

describe('the generated contract files', () => {
  // Both sides are kept in the tree: the page's modules and the back end's headers.
  it.each(generatedContracts(readConfig))('$path is what config/ generates (npm run contracts)', ({ path, text }) => {
    expect(readFileSync(join(root, path), 'utf8')).toBe(text);
  });
});

describe('the command and event generator', () => {
  const command = (fields: Record<string, unknown>) => ({ commands: [{ name: 'a', args: [], answer: 'null', ...fields }], shell_commands: [] });

  it('writes a command row with its thread and arguments, a shell command with its refusal and an event constant', () => {
    const commands = {
      commands: [{ name: 'save_note', args: [['app', 'app'], ['dotaId', 'dota_id']], thread: 'file_worker', answer: 'null' }, { name: 'plain', args: [], answer: 'null' }],
      shell_commands: [{ name: 'plugin:window|show', answer: 'null', refused: true }],
    };
    const header = commandsHeaderSource(commands);
    expect(header).toContain('  X(save_note, file_worker, ARG("app", app) ARG("dotaId", dota_id)) \\\n  X(plain, main,)\n');
    expect(header).toContain('  X("plugin:window|show", true)\n');
    expect(eventsHeaderSource({ events: [{ name: 'match-id-detected', payload: 'null' }] })).toContain(
      'inline constexpr std::string_view kMatchIdDetected = "match-id-detected";',
    );
  });

  it.each([
    ['an unknown argument kind', command({ args: [['x', 'number']] }), 'command a has an argument x of unknown kind number'],
    ['a name listed twice', { commands: [{ name: 'a', args: [], answer: 'null' }, { name: 'a', args: [], answer: 'null' }], shell_commands: [] }, 'command a is listed twice'],
    ['a name that is no identifier', command({ name: 'Save-Note' }), 'command name Save-Note is not a lower-case identifier'],
    ['an unknown thread', command({ thread: 'worker' }), 'command a runs on an unknown thread worker'],
    ['an argument key that is no identifier', command({ args: [['dota id', 'dota_id']] }), 'command a has an argument key dota id that is not an identifier'],
    ['a shell command outside plugin:', { commands: [], shell_commands: [{ name: 'window|show', answer: 'null' }] }, 'shell command name window|show is not plugin:<module>|<command>'],
  ])('refuses a command list with %s', (_, commands, message) => {
    expect(() => commandsHeaderSource(commands)).toThrow(`config/commands.json: ${message}`);
    expect(() => bridgeContractSource(commands, { events: [] })).toThrow(message);
  });

  it.each([
    ['a name that is not kebab case', [{ name: 'matchReset', payload: 'null' }], 'event name matchReset is not lower-case words'],
    ['a name listed twice', [{ name: 'match-reset', payload: 'null' }, { name: 'match-reset', payload: 'null' }], 'event match-reset is listed twice'],
  ])('refuses an event list with %s', (_, events, message) => {
    expect(() => eventsHeaderSource({ events })).toThrow(`config/events.json: ${message}`);
  });
});

describe('the overlay action generator', () => {
  it('writes which of the three values each action carries', () => {
    const header = overlayActionsHeaderSource({ actions: [{ name: 'note_append', carries: ['row_key', 'value'] }, { name: 'close', carries: [] }] });
    expect(header).toContain('  X(note_append, "note_append", true, false, true) \\\n  X(close, "close", false, false, false)\n');
  });

  it.each([
    ['an unknown carried key', [{ name: 'open', carries: ['row'] }], 'overlay action open carries an unknown key row'],
    ['a name listed twice', [{ name: 'open', carries: [] }, { name: 'open', carries: [] }], 'overlay action open is listed twice'],
  ])('refuses an action list with %s', (_, actions, message) => {
    expect(() => overlayActionsHeaderSource({ actions })).toThrow(`config/overlay-actions.json: ${message}`);
  });
});

type Record_ = { name: string; list?: string; fields: unknown[][]; checks?: unknown[] };

function schema(...records: Record_[]) {
  return {
    schema_version: 1,
    constants: { note_characters: 5, update_statuses: ['idle'], identity_labels: ['a', 'b'] },
    enums: [{ name: 'Mode', values: ['on', 'off'], fallback: 'off' }],
    records,
  };
}

const leaf: Record_ = { name: 'Leaf', list: 'Leaves', fields: [['label', 'text', '1..8'], ['count', 'u8']] };

describe('the view-model generator', () => {
  it('writes a nested text step with the nested field\'s bytes, and the page kinds of plain fields', () => {
    const root: Record_ = {
      name: 'Root',
      fields: [['leaf', 'Leaf'], ['leaves', 'Leaf[]', '0..3'], ['mode', 'Mode'], ['tag', 'text', '0..4']],
      checks: [['leaf.label', 'leaf label'], 'leaves', ['tag', 'tag']],
    };
    const header = viewModelHeaderSource(schema(leaf, root));
    expect(header).toContain('  TEXT(leaf.label, 1, 8, "leaf label") \\\n  STEP(leaves) \\\n  TEXT(tag, 0, 4, "tag")\n');
    expect(header).toContain('  X(Leaves, leaves)');
    expect(header).toContain('static constexpr Bounds leaves{0, 3};');
    const module = viewModelModuleSource(schema(leaf, root));
    expect(module).toContain("{ name: 'mode', kind: 'enum', values: MODE_VALUES, fallback: 'off' },");
    expect(module).toContain("{ name: 'count', kind: 'count', min: 0, max: 255 },");
    expect(module).toContain("  Root: 'leaf' | 'leaves';");
  });

  it('sanitizes an optional number by what the schema says it is: a Dota ID, or a count or place in its range', () => {
    const root: Record_ = {
      name: 'Root',
      fields: [['player', 'dota_id?'], ['friend', 'dota_id'], ['place', 'u32?', '1..4294967295'], ['stars', 'u8?']],
    };
    const header = viewModelHeaderSource(schema(root));
    expect(header).toContain('  X(std::optional<std::uint32_t>, player)');
    expect(header).toContain('  X(std::uint32_t, friend)');
    expect(header).toContain('static constexpr Bounds place{1, 4294967295};');
    const module = viewModelModuleSource(schema(root));
    expect(module).toContain("{ name: 'player', kind: 'dota_id' },");
    expect(module).toContain("{ name: 'friend', kind: 'special' },");
    expect(module).toContain("{ name: 'place', kind: 'optional_count', min: 1, max: 4294967295 },");
    expect(module).toContain("{ name: 'stars', kind: 'optional_count', min: 0, max: 255 },");
    expect(() => viewModelHeaderSource(schema({ name: 'Root', fields: [['player', 'dota_id?', '1..9']] }))).toThrow('Root.player: a dota_id? takes no limit');
  });

  it.each([
    ['an unknown type', [leaf, { name: 'Root', fields: [['x', 'u7']] }], 'Root.x: u7 is neither a scalar'],
    ['a record used before it is declared', [{ name: 'Root', fields: [['x', 'Leaf']] }, leaf], 'Root.x: Leaf is neither'],
    ['a list of a record without a list name', [{ ...leaf, list: undefined }, { name: 'Root', fields: [['x', 'Leaf[]']] }], 'Root.x: Leaf has no list name'],
    ['a text step on no field', [leaf, { name: 'Root', fields: [['leaf', 'Leaf']], checks: [['leaf.name', 'name']] }], 'Root checks leaf.name, which names no field'],
    ['a text step on a count', [{ ...leaf, checks: [['count', 'count']] }], 'Leaf checks count, which is no text with a byte range'],
    ['a limit that is no range', [{ name: 'Root', fields: [['x', 'text', '64']] }], 'Root.x: 64 is not a range a..b'],
    ['an unknown constant list', [{ name: 'Root', fields: [['x', 'text', 'statuses']] }], 'Root.x: no constant list statuses'],
  ] as Array<[string, Record_[], string]>)('refuses %s', (_name, records, message) => {
    expect(() => viewModelHeaderSource(schema(...records))).toThrow(message);
  });
});
