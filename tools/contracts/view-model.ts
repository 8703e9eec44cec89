// Both sides of the overlay view-model from config/overlay-view-model.json: the back end's record
// table, limits and check steps, and the page's types, limits and field list for the sanitizing
// pass.

import { cppString, failIn, generatedCppHeader, generatedHeader, macro, tsString } from './generated-text';

interface SchemaFile {
  schema_version: number;
  constants: { note_characters: number; update_statuses: string[]; identity_labels: string[] };
  enums: Array<{ name: string; values: string[]; fallback?: string }>;
  records: Array<{ name: string; list?: string; fields: Array<[string, string, ...string[]]>; checks?: Array<string | [string, string]> }>;
}

interface Range {
  min: number;
  max: number;
}

/** How the page's sanitizing pass treats a field by itself; `special` ones it fills by hand. */
type PageKind =
  | 'text'
  | 'note'
  | 'optional_text'
  | 'one_of'
  | 'texts'
  | 'bool'
  | 'count'
  | 'optional_count'
  | 'dota_id'
  | 'wide_id'
  | 'optional_wide_id'
  | 'enum'
  | 'optional_enum'
  | 'special';

interface Field {
  name: string;
  base: string; // u8 ... f64, dota_id, bool, text, note, an enumeration or a record
  optional: boolean;
  list: boolean;
  bytes?: Range; // of a text, or of each text of a list
  entries?: Range; // of a list
  range?: Range; // of a count
  oneOf?: string; // the constant list of allowed texts
}

interface Model {
  file: SchemaFile;
  enums: Map<string, SchemaFile['enums'][number]>;
  records: Map<string, { name: string; list?: string; fields: Field[]; checks: Array<string | [string, string]> }>;
}

const SCHEMA = 'config/overlay-view-model.json';
const WIDTHS: Readonly<Record<string, number>> = { u8: 0xff, u16: 0xffff, u32: 0xffffffff };
const CPP_SCALARS: Readonly<Record<string, string>> = {
  u8: 'std::uint8_t',
  u16: 'std::uint16_t',
  u32: 'std::uint32_t',
  u64: 'std::uint64_t',
  f32: 'float',
  f64: 'double',
  dota_id: 'std::uint32_t',
  bool: 'bool',
  text: 'Text',
  note: 'Text',
};
const TS_SCALARS: Readonly<Record<string, string>> = {
  u8: 'number',
  u16: 'number',
  u32: 'number',
  u64: 'number',
  f32: 'number',
  f64: 'number',
  dota_id: 'number',
  bool: 'boolean',
  text: 'string',
  note: 'string',
};

const fail: (message: string) => never = failIn(SCHEMA);

function parseRange(text: string, where: string): Range {
  const match = /^(\d+)\.\.(\d+)$/.exec(text) ?? fail(`${where}: ${text} is not a range a..b`);
  return { min: Number(match[1]), max: Number(match[2]) };
}

function parseField(record: string, [name, type, limit, each]: [string, string, ...string[]], model: Model): Field {
  const where = `${record}.${name}`;
  const match = /^([A-Za-z0-9_]+)(\[\])?(\?)?$/.exec(type) ?? fail(`${where}: unknown type ${type}`);
  const field: Field = { name, base: match[1] as string, list: match[2] !== undefined, optional: match[3] !== undefined };
  const known = field.base in CPP_SCALARS || model.enums.has(field.base) || model.records.has(field.base);
  if (!known) fail(`${where}: ${field.base} is neither a scalar, an enumeration nor an earlier record`);
  if (field.list && field.base !== 'text' && !model.records.get(field.base)?.list) fail(`${where}: ${field.base} has no list name`);
  if (limit === undefined) return field;
  if (field.list) {
    field.entries = parseRange(limit, where);
    if (each !== undefined) field.bytes = parseRange(each, where);
  } else if (field.base === 'text' || field.base === 'note') {
    if (/^[a-z_]+$/.test(limit)) {
      if (!Array.isArray((model.file.constants as unknown as Record<string, unknown>)[limit])) fail(`${where}: no constant list ${limit}`);
      field.oneOf = limit;
    } else field.bytes = parseRange(limit, where);
  } else if (field.base in WIDTHS) field.range = parseRange(limit, where);
  else fail(`${where}: a ${type} takes no limit`);
  return field;
}

