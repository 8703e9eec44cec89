// @vitest-environment node
// The shipped pictures are generated: regenerate them and compare bytes, so generator and files
// cannot drift; and check that every hero and every rank key has its picture at its size.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { heroById, heroIds } from './hero-catalog';
import { RANK_IMAGE_KEYS } from './rank-presentation';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const GENERATOR = join(ROOT, 'tools', 'icon_generator', 'generate_images.py');
const GENERATED_FOLDERS = ['icons', 'web/public'];

function filesUnder(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name));
}

function pngSize(bytes: Buffer): [number, number] {
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

let out: string;
// The generator draws every image (seconds of CPU, half a minute and more on a busy machine).
beforeAll(() => {
  out = mkdtempSync(join(tmpdir(), 'orlu-images-'));
  execFileSync('python3', [GENERATOR, '--out', out], { stdio: ['ignore', 'ignore', 'pipe'] });
}, 600_000);
afterAll(() => rmSync(out, { recursive: true, force: true }));

describe('generated images', () => {
  it('are exactly the committed files, and no other file sits in their folders', () => {
    const generated = GENERATED_FOLDERS.flatMap((folder) => filesUnder(join(out, folder))).map((path) => relative(out, path));
    const committed = GENERATED_FOLDERS.flatMap((folder) => filesUnder(join(ROOT, folder))).map((path) => relative(ROOT, path));
    expect(committed.sort()).toEqual(generated.sort());
    for (const path of generated) {
      expect(readFileSync(join(ROOT, path)).equals(readFileSync(join(out, path))), path).toBe(true);
    }
  });

  it('give every hero of the catalogue its portrait at 256 x 144 (Drow Ranger at 128 x 72)', () => {
    const heroes = readdirSync(join(ROOT, 'web/public/heroes'));
    expect(heroes).toHaveLength(128);
    expect(heroes).toContain('placeholder.svg');
    for (const id of heroIds()) {
      const icon = heroById(id)!.icon;
      const size = pngSize(readFileSync(join(ROOT, 'web/public', icon)));
      expect(size, icon).toEqual(id === 6 ? [128, 72] : [256, 144]);
    }
  });

  it('give every hero its half-size copy at 128 x 72, and nothing else sits beside them', () => {
    expect(readdirSync(join(ROOT, 'web/public/hero-thumbnails'))).toHaveLength(127);
    for (const id of heroIds()) {
      const thumbnail = heroById(id)!.thumbnail;
      expect(pngSize(readFileSync(join(ROOT, 'web/public', thumbnail))), thumbnail).toEqual([128, 72]);
    }
  });

  it('give every rank image key its 256 x 256 picture, and the bundle icons their sizes', () => {
    expect(readdirSync(join(ROOT, 'web/public/ranks')).sort()).toEqual(RANK_IMAGE_KEYS.map((key) => `${key}.png`).sort());
    for (const key of RANK_IMAGE_KEYS) expect(pngSize(readFileSync(join(ROOT, `web/public/ranks/${key}.png`)))).toEqual([256, 256]);
    expect(pngSize(readFileSync(join(ROOT, 'web/public/app-icon.png')))).toEqual([1254, 1254]);
    const bundle = JSON.parse(readFileSync(join(ROOT, 'config/app.json'), 'utf8')).bundle_icons as string[];
    for (const path of bundle.filter((p) => p.endsWith('.png'))) {
      const side = Number(/(\d+)x\d+(@2x)?/.exec(path)![1]) * (path.includes('@2x') ? 2 : 1);
      expect(pngSize(readFileSync(join(ROOT, path))), path).toEqual([side, side]);
    }
  });
});
