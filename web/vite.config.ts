import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import preact from '@preact/preset-vite';
import type { ManualChunkMeta } from 'rollup';
import { defineConfig } from 'vitest/config';

// config/app.json is the one source of the values the page shares with the back end; the build
// settings among them can be overridden from the environment (ORLU_SERVICE_BASE_URL, ...).
const configPath = fileURLToPath(new URL('../config/app.json', import.meta.url));
const appConfig = JSON.parse(readFileSync(configPath, 'utf8')) as Record<string, string>;
for (const key of ['service_base_url', 'product_channel_link', 'updater_endpoint']) {
  const override = process.env[`ORLU_${key.toUpperCase()}`];
  if (override) appConfig[key] = override;
}

// The engine gives a script that a chunk imports statically no integrity from the page's import
// map, so the page's policy of script hashes refuses it unless it is already loaded: each chunk may
// import statically only the first script. A module two later parts share (or the first script's
// own) goes into the first script; a module only one later part reaches stays in its chunk.
function sharedIntoFirstScript(id: string, { getModuleInfo }: ManualChunkMeta): string | undefined {
  const roots = new Set<string>();
  const seen = new Set<string>();
  for (const pending = [id]; pending.length > 0; ) {
    const current = pending.pop() ?? '';
    if (seen.has(current)) continue;
    seen.add(current);
    const info = getModuleInfo(current);
    if (!info) continue;
    if (info.isEntry) return 'index';
    if (info.dynamicImporters.length > 0) roots.add(current);
    pending.push(...info.importers);
  }
  return roots.size > 1 ? 'index' : undefined;
}

export default defineConfig({
  base: './',
  plugins: [preact()],
  define: {
    __ORLU_CONFIG__: JSON.stringify({
      productName: appConfig['product_name'],
      version: appConfig['version'],
      serviceBaseUrl: appConfig['service_base_url'],
      productChannelLink: appConfig['product_channel_link'],
    }),
  },
  // The bundle's texts as \u escapes: an all-ASCII script is kept by the engine in one byte a
  // character, where a single Cyrillic letter makes it keep the whole source in two.
  esbuild: { charset: 'ascii' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The program's own engine (WebKitGTK 2.50) runs ES2022 as written: class fields then need no
    // helper calls, and the script the engine parses before the page can answer is smaller. The
    // style sheet keeps the prefixes it was written and checked with.
    target: 'es2022',
    cssTarget: 'safari14',
    // The first script holds what the first screen needs; views opened later and the overlay road
    // come as chunks of their own through import(), each hashed like the rest. One stylesheet. The
    // back end embeds every file of the build.
    cssCodeSplit: false,
    modulePreload: false,
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        manualChunks: sharedIntoFirstScript,
        // The one stylesheet is named like the script: index-<hash>.css.
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.css')) ? 'assets/index-[hash][extname]' : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.ts', '**/*.test.tsx'],
    // The browser tests run on their own (vitest.browser.config.ts).
    exclude: ['node_modules/**', 'dist/**', 'browser-tests/**'],
    // Safety nets far above the slowest test on a loaded machine; every test waits on a state, and
    // a time-out only ends a test that would never pass.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
