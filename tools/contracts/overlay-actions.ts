// Both sides of the overlay's actions from config/overlay-actions.json: the page's action names
// and the back end's rows of each action with the values it carries.

import { cppString, failIn, generatedCppHeader, generatedHeader, macro, requireUnique, tsString } from './generated-text';

interface ActionsFile {
  actions: Array<{ name: string; carries: string[] }>;
}

const ACTIONS = 'config/overlay-actions.json';
const fail: (message: string) => never = failIn(ACTIONS);
const CARRIED = ['row_key', 'field', 'value'] as const;

function readActions(json: unknown): ActionsFile {
  const file = json as ActionsFile;
  for (const action of file.actions) {
    if (!/^[a-z][a-z0-9_]*$/.test(action.name)) fail(`overlay action name ${action.name} is not a lower-case identifier`);
    for (const key of action.carries) {
      if (!(CARRIED as readonly string[]).includes(key)) fail(`overlay action ${action.name} carries an unknown key ${key}`);
    }
  }
  requireUnique(fail, 'overlay action', file.actions.map((action) => action.name));
  return file;
}

/** The page's module of the overlay's action names. */
export function overlayActionsSource(actionsJson: unknown): string {
  const { actions } = readActions(actionsJson);
  return [
    generatedHeader([ACTIONS]),
    '/** The overlay\'s actions, as the event "native-overlay-action" names them. */',
    'export const OVERLAY_ACTION_NAMES = [',
    ...actions.map((action) => `  ${tsString(action.name)},`),
    '] as const;',
    '',
    'export type OverlayActionName = (typeof OVERLAY_ACTION_NAMES)[number];',
    '',
  ].join('\n');
}

/** The back end's header of the overlay's actions. */
export function overlayActionsHeaderSource(actionsJson: unknown): string {
  const { actions } = readActions(actionsJson);
  const rows = actions.map((action) => {
    const carries = CARRIED.map((key) => String(action.carries.includes(key)));
    return `  X(${action.name}, ${cppString(action.name)}, ${carries.join(', ')})`;
  });
  return [
    generatedCppHeader([ACTIONS]),
    '// X(identifier, name, carries row_key, carries field, carries value) for each of the overlay\'s',
    '// actions, in the file\'s order.',
    macro('#define ORLU_OVERLAY_ACTIONS(X)', rows),
    '// clang-format on',
    '',
  ].join('\n');
}