function readModel(json: unknown): Model {
  const file = json as SchemaFile;
  const model: Model = { file, enums: new Map(), records: new Map() };
  for (const entry of file.enums) {
    if (entry.fallback !== undefined && !entry.values.includes(entry.fallback)) fail(`${entry.name}: fallback ${entry.fallback} is no value`);
    model.enums.set(entry.name, entry);
  }
  for (const record of file.records) {
    if (model.records.has(record.name)) fail(`record ${record.name} is listed twice`);
    const fields = record.fields.map((field) => parseField(record.name, field, model));
    model.records.set(record.name, { name: record.name, fields, checks: record.checks ?? [], ...(record.list ? { list: record.list } : {}) });
  }
  for (const record of model.records.values()) for (const check of record.checks) if (Array.isArray(check)) textStep(model, record.name, check);
  return model;
}

/** The field a check's path names (field or field.field of a nested record) and its byte range. */
function textStep(model: Model, record: string, [path, label]: [string, string]): { path: string; bytes: Range; label: string } {
  let fields = model.records.get(record)?.fields ?? [];
  let field: Field | undefined;
  for (const name of path.split('.')) {
    if (field) fields = model.records.get(field.base)?.fields ?? [];
    field = fields.find((candidate) => candidate.name === name);
    if (!field) fail(`${record} checks ${path}, which names no field`);
  }
  const bytes = field?.bytes;
  if (!bytes || field?.list) fail(`${record} checks ${path}, which is no text with a byte range`);
  return { path, bytes, label };
}

function words(name: string): string[] {
  return name.split(/(?=[A-Z])/);
}

const macroName = (name: string) => `ORLU_${words(name).join('_').toUpperCase()}`;
const enumerator = (value: string) => `k${value.split('_').map((word) => word.charAt(0).toUpperCase() + word.slice(1)).join('')}`;
const valuesName = (name: string) => `${words(name).join('_').toUpperCase()}_VALUES`;

function cppType(field: Field, model: Model): string {
  let type = field.base in CPP_SCALARS ? (CPP_SCALARS[field.base] as string) : field.base;
  if (field.list) type = field.base === 'text' ? 'Texts' : (model.records.get(field.base)?.list as string);
  return field.optional ? `std::optional<${type}>` : type;
}

function tsType(field: Field): string {
  let type = TS_SCALARS[field.base] ?? field.base;
  if (field.list) type = `${type}[]`;
  return field.optional ? `${type} | null` : type;
}

function pageKind(field: Field, model: Model): PageKind {
  const { base, optional, list } = field;
  if (list) return base === 'text' && field.bytes ? 'texts' : 'special';
  if (base === 'text' || base === 'note') {
    if (field.oneOf && !optional) return 'one_of';
    if (!field.bytes) return 'special';
    if (optional) return 'optional_text';
    return base === 'note' ? 'note' : 'text';
  }
  if (base === 'bool' && !optional) return 'bool';
  // A Dota ID is its own type in the schema: a number 1..2^32-1 or nothing, never a count.
  if (base === 'dota_id') return optional ? 'dota_id' : 'special';
  if (base in WIDTHS) return optional ? 'optional_count' : 'count';
  if (base === 'u64') return optional ? 'optional_wide_id' : 'wide_id';
  const enumeration = model.enums.get(base);
  if (enumeration) return optional ? 'optional_enum' : enumeration.fallback !== undefined ? 'enum' : 'special';
  return 'special';
}

function boundsText(range: Range): string {
  return `{${range.min}, ${range.max}}`;
}

