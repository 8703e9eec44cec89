// What the page's modules do when they are loaded, found by reading their source: module-level
// `let`/`var` state, and calls or constructions of the page's own code (a name imported from a
// relative path, a function the module exports, a class it declares). The page's one composition root
// (views/page-services.ts, called by main.tsx) creates the services; a module that creates one at
// import, or keeps a connection in a module variable, shows here.
import { readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';

const SOURCE_EXTENSIONS = ['.ts', '.tsx'];

function resolveRelative(from: string, specifier: string, exists: (path: string) => boolean): string | null {
  const base = resolve(dirname(from), specifier);
  for (const candidate of [base, ...SOURCE_EXTENSIONS.map((ext) => base + ext), ...SOURCE_EXTENSIONS.map((ext) => join(base, `index${ext}`))]) {
    if (SOURCE_EXTENSIONS.some((ext) => candidate.endsWith(ext)) && exists(candidate)) return candidate;
  }
  return null;
}

function isTypeOnly(clause: ts.ImportClause | undefined): boolean {
  if (!clause) return false;
  if (clause.isTypeOnly) return true;
  const bindings = clause.namedBindings;
  return clause.name === undefined && bindings !== undefined && ts.isNamedImports(bindings) && bindings.elements.every((element) => element.isTypeOnly);
}

/** The relative specifiers of a module's value imports, re-exports and import() calls (the chunks
 * loaded later are page modules too). */
function relativeImports(file: ts.SourceFile): string[] {
  const found: string[] = [];
  const add = (specifier: ts.Node | undefined) => {
    if (specifier && ts.isStringLiteral(specifier) && specifier.text.startsWith('.')) found.push(specifier.text);
  };
  for (const statement of file.statements) {
    add(
      (ts.isImportDeclaration(statement) && !isTypeOnly(statement.importClause)) ||
        (ts.isExportDeclaration(statement) && !statement.isTypeOnly)
        ? statement.moduleSpecifier
        : undefined,
    );
  }
  const visit = (node: ts.Node): void => {
    if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) add(node.arguments[0]);
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

/** The page's modules: every source file the entry reaches through relative imports, the entry first. */
export function pageModules(entry: string, read: (path: string) => string | null = readOrNull): Map<string, string> {
  const modules = new Map<string, string>();
  const pending = [resolve(entry)];
  for (let path = pending.pop(); path !== undefined; path = pending.pop()) {
    if (modules.has(path)) continue;
    const text = read(path);
    if (text === null) continue;
    modules.set(path, text);
    const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, false);
    for (const specifier of relativeImports(file)) {
      const target = resolveRelative(path, specifier, (candidate) => read(candidate) !== null);
      if (target) pending.push(target);
    }
  }
  return modules;
}

function readOrNull(path: string): string | null {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;
  }
}

const isExported = (node: ts.Node) =>
  ts.canHaveModifiers(node) && (ts.getModifiers(node) ?? []).some((modifier) => modifier.kind === ts.SyntaxKind.ExportKeyword);

// The names the page's own code goes by in a module: value imports from relative paths (data files
// aside), namespace imports among them, the functions the module exports and every class it
// declares. A module's private helpers (the combinators a check table is built of) stay out.
function ownNames(file: ts.SourceFile): { names: Set<string>; namespaces: Set<string> } {
  const names = new Set<string>();
  const namespaces = new Set<string>();
  for (const statement of file.statements) {
    if (ts.isImportDeclaration(statement) && ts.isStringLiteral(statement.moduleSpecifier)) {
      const from = statement.moduleSpecifier.text;
      const clause = statement.importClause;
      if (!from.startsWith('.') || from.endsWith('.json') || !clause || clause.isTypeOnly) continue;
      if (clause.name) names.add(clause.name.text);
      const bindings = clause.namedBindings;
      if (bindings && ts.isNamespaceImport(bindings)) namespaces.add(bindings.name.text);
      if (bindings && ts.isNamedImports(bindings)) {
        for (const element of bindings.elements) if (!element.isTypeOnly) names.add(element.name.text);
      }
    } else if (ts.isClassDeclaration(statement) && statement.name) {
      names.add(statement.name.text);
    } else if (ts.isFunctionDeclaration(statement) && statement.name && isExported(statement)) {
      names.add(statement.name.text);
    } else if (ts.isVariableStatement(statement)) {
      for (const declaration of statement.declarationList.declarations) {
        const value = declaration.initializer;
        if (!ts.isIdentifier(declaration.name) || !value) continue;
        if (ts.isClassExpression(value) || (isExported(statement) && (ts.isArrowFunction(value) || ts.isFunctionExpression(value)))) {
          names.add(declaration.name.text);
        }
      }
    }
  }
  return { names, namespaces };
}

// A call of one of those names: `name(…)`, `new Name(…)` or `namespace.name(…)`; methods of
// values (a table's map) are not, since a value that is a service was constructed somewhere.
function callsOwnCode(callee: ts.Expression, own: { names: Set<string>; namespaces: Set<string> }): boolean {
  if (ts.isIdentifier(callee)) return own.names.has(callee.text);
  return ts.isPropertyAccessExpression(callee) && ts.isIdentifier(callee.expression) && own.namespaces.has(callee.expression.text);
}

const isStatic = (member: ts.ClassElement) =>
  ts.canHaveModifiers(member) && (ts.getModifiers(member) ?? []).some((modifier) => modifier.kind === ts.SyntaxKind.StaticKeyword);

/** Every place a module runs page code or keeps state when it is loaded, as "line: what". */
export function importTimeWork(path: string, text: string): string[] {
  const file = ts.createSourceFile(path, text, ts.ScriptTarget.Latest, true, path.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const own = ownNames(file);
  const found: string[] = [];
  const line = (node: ts.Node) => file.getLineAndCharacterOfPosition(node.getStart(file)).line + 1;
  // Code inside a function runs when it is called, not at import; a class's static parts run at import.
  const visit = (node: ts.Node): void => {
    if (ts.isFunctionLike(node)) return;
    if (ts.isClassLike(node)) {
      for (const member of node.members) {
        if (ts.isClassStaticBlockDeclaration(member)) visit(member.body);
        else if (ts.isPropertyDeclaration(member) && isStatic(member) && member.initializer) visit(member.initializer);
      }
      return;
    }
    if (ts.isCallExpression(node) || ts.isNewExpression(node) || ts.isTaggedTemplateExpression(node)) {
      const callee = ts.isTaggedTemplateExpression(node) ? node.tag : node.expression;
      if (callsOwnCode(callee, own)) found.push(`${line(node)}: ${ts.isNewExpression(node) ? 'new ' : ''}${callee.getText(file)}(…) runs at import`);
    }
    ts.forEachChild(node, visit);
  };
  for (const statement of file.statements) {
    if (ts.isImportDeclaration(statement) || ts.isInterfaceDeclaration(statement) || ts.isTypeAliasDeclaration(statement)) continue;
    if (ts.isVariableStatement(statement) && !(statement.declarationList.flags & ts.NodeFlags.Const)) {
      for (const declaration of statement.declarationList.declarations) {
        found.push(`${line(declaration)}: module state "${declaration.name.getText(file)}"`);
      }
    }
    visit(statement);
  }
  return found;
}

/** importTimeWork over every page module but the entry, named by their paths under `root`. */
export function pageImportTimeWork(root: string, entry: string): string[] {
  const entryPath = resolve(root, entry);
  return [...pageModules(entryPath)]
    .filter(([path]) => path !== entryPath)
    .flatMap(([path, text]) => importTimeWork(path, text).map((where) => `${relative(root, path)}:${where}`))
    .sort();
}
