// The pieces every generated file is written with: its opening lines, quoted texts and the
// backslash-joined lines of a C++ macro.

/** Fails the generation with the config file's name before the message. */
export function failIn(file: string): (message: string) => never {
  return (message: string) => {
    throw new Error(`${file}: ${message}`);
  };
}

/** The opening comment of a file generated from `sources` (paths under the repository). */
export function generatedHeader(sources: string[]): string {
  const from = sources.join(' and ');
  return `// Generated from ${from} by tools/contracts\n// (npm run contracts in web/); edit ${sources.length > 1 ? 'those files' : 'that file'}, not this one.\n`;
}

/** The opening lines of a generated C++ header, left alone by clang-format. */
export function generatedCppHeader(sources: string[]): string {
  return `${generatedHeader(sources)}// clang-format off\n#pragma once\n`;
}

export const tsString = (text: string): string => `'${text.replace(/\\/g, '\\\\').replace(/'/g, "\\'")}'`;
export const cppString = (text: string): string => JSON.stringify(text);

/** A macro's lines, each ended by a backslash but the last. */
export function macro(head: string, lines: string[]): string {
  return [head, ...lines].map((line, index, all) => (index < all.length - 1 ? `${line} \\` : line)).join('\n');
}

/** Fails when a name is listed twice. */
export function requireUnique(fail: (message: string) => never, kind: string, names: string[]): void {
  const seen = new Set<string>();
  for (const name of names) {
    if (seen.has(name)) fail(`${kind} ${name} is listed twice`);
    seen.add(name);
  }
}
