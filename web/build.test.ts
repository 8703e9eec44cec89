// @vitest-environment node
import { readdirSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

// The back end embeds the built page, so its shape is part of the contract.
describe('page build', () => {
  it('gives index.html with one script bundle and one stylesheet under ./assets', () => {
    const here = fileURLToPath(new URL('.', import.meta.url));
    const dist = join(here, 'dist-test');
    execFileSync('npx', ['vite', 'build', '--outDir', dist, '--logLevel', 'error'], { cwd: here });
    const assets = readdirSync(join(dist, 'assets'));
    expect(assets.filter((name) => name.endsWith('.js'))).toHaveLength(1);
    expect(assets.filter((name) => name.endsWith('.css'))).toHaveLength(1);
    const html = readFileSync(join(dist, 'index.html'), 'utf8');
    expect(html).toMatch(/src="\.\/assets\/index-[\w-]+\.js"/);
    expect(html).toMatch(/href="\.\/assets\/[\w-]+\.css"/);
    expect(html).not.toContain('modulepreload');
    expect(existsSync(join(dist, 'index.html'))).toBe(true);
  }, 60_000);
});
