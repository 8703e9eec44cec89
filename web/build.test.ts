// @vitest-environment node
import { readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import heroCatalog from './match/hero-catalog.json';

function filesUnder(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

const RANKS = ['rank_1', 'rank_2', 'rank_3', 'rank_4', 'rank_5', 'rank_6', 'rank_7', 'rank_8', 'rank_8b', 'rank_8c'].concat(
  [1, 2, 3, 4, 5].map((stars) => `stars_${stars}`),
);

// The scripts a built script loads, as paths under dist: through import("./x.js"), and a chunk's
// static imports (from"./x.js").
function loadedScripts(script: string, text: string): string[] {
  const folder = script.slice(0, script.lastIndexOf('/') + 1);
  return [...text.matchAll(/(?:import\(|from)"\.\/([\w.-]+\.js)"/g)].map((found) => `${folder}${found[1]}`);
}

// The parts the first screen does not need, each a chunk of its own loaded through import().
const LATER_PARTS = ['overlay-road', 'PlayerCard', 'SettingsPanel', 'OwnComplaintsPanel', 'ComplaintForm'];

// The back end embeds every file of the built page, so its file set is part of the contract.
describe('page build', () => {
  // A whole page build, with a bound far above its time on a loaded machine.
  it('gives the embedded file set: index, the first script, the chunks it loads, one stylesheet, the icon, heroes and ranks', () => {
    const here = fileURLToPath(new URL('.', import.meta.url));
    const dist = join(here, 'dist-test');
    rmSync(dist, { recursive: true, force: true });
    execFileSync('npx', ['vite', 'build', '--outDir', dist, '--logLevel', 'error'], { cwd: here });
    const files = filesUnder(dist).map((path) => `/${relative(dist, path)}`).sort();
    const html = readFileSync(join(dist, 'index.html'), 'utf8');
    const script = html.match(/<script type="module" crossorigin src="\.\/(assets\/index-[\w-]+\.js)"/)?.[1];
    const style = html.match(/<link rel="stylesheet" crossorigin href="\.\/(assets\/index-[\w-]+\.css)"/)?.[1];
    expect(script).toBeDefined();
    expect(style).toBeDefined();
    const entry = script ?? '';
    const read = (path: string) => readFileSync(join(dist, path), 'utf8');
    // Every script is reached from the first one, and every script one loads was built.
    const scripts = files.filter((path) => path.endsWith('.js')).map((path) => path.slice(1));
    const reached = new Set([entry]);
    const missing: string[] = [];
    for (const pending = [entry]; pending.length > 0; ) {
      const from = pending.pop() ?? '';
      for (const loaded of loadedScripts(from, read(from))) {
        if (!scripts.includes(loaded)) {
          missing.push(`${from} -> ${loaded}`);
        } else if (!reached.has(loaded)) {
          reached.add(loaded);
          pending.push(loaded);
        }
      }
    }
    expect(missing).toEqual([]);
    expect([...reached].sort()).toEqual(scripts);
    // A chunk imports statically only the first script: the engine would refuse any other under
    // the page's policy (it gives static imports no integrity from the import map).
    const staticImports = scripts.flatMap((path) =>
      [...read(path).matchAll(/from"\.\/([\w.-]+\.js)"/g)].map((found) => `assets/${found[1]}`).filter((name) => name !== entry),
    );
    expect(staticImports).toEqual([]);
    // The first script loads each later part through import() and holds none of them.
    const later = loadedScripts(entry, read(entry)).map((path) => path.replace(/^assets\/|-[\w-]{8}\.js$/g, ''));
    for (const part of LATER_PARTS) expect(later).toContain(part);
    const heroNames = heroCatalog.map((hero) => hero.name);
    expect(heroNames).toHaveLength(127);
    const expected = [
      '/index.html',
      ...scripts.map((path) => `/${path}`),
      `/${style}`,
      '/app-icon.png',
      '/heroes/placeholder.svg',
      ...heroNames.map((name) => `/heroes/${name}.png`),
      ...heroNames.map((name) => `/hero-thumbnails/${name}.png`),
      ...RANKS.map((name) => `/ranks/${name}.png`),
    ].sort();
    expect(files).toEqual(expected);
    expect(files.filter((path) => path.endsWith('.css'))).toEqual([`/${style}`]);
    expect(html).toContain('<title>orlu</title>');
    expect(html).toContain('<html lang="ru">');
    expect(html).toContain('<div id="root"></div>');
    expect(html).not.toContain('modulepreload');
    // All ASCII, so that the engine keeps each script's source one byte a character.
    for (const path of scripts) expect(readFileSync(join(dist, path)).every((byte) => byte < 0x80), path).toBe(true);
    rmSync(dist, { recursive: true, force: true });
  }, 600_000);
});
