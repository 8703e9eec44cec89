#!/usr/bin/env node
// Checks that every repository path the README and docs/*.md name is in the tree, so that each
// command and link they give works on a fresh clone; prints each one that is not and fails.
//   check-doc-paths.mjs [ROOT]
// A path is a word in code (a `span`, an indented or fenced block) whose first folder is one of
// the tree's top folders, or the target of a Markdown link (relative to its document). Paths
// below build/ are the build's and are not checked. `<name>` stands for one folder or file name
// and `*` for part of one. A path run as a command (the first word of a code block's line or of a
// span with arguments, or a word after `&&`, `;` or `|`) must also be executable.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, posix } from "node:path";
import { fileURLToPath } from "node:url";

const BUILT = "build";
const SKIPPED_FOLDERS = new Set([".git", "node_modules", BUILT]);

/** The documents checked: README.md and docs/*.md, as paths from the root. */
export function documents(root) {
  const docs = existsSync(join(root, "docs"))
    ? readdirSync(join(root, "docs"))
        .filter((name) => name.endsWith(".md"))
        .sort()
        .map((name) => `docs/${name}`)
    : [];
  return ["README.md", ...docs].filter((path) => existsSync(join(root, path)));
}

// The files a clone holds: git's tracked files and new ones it does not ignore; outside a git
// checkout, every file but the build's and the installed packages.
export function treeFiles(root) {
  try {
    const listed = execFileSync("git", ["-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
    return listed.split("\0").filter((path) => path !== "" && existsSync(join(root, path)));
  } catch {
    const files = [];
    const walk = (folder) => {
      for (const entry of readdirSync(join(root, folder), { withFileTypes: true })) {
        const path = folder === "" ? entry.name : `${folder}/${entry.name}`;
        if (entry.isDirectory()) {
          if (!SKIPPED_FOLDERS.has(entry.name)) walk(path);
        } else {
          files.push(path);
        }
      }
    };
    walk("");
    return files;
  }
}

// The code of a document, line by line with its line number: spans, indented blocks (four
// spaces after a blank line or another code line) and fenced blocks.
function codeLines(text) {
  const lines = text.split("\n");
  const code = [];
  let fenced = false;
  let indented = false;
  lines.forEach((line, index) => {
    const number = index + 1;
    if (/^\s*```/.test(line)) {
      fenced = !fenced;
      return;
    }
    if (fenced) {
      code.push({ line: number, text: line, block: true });
      return;
    }
    const previousBlank = index === 0 || lines[index - 1].trim() === "";
    indented = /^ {4}\S/.test(line) && (indented || previousBlank);
    if (indented) {
      code.push({ line: number, text: line.trim(), block: true });
      return;
    }
    for (const span of line.matchAll(/`([^`]+)`/g)) code.push({ line: number, text: span[1], block: false });
  });
  return code;
}

// A word as a path: quotes and brackets around it and a closing stop taken off, and the value
// of NAME=value.
function wordPath(word) {
  let path = word.replace(/^[("'[]+/, "").replace(/[)"',;:.\]]+$/, "");
  const assigned = path.lastIndexOf("=");
  if (assigned >= 0) path = path.slice(assigned + 1);
  return path;
}

/** The paths a document names: {path, line, command, link}. */
export function namedPaths(text, tops) {
  const named = [];
  for (const { line, text: code, block } of codeLines(text)) {
    const words = code.split(/\s+/).filter((word) => word !== "");
    // A block line starts with a command, a span only when it gives the command's arguments too.
    // Settings of the environment (NAME=value) may come before it.
    const startsWithCommand = block || words.length > 1;
    const first = words.findIndex((word) => !/^[A-Za-z_][A-Za-z0-9_]*=/.test(word));
    words.forEach((word, index) => {
      const path = wordPath(word);
      if (!path.includes("/") || path.includes("://") || /^[/$~-]/.test(path)) return;
      if (!tops.has(path.split("/")[0])) return;
      const command =
        (index === first && startsWithCommand) ||
        ["&&", ";", "|", "||"].includes(words[index - 1]) || /;$/.test(words[index - 1]);
      named.push({ path, line, command, link: false });
    });
  }
  text.split("\n").forEach((line, index) => {
    for (const link of line.matchAll(/\]\(([^)\s]+)\)/g)) {
      const target = link[1].replace(/#.*$/, "");
      if (target === "" || /^[a-z]+:/i.test(target)) continue;
      named.push({ path: target, line: index + 1, command: false, link: true });
    }
  });
  return named;
}

const escaped = (text) => text.replace(/[.+?^${}()|[\]\\]/g, "\\$&");

// The pattern of a named path: `<name>` one name, `*` part of one; a folder matches itself.
function pathPattern(path) {
  const folder = path.endsWith("/");
  const body = (folder ? path.slice(0, -1) : path)
    .split(/(<[^>/]+>|\*)/)
    .map((part) => (part === "*" ? "[^/]*" : part.startsWith("<") ? "[^/]+" : escaped(part)))
    .join("");
  return new RegExp(`^${body}${folder ? "/" : "(/|$)"}`);
}

/** What the documents under `root` name that the tree lacks, one line each. */
export function missingPaths(root, files = treeFiles(root)) {
  const tops = new Set([BUILT, ...files.filter((file) => file.includes("/")).map((file) => file.split("/")[0])]);
  const problems = [];
  for (const document of documents(root)) {
    const text = readFileSync(join(root, document), "utf8");
    for (const { path, line, command, link } of namedPaths(text, tops)) {
      const fromRoot = link ? posix.normalize(posix.join(posix.dirname(document), path)) : path.replace(/^\.\//, "");
      if (fromRoot === BUILT || fromRoot.startsWith(`${BUILT}/`)) continue;
      const pattern = pathPattern(fromRoot);
      const matches = files.filter((file) => pattern.test(file));
      const where = `${document}:${line}: ${link ? "link" : "path"} ${path}`;
      if (matches.length === 0) {
        problems.push(`${where} names nothing in the tree`);
      } else if (command && !matches.some((file) => file === fromRoot && (statSync(join(root, file)).mode & 0o111) !== 0)) {
        problems.push(`${where} is run as a command but is not an executable file`);
      }
    }
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = process.argv[2] ?? join(fileURLToPath(new URL(".", import.meta.url)), "..");
  const problems = missingPaths(root);
  for (const problem of problems) console.log(problem);
  process.exit(problems.length === 0 ? 0 : 1);
}
