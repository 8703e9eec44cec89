// Every file generated from a contract in config/, for both sides: which config files each is
// written from and where it is kept in the tree. `npm run contracts` in web/ writes them all, and
// a page test fails when one in the tree differs from what its config files give.

import { bridgeContractSource, commandsHeaderSource, eventsHeaderSource } from './bridge-contract';
import { overlayActionsHeaderSource, overlayActionsSource } from './overlay-actions';
import { viewModelHeaderSource, viewModelModuleSource } from './view-model';

interface GeneratedFile {
  /** From the repository's root. */
  path: string;
  /** The config files it is written from, in the order `write` takes them. */
  sources: string[];
  write: (...configs: unknown[]) => string;
}

const GENERATED_FILES: GeneratedFile[] = [
  { path: 'web/shell/bridge-contract.generated.ts', sources: ['commands.json', 'events.json'], write: bridgeContractSource },
  { path: 'src/shell/commands.generated.h', sources: ['commands.json'], write: commandsHeaderSource },
  { path: 'src/support/events.generated.h', sources: ['events.json'], write: eventsHeaderSource },
  { path: 'web/shell/overlay-actions.generated.ts', sources: ['overlay-actions.json'], write: overlayActionsSource },
  { path: 'src/native_overlay/controller/overlay_actions.generated.h', sources: ['overlay-actions.json'], write: overlayActionsHeaderSource },
  { path: 'web/shell/overlay-view-model.generated.ts', sources: ['overlay-view-model.json'], write: viewModelModuleSource },
  { path: 'src/native_overlay/state/view_model.generated.h', sources: ['overlay-view-model.json'], write: viewModelHeaderSource },
];

/** Each generated file's path from the repository's root and its text, from the config files' texts. */
export function generatedContracts(readConfig: (name: string) => string): Array<{ path: string; text: string }> {
  const json = (name: string): unknown => JSON.parse(readConfig(name)) as unknown;
  return GENERATED_FILES.map(({ path, sources, write }) => ({ path, text: write(...sources.map(json)) }));
}
