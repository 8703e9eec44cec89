import { describe, expect, it } from 'vitest';
import { viewModelHeaderSource, viewModelModuleSource } from './view-model-generator';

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