export function viewModelHeaderSource(json: unknown): string {
  const model = readModel(json);
  const { constants } = model.file;
  const out: string[] = [
    generatedCppHeader([SCHEMA]),
    '#include <array>',
    '#include <cstddef>',
    '#include <cstdint>',
    '#include <optional>',
    '#include <string>',
    '#include <string_view>',
    '#include <vector>',
    '',
    '#include "support/json_reader.h"',
    '',
    'namespace orlu::native_overlay {',
    '',
    `inline constexpr std::uint16_t kNativeOverlaySchemaVersion = ${model.file.schema_version};`,
    '// The characters (Unicode scalar values) a note or a note draft may hold.',
    `inline constexpr std::size_t kNoteCharacters = ${constants.note_characters};`,
    '// The texts a settings update status and a search result identity label may be.',
    `inline constexpr std::array<std::string_view, ${constants.update_statuses.length}> kUpdateStatuses = {${constants.update_statuses.map(cppString).join(', ')}};`,
    `inline constexpr std::array<std::string_view, ${constants.identity_labels.length}> kIdentityLabels = {${constants.identity_labels.map(cppString).join(', ')}};`,
    '',
    '// ---- Enumerations (texts in declared order; the first value is 0) ---------------------------',
    '',
  ];
  for (const { name, values } of model.enums.values()) {
    out.push(macro(`#define ${macroName(name)}(X)`, values.map((value) => `  X(${enumerator(value)}, ${cppString(value)})`)));
    out.push(`ORLU_JSON_ENUM(${name}, ${macroName(name)})`, '');
  }
  out.push(
    '// ---- Records, leaves first (fields in declared order) --------------------------------------',
    '',
    'using Text = std::string;',
    'using Texts = std::vector<std::string>;',
    '',
  );
  for (const record of model.records.values()) {
    out.push(macro(`#define ${macroName(record.name)}(X)`, record.fields.map((field) => `  X(${cppType(field, model)}, ${field.name})`)));
    out.push(`ORLU_JSON_RECORD(${record.name}, ${macroName(record.name)})`);
    if (record.list) out.push(`using ${record.list} = std::vector<${record.name}>;`);
    out.push('');
  }
  out.push(
    '// X(Record, ORLU_<RECORD>) for every record, leaves first.',
    macro('#define ORLU_VIEW_MODEL_RECORDS(X)', [...model.records.keys()].map((name) => `  X(${name}, ${macroName(name)})`)),
    '',
  );
  out.push(
    '// ---- Limits: Limits<Record>::field is the byte range of a text, the entries of a list or the',
    '// values of a count; field_each the byte range of each text of a list ----------------------',
    '',
    'struct Bounds {',
    '  std::size_t min;',
    '  std::size_t max;',
    '};',
    '',
    'template <class Record>',
    'struct Limits;',
    '',
  );
  for (const record of model.records.values()) {
    const members = record.fields.flatMap((field) => {
      const rows: string[] = [];
      const own = field.list ? field.entries : (field.bytes ?? field.range);
      if (own) rows.push(`  static constexpr Bounds ${field.name}${boundsText(own)};`);
      if (field.list && field.bytes) rows.push(`  static constexpr Bounds ${field.name}_each${boundsText(field.bytes)};`);
      return rows;
    });
    if (members.length > 0) out.push('template <>', `struct Limits<${record.name}> {`, ...members, '};', '');
  }
  out.push(
    '// ---- Check steps in their fixed order: TEXT(path, min bytes, max bytes, label) for a text rule,',
    '// STEP(name) for a step written by hand (see check_steps.h) -------------------------------------',
    '',
  );
  for (const record of model.records.values()) {
    if (record.checks.length === 0) continue;
    const steps = record.checks.map((check) => {
      if (typeof check === 'string') return `  STEP(${check})`;
      const { path, bytes, label } = textStep(model, record.name, check);
      return `  TEXT(${path}, ${bytes.min}, ${bytes.max}, ${cppString(label)})`;
    });
    out.push(macro(`#define ${macroName(record.name)}_CHECKS(TEXT, STEP)`, steps), '');
  }
  out.push('}  // namespace orlu::native_overlay', '// clang-format on', '');
  return out.join('\n');
}

