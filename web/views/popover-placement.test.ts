import { describe, expect, it } from 'vitest';
import { popoverPlacement } from './popover-placement';

const trigger = (top: number, bottom: number, left = 500, right = 600) => ({ top, bottom, left, right });

describe('popoverPlacement', () => {
  it.each([
    // name, trigger, viewport, content height -> top, opensUp, width, left
    ['below when it fits', trigger(100, 120), [1180, 590], 200, { top: 125, opensUp: false, width: 370, left: 365 }],
    ['up near the bottom edge', trigger(550, 570), [1180, 590], 200, { top: 345, opensUp: true, width: 370, left: 365 }],
    ['below when up has less room', trigger(60, 80), [1180, 300], 400, { top: 10, opensUp: false, width: 370, left: 365 }],
    ['narrow viewport: width less 20', trigger(100, 120, 10, 50), [300, 590], 100, { top: 125, opensUp: false, width: 280, left: 10 }],
    ['kept off the right edge', trigger(100, 120, 1150, 1170), [1180, 590], 100, { top: 125, opensUp: false, width: 370, left: 800 }],
  ] as const)('%s', (_name, rect, [width, height], content, expected) => {
    const placement = popoverPlacement(rect, width, height, content);
    expect(placement).toMatchObject({ position: 'fixed', ...expected });
  });

  it('limits the height to the viewport less the margins', () => {
    expect(popoverPlacement(trigger(100, 120), 1180, 590, 2000)).toMatchObject({ maxHeight: 570, top: 10 });
    expect(popoverPlacement(trigger(0, 0), 10, 10, 50)).toMatchObject({ width: 0, maxHeight: 0 });
  });
});
