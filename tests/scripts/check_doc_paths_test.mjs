// scripts/check-doc-paths.mjs over a small tree of its own, then over the repository.
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { documents, missingPaths, namedPaths, treeFiles } from "../../scripts/check-doc-paths.mjs";

const tree = mkdtempSync(join(tmpdir(), "doc-paths-"));
try {
  const write = (path, text = "") => {
    mkdirSync(dirname(join(tree, path)), { recursive: true });
    writeFileSync(join(tree, path), text);
  };
  write("scripts/run", "#!/bin/sh\n");
  chmodSync(join(tree, "scripts/run"), 0o755);
  write("tools/measure.py", "print()\n");
  write("tests/stores/fuzz/notes_fuzz.cpp");
  write("web/shell/bridge.generated.ts");
  write("docs/pictures/main.png");
  write("web/node_modules/vite/index.js");
  const readme = [
    "Run it:", // 1
    "", // 2
    "    scripts/run", // 3
    "    tools/measure.py --runs 3", // 4
    "", // 5
    "Targets in `tests/<module>/fuzz/`, seeds in `tests/<module>/corpus/`; the contracts", // 6
    "`web/shell/*.generated.ts`, built into `build/test/logs` and `build/release/bench/bench_*`.", // 7
    "Data in `$XDG_DATA_HOME/orlu`, `/tmp/kv`, the game's `game/dota/cfg/gamestate_integration`.", // 8
    "![picture](docs/pictures/main.png) [tests](docs/testing.md#top) [site](https://example.org/x)", // 9
    "`scripts/build test` builds; `scripts/gone` is gone; `ORLU_DIR=web/shell/ scripts/run`.", // 10
    "```", // 11
    "cd web && tools/measure.py", // 12
    "```", // 13
  ].join("\n");
  write("README.md", readme);
  write("docs/testing.md", "Back to [the README](../README.md), on to [a page](missing.md); `docs/pictures/`.\n");
  write("docs/notes.txt", "`scripts/none` is not in a Markdown file\n");

  assert.deepEqual(documents(tree), ["README.md", "docs/testing.md"]);
  assert.ok(!treeFiles(tree).some((file) => file.includes("node_modules")), "installed packages are no part of a clone");
  const tops = new Set(["scripts", "tools", "tests", "web", "docs", "build"]);
  assert.deepEqual(
    namedPaths(readme, tops).filter((named) => named.command).map((named) => `${named.line} ${named.path}`),
    ["3 scripts/run", "4 tools/measure.py", "10 scripts/build", "10 scripts/run", "12 tools/measure.py"],
  );
  assert.deepEqual(missingPaths(tree), [
    "README.md:4: path tools/measure.py is run as a command but is not an executable file",
    "README.md:6: path tests/<module>/corpus/ names nothing in the tree",
    "README.md:10: path scripts/build names nothing in the tree",
    "README.md:10: path scripts/gone names nothing in the tree",
    "README.md:12: path tools/measure.py is run as a command but is not an executable file",
    "docs/testing.md:1: link missing.md names nothing in the tree",
  ]);

  // A folder named with its slash needs a file below it; a file named as a folder is not one.
  write("README.md", "`scripts/run/` and `docs/pictures/main.png/`\n");
  assert.deepEqual(missingPaths(tree), [
    "README.md:1: path scripts/run/ names nothing in the tree",
    "README.md:1: path docs/pictures/main.png/ names nothing in the tree",
    "docs/testing.md:1: link missing.md names nothing in the tree",
  ]);
} finally {
  rmSync(tree, { recursive: true, force: true });
}

const repository = join(fileURLToPath(new URL(".", import.meta.url)), "..", "..");
const files = treeFiles(repository);
const tops = new Set(["build", ...files.filter((file) => file.includes("/")).map((file) => file.split("/")[0])]);
const readmePaths = namedPaths(readFileSync(join(repository, "README.md"), "utf8"), tops);
assert.ok(readmePaths.length > 20, `the README's paths are read (${readmePaths.length})`);
assert.ok(
  readmePaths.some((named) => named.command && named.path === "scripts/run") &&
    readmePaths.some((named) => named.command && named.path === "scripts/test-all"),
  "the README's set-up commands are checked as commands",
);
assert.deepEqual(missingPaths(repository, files), []);
console.log(`check-doc-paths: all cases pass (${documents(repository).length} documents)`);
