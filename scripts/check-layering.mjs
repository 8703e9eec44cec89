#!/usr/bin/env node
// Fails when a back-end module includes a header of a module above it, or a page folder imports
// from one above it (which is also how an import circle between two folders shows). The back end's
// order is the one the root CMakeLists.txt builds in (ORLU_MODULES, bottom layer first), with a
// module's own add_subdirectory lines giving the order of its parts (native_overlay/state before
// native_overlay/renderer...); the page's is PAGE_FOLDERS, as the README's Layout lists web/.
// Usage: check-layering.mjs [ROOT] (the repository by default).
import { readFileSync, readdirSync, existsSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";

// The modules, bottom first, as paths under src/.
export function moduleOrder(root) {
  const cmake = readFileSync(join(root, "CMakeLists.txt"), "utf8").replace(/#.*/g, "");
  const list = cmake.match(/set\(ORLU_MODULES([^)]*)\)/);
  const names = list ? list[1].split(/\s+/).filter(Boolean) : [];
  if (names.length === 0) throw new Error("CMakeLists.txt has no ORLU_MODULES list");
  const order = [];
  const add = (module) => {
    order.push(module);
    const file = join(root, "src", module, "CMakeLists.txt");
    if (!existsSync(file)) return;
    for (const [, part] of readFileSync(file, "utf8").matchAll(/^\s*add_subdirectory\((\w+)\)/gm)) {
      add(`${module}/${part}`);
    }
  };
  names.forEach(add);
  return order;
}

// The module a path under src/ belongs to: the longest module that is a folder prefix of it.
function moduleOf(order, path) {
  let best = -1;
  order.forEach((module, index) => {
    if ((path.startsWith(`${module}/`) || path === module) &&
        (best < 0 || module.length > order[best].length)) {
      best = index;
    }
  });
  return best;
}

function* sourceFiles(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sourceFiles(path);
    else if (/\.(h|hpp|cpp|cc)$/.test(entry.name)) yield path;
  }
}

// Every include of a module above the including file's, as "file:line: text".
export function upwardIncludes(root) {
  const order = moduleOrder(root);
  const src = join(root, "src");
  const found = [];
  for (const file of sourceFiles(src)) {
    const path = relative(src, file).split(sep).join("/");
    const own = moduleOf(order, path);
    readFileSync(file, "utf8").split("\n").forEach((line, index) => {
      const include = line.match(/^\s*#\s*include\s+"([^"]+)"/);
      if (!include) return;
      const target = moduleOf(order, include[1]);
      if (own >= 0 && target > own) {
        found.push(`src/${path}:${index + 1}: ${order[own]} includes ${order[target]} ` +
                   `("${include[1]}"), a module above it`);
      }
    });
  }
  return found;
}

// The page's folders under web/, bottom first: the typed bridge, the service client, the shell's
// settings features (hotkey, updates, console-log panel), the match screen, the overlay road
// (which reads the match screen), the views with the page's composition root. Other files are
// unchecked.
export const PAGE_FOLDERS = ["shell", "service", "settings", "match", "overlay", "views"];

function* pageFiles(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "node_modules") yield* pageFiles(path);
    } else if (/\.(ts|tsx)$/.test(entry.name)) {
      yield path;
    }
  }
}

// A relative import or re-export, its names over one line or several, or a bare import.
const PAGE_IMPORT = /^[ \t]*(?:(?:import|export)\b[^;'"]*?\bfrom\s+'(\.[^']*)'|import\s+'(\.[^']*)')/gm;

// Every relative import of a page folder above the importing file's, tests included, as
// "file:line: text".
export function upwardPageImports(root) {
  const web = join(root, "web");
  const found = [];
  for (const folder of PAGE_FOLDERS) {
    const own = PAGE_FOLDERS.indexOf(folder);
    if (!existsSync(join(web, folder))) continue;
    for (const file of pageFiles(join(web, folder))) {
      const path = relative(web, file).split(sep).join("/");
      const text = readFileSync(file, "utf8");
      for (const statement of text.matchAll(PAGE_IMPORT)) {
        const specifier = statement[1] ?? statement[2];
        const target = relative(web, join(dirname(file), specifier)).split(sep).join("/");
        const targetIndex = PAGE_FOLDERS.indexOf(target.split("/")[0]);
        if (targetIndex > own) {
          const line = text.slice(0, statement.index).split("\n").length;
          found.push(`web/${path}:${line}: ${folder} imports ${PAGE_FOLDERS[targetIndex]} ` +
                     `("${specifier}"), a folder above it`);
        }
      }
    }
  }
  return found;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? join(fileURLToPath(new URL(".", import.meta.url)), "..");
  const found = [...upwardIncludes(root), ...upwardPageImports(root)];
  for (const line of found) console.error(line);
  if (found.length > 0) {
    console.error(`layering: ${found.length} upward include(s) or import(s)`);
    process.exit(1);
  }
  console.log("layering: no module includes one above it, no page folder imports one above it");
}
