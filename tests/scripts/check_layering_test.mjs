// scripts/check-layering.mjs over a small tree of its own, then over the repository.
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { moduleOrder, upwardIncludes, upwardPageImports } from "../../scripts/check-layering.mjs";

const tree = mkdtempSync(join(tmpdir(), "layering-"));
try {
  const write = (path, text) => {
    mkdirSync(dirname(join(tree, path)), { recursive: true });
    writeFileSync(join(tree, path), text);
  };
  write("CMakeLists.txt", "# the order (bottom first)\nset(ORLU_MODULES\n  base  # helpers (all)\n  mid\n  top)\n");
  write("src/mid/CMakeLists.txt", "add_subdirectory(low)\nadd_subdirectory(high)\n");
  write("src/base/text.h", '#include <string>\n#include "base/other.h"\n');
  write("src/mid/low/a.cpp", '#include "base/text.h"\n#include "mid/low/a.h"\n');
  write("src/mid/high/b.cpp", '#include "mid/low/a.h"\n#include "orlu/generated.h"\n');
  write("src/top/c.cpp", '#include "mid/high/b.h"\n');
  assert.deepEqual(moduleOrder(tree), ["base", "mid", "mid/low", "mid/high", "top"]);
  assert.deepEqual(upwardIncludes(tree), []);

  write("src/base/planted.cpp", '#include "top/c.h"\n');
  write("src/mid/low/planted.h", '#pragma once\n  #  include "mid/high/b.h"\n');
  assert.deepEqual(upwardIncludes(tree).sort(), [
    'src/base/planted.cpp:1: base includes top ("top/c.h"), a module above it',
    'src/mid/low/planted.h:2: mid/low includes mid/high ("mid/high/b.h"), a module above it',
  ]);

  // The page: imports down the folder order pass; one up (the half of a circle) fails, tests too.
  write("web/overlay/road.ts", "import { screen } from '../match/screen';\nimport type { Clock } from '../service/clock';\n");
  write("web/views/App.tsx", "import { road } from '../overlay/road';\nimport { render } from 'preact';\n");
  write("web/match/screen.ts", "export const screen = 1;\n// from '../overlay/road' in a comment\n");
  write("web/main.tsx", "import { App } from './views/App';\n");
  assert.deepEqual(upwardPageImports(tree), []);
  write("web/match/screen.ts", "import { x } from './parts';\nimport type { Road } from '../overlay/road';\n");
  write("web/service/clock.test.ts", "export { screen } from '../match/screen';\n");
  // Names over several lines, and a settings model reaching up into the match screen.
  write("web/settings/hotkey.ts", "// the hotkey row\nimport {\n  a,\n  b,\n} from '../match/screen';\nimport { c } from '../service/clock';\n");
  assert.deepEqual(upwardPageImports(tree).sort(), [
    "web/match/screen.ts:2: match imports overlay (\"../overlay/road\"), a folder above it",
    "web/service/clock.test.ts:1: service imports match (\"../match/screen\"), a folder above it",
    "web/settings/hotkey.ts:2: settings imports match (\"../match/screen\"), a folder above it",
  ]);
} finally {
  rmSync(tree, { recursive: true, force: true });
}

const repository = join(fileURLToPath(new URL(".", import.meta.url)), "..", "..");
assert.ok(moduleOrder(repository).length > 10, "the repository's module list is read");
assert.deepEqual(upwardIncludes(repository), []);
assert.deepEqual(upwardPageImports(repository), []);
console.log("check-layering: all cases pass");
