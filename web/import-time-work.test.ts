// @vitest-environment node
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { importTimeWork, pageImportTimeWork, pageModules } from './import-time-work';

describe('work a module does when loaded', () => {
  it.each<[string, string, string[]]>([
    [
      'the service client created at import',
      "import { createApiClient } from './api-client';\nexport const api = createApiClient();\n",
      ['2: createApiClient(…) runs at import'],
    ],
    [
      'a publisher constructed at import',
      "import { OverlaySnapshotPublisher } from './overlay-publisher';\nimport { pageBridge } from '../service/shell';\n" +
        'export const overlayPublisher = new OverlaySnapshotPublisher(pageBridge.invoke, Date.now());\n',
      ['3: new OverlaySnapshotPublisher(…) runs at import'],
    ],
    [
      'a connection kept in a module variable',
      'let connected: object | null = null;\nexport function connect(bridge: object) {\n  connected = bridge;\n  return connected;\n}\n',
      ['1: module state "connected"'],
    ],
    [
      'its own exported factory, called at import',
      'export function createApiClient() {\n  return {};\n}\nexport const api = createApiClient();\n',
      ['4: createApiClient(…) runs at import'],
    ],
    [
      'its own class constructed by a static field',
      'class Sender {}\nexport class Holder {\n  static one = new Sender();\n}\n',
      ['3: new Sender(…) runs at import'],
    ],
    ['a namespace import called', "import * as heartbeat from './heartbeat';\nheartbeat.startSending();\n", ['2: heartbeat.startSending(…) runs at import']],
    [
      'a call inside an argument',
      "import { createWindowBridge } from './window-bridge';\nexport const bridges = [1].map(() => 0).concat(createWindowBridge(null) ? [1] : []);\n",
      ['2: createWindowBridge(…) runs at import'],
    ],
  ])('finds %s', (_name, source, expected) => {
    expect(importTimeWork('module.ts', source)).toEqual(expected);
  });

  it.each<[string, string]>([
    ['tables, sets and built-in calls', "const NAMES = new Set(['a']);\nexport const LIMIT = Math.max(1, NAMES.size);\nexport const FROZEN = Object.freeze({ a: 1 });\n"],
    ["the UI library's context", "import { createContext } from 'preact';\nexport const Context = createContext(null);\n"],
    [
      'calls inside functions, arrows and instance fields',
      "import { createApiClient } from './api-client';\nexport function root() {\n  return createApiClient();\n}\n" +
        'export const later = () => createApiClient();\nexport class Model {\n  private api = createApiClient();\n}\n',
    ],
    ['data read from a JSON file', "import table from './catalog.json';\nexport const names = table.map((row: { name: string }) => row.name);\n"],
    ['type-only imports', "import type { ApiClient } from './api-client';\nexport type Client = ApiClient;\n"],
    ['methods of imported tables', "import { CATEGORIES } from './categories';\nexport const KEYS = CATEGORIES.map((category) => category.key);\n"],
    [
      'private combinators a check table is built of',
      "const required = (key: string) => key;\nfunction record(...keys: string[]) {\n  return keys;\n}\nexport const isPlayer = record(required('id'));\n",
    ],
  ])('passes %s', (_name, source) => {
    expect(importTimeWork('module.ts', source)).toEqual([]);
  });
});

describe('the modules the page loads', () => {
  const root = fileURLToPath(new URL('.', import.meta.url));

  it('are followed from the entry through every folder, and tests are not among them', () => {
    const modules = [...pageModules(join(root, 'main.tsx')).keys()].map((path) => relative(root, path));
    // overlay-road, PlayerCard and SettingsPanel are reached through import() alone.
    for (const module of ['views/page-services.ts', 'service/api-client.ts', 'settings/shell-updater.ts', 'match/match-screen.ts', 'overlay/overlay-road.ts', 'shell/bridge.ts', 'views/PlayerCard.tsx', 'views/SettingsPanel.tsx']) {
      expect(modules).toContain(module);
    }
    expect(modules.filter((path) => /\.test\.tsx?$|\/testing\//.test(path))).toEqual([]);
  });

  it('create no service and keep no state when loaded: the composition root does', () => {
    expect(pageImportTimeWork(root, 'main.tsx')).toEqual([]);
  });
});
