import { describe, expect, expectTypeOf, it } from 'vitest';
import type { NativeOverlayAction } from './backend-records';
import { REFUSED_COMMANDS, updateProgressEventName, type CommandArgs, type CommandArgsParam, type EventPayload } from './bridge-map';
import type { OverlayActionName } from './overlay-actions.generated';

describe('the typed bridge map', () => {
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

  it('names download progress events the shell accepts', () => {
    expect(updateProgressEventName(12)).toMatch(/^[A-Za-z0-9\-/:_]+$/);
  });
});
