import { describe, expect, it } from 'vitest';
import { createFakeShell } from '../service/testing/fake-shell';
import { OverlaySnapshotPublisher } from './overlay-publisher';
import { buildOverlaySnapshot } from './overlay-snapshot';
import { idleInput, matchInput } from './testing/builder-input';

const LOAD_TIME = 1_700_000_000_123.7;

function setup(answer: (args: unknown) => unknown = () => ({ status: 'applied', revision: 0 })) {
  const shell = createFakeShell();
  const sent: Array<Record<string, unknown>> = [];
  shell.handle('update_native_overlay_state', (args) => {
    sent.push(args?.snapshot as Record<string, unknown>);
    return answer(args);
  });
  return { sent, publisher: new OverlaySnapshotPublisher(shell.invoke, LOAD_TIME) };
}

describe('OverlaySnapshotPublisher', () => {
  it('sends a changed state with a revision one higher, starting after the load time, and drops a repeat', async () => {
    const { sent, publisher } = setup();
    const idle = buildOverlaySnapshot(idleInput());
    expect(await publisher.publish(idle)).toBe('sent');
    expect(await publisher.publish(buildOverlaySnapshot(idleInput()))).toBe('deduped');
    expect(await publisher.publish(buildOverlaySnapshot(matchInput()))).toBe('sent');
    expect(sent.map((state) => state['revision'])).toEqual([1_700_000_000_124, 1_700_000_000_125]);
    expect(Object.keys(sent[0]!).at(-1)).toBe('revision');
    expect(sent[0]).toEqual({ ...idle, revision: 1_700_000_000_124 });
  });

  it('sends the same state again with a new revision after a refused send; a stale reply counts as sent', async () => {
    let refuse = true;
    const { sent, publisher } = setup(() => {
      if (refuse) throw 'native overlay scale is out of bounds';
      return { status: 'stale', revision: 9 };
    });
    const state = buildOverlaySnapshot(idleInput());
    expect(await publisher.publish(state)).toBe('failed');
    refuse = false;
    expect(await publisher.publish(state)).toBe('sent');
    expect(await publisher.publish(state)).toBe('deduped');
    expect(sent.map((s) => s['revision'])).toEqual([1_700_000_000_124, 1_700_000_000_125]);
  });

  it('starts at 0 for a clock before the epoch', () => {
    expect(new OverlaySnapshotPublisher(createFakeShell().invoke, -5).revision).toBe(0);
  });
});
