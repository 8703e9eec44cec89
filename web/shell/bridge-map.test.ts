import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, expectTypeOf, it } from 'vitest';
import type { NativeOverlayAction } from './backend-records';
import { REFUSED_COMMANDS, updateProgressEventName, type CommandArgs, type CommandArgsParam, type EventPayload } from './bridge-map';
import { bridgeContractSource, generatedContracts } from './contract-generator';
import type { OverlayActionName } from './overlay-actions.generated';

const web = join(dirname(fileURLToPath(import.meta.url)), '..');
const readConfig = (name: string): string => readFileSync(join(web, '../config', name), 'utf8');

describe('the typed bridge map', () => {
  // The back end's command table and event names are generated from the same files at build time;
  // the view-model's header (src/native_overlay/state/view_model.generated.h) is kept in the tree
  // and checked here with the page's modules.
  it.each(generatedContracts(readConfig))('$path is what config/ generates (npm run contracts)', ({ path, text }) => {
    expect(readFileSync(join(web, path), 'utf8')).toBe(text);
  });

  it('types the page-sent arguments by their kind and leaves out the managed ones', () => {
    expectTypeOf<CommandArgs<'save_player_note'>>().toEqualTypeOf<{ dotaId: number; text: string }>();
    expectTypeOf<CommandArgs<'initialize_installation_id'>>().toEqualTypeOf<{ legacyId: string | null }>();
    expectTypeOf<CommandArgs<'diagnose_live_roster'>>().toEqualTypeOf<{ gsiPayload?: unknown }>();
    expectTypeOf<CommandArgsParam<'hide_window'>>().toEqualTypeOf<[args?: Record<string, never>]>();
    expectTypeOf<EventPayload<'match-reset'>>().toEqualTypeOf<null>();
    expectTypeOf<NativeOverlayAction['action']>().toEqualTypeOf<OverlayActionName>();
    expectTypeOf<'footer_close'>().toExtend<OverlayActionName>();
    expectTypeOf<'footer_open'>().not.toExtend<OverlayActionName>();
    expect(REFUSED_COMMANDS).toEqual(['plugin:window|show']);
  });

  it.each([
    ['an unknown argument kind', { commands: [{ name: 'a', args: [['x', 'number']], answer: 'null' }], shell_commands: [] }, /unknown kind number/],
    [
      'a name listed twice',
      { commands: [{ name: 'a', args: [], answer: 'null' }], shell_commands: [{ name: 'a', answer: 'null' }] },
      /command a is listed twice/,
    ],
  ])('refuses a command list with %s', (_, commands, message) => {
    expect(() => bridgeContractSource(commands, { events: [] })).toThrow(message);
  });

  it('names download progress events the shell accepts', () => {
    expect(updateProgressEventName(12)).toMatch(/^[A-Za-z0-9\-/:_]+$/);
  });
});
