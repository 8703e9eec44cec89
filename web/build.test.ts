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

// The back end embeds the built page, so its file set is part of the contract.
describe('page build', () => {
  // A whole page build, with a bound far above its time on a loaded machine.
  it('gives exactly the embedded file set: index, one script, one stylesheet, the icon, heroes and ranks', () => {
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
    const heroNames = heroCatalog.map((hero) => hero.name);
    expect(heroNames).toHaveLength(127);
    const expected = [
      '/index.html',
      `/${script}`,
      `/${style}`,
      '/app-icon.png',
      '/heroes/placeholder.svg',
      ...heroNames.map((name) => `/heroes/${name}.png`),
      ...heroNames.map((name) => `/hero-thumbnails/${name}.png`),
      ...RANKS.map((name) => `/ranks/${name}.png`),
    ].sort();
    expect(files).toEqual(expected);
    expect(files).toHaveLength(274);
    expect(html).toContain('<title>orlu</title>');
    expect(html).toContain('<html lang="ru">');
    expect(html).toContain('<div id="root"></div>');
    expect(html).not.toContain('modulepreload');
    // All ASCII, so that the engine keeps the script's source one byte a character.
    expect(readFileSync(join(dist, script ?? '')).every((byte) => byte < 0x80)).toBe(true);
    rmSync(dist, { recursive: true, force: true });
  }, 600_000);
});
