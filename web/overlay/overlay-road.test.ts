import { describe, expect, it } from 'vitest';
import { ENCOUNTERS_STORAGE_KEY } from '../match/encounters';
import { matchDetected, MATCH, OTHER_MATCH, screenHarness } from '../match/testing/screen-harness';
import { createShellUpdateAdapter } from '../settings/shell-updater';
import { INITIAL_UPDATE_STATE, UpdateController } from '../settings/update-controller';
import { screenSnapshot, startOverlayRoad, type OverlayRoadOptions } from './overlay-road';
import { OverlayActionHandler } from './overlay-actions';
import { ManualClock } from '../service/testing/manual-clock';
import type { InvokeCommand } from '../shell/bridge-map';
import { OverlaySnapshotPublisher } from './overlay-publisher';
import type { NativeOverlayState } from './overlay-state';
import { writeContractState } from './testing/contract-writer';

const LOAD_TIME = 1_714_564_800_000;

function roadHarness() {
  const sent: NativeOverlayState[] = [];
  const invoke = (async (_command: string, args?: { snapshot: NativeOverlayState }) => {
    if (args) sent.push(args.snapshot);
    return { status: 'applied', revision: args?.snapshot.revision ?? 0 };
  }) as unknown as InvokeCommand;
  const clipboard: string[] = [];
  const h = screenHarness({ start: false });
  const options: OverlayRoadOptions = {
    publisher: new OverlaySnapshotPublisher(invoke, LOAD_TIME),
    installationId: () => '0f0f0f0f-0000-4000-8000-000000000000',
    updates: new UpdateController(createShellUpdateAdapter(h.shell, h.clock), h.clock),
    services: {
      invoke: (async () => null) as unknown as InvokeCommand,
      api: {} as never,
      clock: new ManualClock(),
      writeClipboard: async (text: string) => void clipboard.push(text),
      updatePrimaryAction: () => undefined,
      storeHotkey: () => undefined,
    },
  };
  // The page's composition root starts the road beside the screen and ends it first.
  let endRoad = () => undefined as void;
  const start = () => {
    h.screen.start();
    endRoad = startOverlayRoad(h.screen, h.shell, options);
  };
  const dispose = () => {
    endRoad();
    h.screen.dispose();
  };
  return { h, sent, clipboard, start, dispose, last: () => sent.at(-1) as NativeOverlayState };
}

describe('the match screen publishes the overlay', () => {
  // The viewer ID can name a player outside the roster (one the service flagged in an earlier roster
  // of the match); the main window then shows no one as the viewer and no history, and so does the overlay.
  it('takes the display viewer as its viewer, not a viewer outside the roster', async () => {
    const { h } = roadHarness();
    const seen = '2024-04-20T12:00:00.000Z';
    h.storage.items.set(
      ENCOUNTERS_STORAGE_KEY,
      JSON.stringify({ '1003': { total_encounters: 2, first_seen_at: seen, last_seen_at: seen, previous_seen_at: seen, match_ids: [1, 2] } }),
    );
    h.screen.start();
    matchDetected(h, MATCH, null);
    await h.clock.advance(0);
    const screen = { getSnapshot: () => h.screen.getSnapshot(), view: { ...h.screen.view, viewerId: 4242, displayViewerId: null } };
    const panels = new OverlayActionHandler({} as never, { clock: h.clock } as never).getSnapshot();
    const state = screenSnapshot(screen as unknown as Parameters<typeof screenSnapshot>[0], panels, INITIAL_UPDATE_STATE, '', h.clock.now());
    const rows = [...state.radiant, ...state.dire];
    expect(rows).toHaveLength(10);
    expect(rows.find((row) => row.dota_id === 1003)?.encounter.summary).toBe('—');
  });

  it('publishes on start and after changes, with revisions one apart, and renders actions as new states', async () => {
    const { h, sent, last, start } = roadHarness();
    start();
    await h.clock.advance(0);
    expect(sent[0]).toMatchObject({ revision: LOAD_TIME + 1, lifecycle: { state: 'no_match' } });
    expect(sent[0]?.settings.orlu_id).toBe('0f0f0f0f-0000-4000-8000-000000000000');

    matchDetected(h, MATCH);
    await h.clock.advance(0);
    expect(last().lifecycle).toEqual({ state: 'ready', detected_players: 10, identity_ready: 10 });
    expect(last().radiant[0]?.encounter.summary).toBe('Это вы');
    writeContractState('road-ready-match', last(), last().revision);
    const revisions = sent.map((state) => state.revision);
    expect(revisions).toEqual(revisions.map((_, index) => LOAD_TIME + 1 + index));
    const count = sent.length;
    h.screen.selectRow(null);
    expect(sent).toHaveLength(count);

    h.shell.emit('native-overlay-action', { action: 'open', row_key: 'live:1003', field: null, value: null });
    h.shell.emit('native-overlay-action', { action: 'append', row_key: null, field: 'description', value: 'ж' });
    expect(last().complaint).toMatchObject({ status: 'editing', description: 'ж', target: { row_key: 'live:1003' } });
    writeContractState('road-complaint-editing', last(), last().revision);

    matchDetected(h, OTHER_MATCH);
    await h.clock.advance(0);
    expect(last().complaint.status).toBe('closed');
    writeContractState('road-next-match', last(), last().revision);
  });

  it('opens the search from an action and stops listening when disposed', async () => {
    const { h, last, start, dispose } = roadHarness();
    start();
    await h.clock.advance(0);
    expect(h.shell.listenerCount('native-overlay-action')).toBe(1);
    h.shell.emit('native-overlay-action', { action: 'search_open', row_key: null, field: null, value: null });
    expect(last().search.status).toBe('editing');
    const before = last();
    h.shell.emit('native-overlay-action', { action: 'search_append', row_key: 5, field: [], value: 7 } as never);
    expect(last().search).toEqual(before.search);
    // A payload without one of the overlay's action names reaches no listener.
    for (const action of ['no_such_action', 'search_open ', 7]) {
      h.shell.emit('native-overlay-action', { action, row_key: null, field: null, value: 'x' } as never);
    }
    h.shell.emit('native-overlay-action', { action: 'search_close', row_key: null, field: null, value: null });
    expect(last().search).toEqual({ ...before.search, status: 'closed' });
    dispose();
    expect(h.shell.listenerCount('native-overlay-action')).toBe(0);
  });
});