function fieldEntry(field: Field, model: Model): string {
  const kind = pageKind(field, model);
  const parts = [`name: ${tsString(field.name)}`, `kind: ${tsString(kind)}`];
  if (kind === 'count' || kind === 'optional_count') {
    const range = field.range ?? { min: 0, max: WIDTHS[field.base] as number };
    parts.push(`min: ${range.min}`, `max: ${range.max}`);
  } else if (field.bytes && kind !== 'special') parts.push(`min: ${field.bytes.min}`, `max: ${field.bytes.max}`);
  if (kind === 'texts' && field.entries) parts.push(`entries: ${field.entries.max}`);
  if (kind === 'one_of') parts.push(`values: ${field.oneOf?.toUpperCase()}`);
  if (kind === 'enum' || kind === 'optional_enum') parts.push(`values: ${valuesName(field.base)}`);
  if (kind === 'enum') parts.push(`fallback: ${tsString(model.enums.get(field.base)?.fallback as string)}`);
  return `    { ${parts.join(', ')} },`;
}

export function viewModelModuleSource(json: unknown): string {
  const model = readModel(json);
  const { constants } = model.file;
  const out: string[] = [
    generatedHeader([SCHEMA]),
    `export const OVERLAY_SCHEMA_VERSION = ${model.file.schema_version};`,
    '/** The characters (code points) a note or a note draft may hold. */',
    `export const NOTE_CHARACTERS = ${constants.note_characters};`,
    `export const UPDATE_STATUSES = [${constants.update_statuses.map(tsString).join(', ')}] as const;`,
    `export const IDENTITY_LABELS = [${constants.identity_labels.map(tsString).join(', ')}] as const;`,
    '',
  ];
  for (const { name, values } of model.enums.values()) {
    out.push(`export const ${valuesName(name)} = [${values.map(tsString).join(', ')}] as const;`);
    out.push(`export type ${name} = (typeof ${valuesName(name)})[number];`);
  }
  for (const record of model.records.values()) {
    out.push('', `export interface ${record.name} {`, ...record.fields.map((field) => `  ${field.name}: ${tsType(field)};`), '}');
  }
  out.push('', '/** Every record by its name. */', 'export interface ViewModelRecords {');
  for (const name of model.records.keys()) out.push(`  ${name}: ${name};`);
  out.push('}', '', '/** The fields of each record that the sanitizing pass cannot clean by their kind alone. */', 'export interface SpecialFields {');
  for (const record of model.records.values()) {
    const special = record.fields.filter((field) => pageKind(field, model) === 'special').map((field) => tsString(field.name));
    out.push(`  ${record.name}: ${special.length > 0 ? special.join(' | ') : 'never'};`);
  }
  out.push(
    '}',
    '',
    '/** Each record\'s fields in declared order, with their kind and limits: bytes of a text (of each text',
    ' * of a list), values of a count, entries of a list of texts. */',
    'export const VIEW_MODEL_FIELDS = {',
  );
  for (const record of model.records.values()) {
    out.push(`  ${record.name}: [`, ...record.fields.map((field) => fieldEntry(field, model)), '  ],');
  }
  out.push('} as const;', '', '/** The byte range of each text and the entries of each list, by record and field. */', 'export const LIMITS = {');
  for (const record of model.records.values()) {
    const members = record.fields.flatMap((field) => {
      const own = field.list ? field.entries : (field.bytes ?? field.range);
      return own ? [`${field.name}: { min: ${own.min}, max: ${own.max} }`] : [];
    });
    if (members.length > 0) out.push(`  ${record.name}: { ${members.join(', ')} },`);
  }
  out.push('} as const;', '');
  return out.join('\n');
}
