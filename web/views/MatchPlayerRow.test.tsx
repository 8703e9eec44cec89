import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MATCH, matchDetected } from '../match/testing/screen-harness';
import { renderApp, type ViewHarness } from './testing/view-harness';

// Every row draws one hero strip, so its calls count the rows' redraws.
const strips = vi.hoisted(() => ({ drawn: 0 }));
vi.mock('./hero-views', async (original) => {
  const actual = await original<typeof import('./hero-views')>();
  return {
    ...actual,
    HeroStrip: (props: Parameters<typeof actual.HeroStrip>[0]) => {
      strips.drawn += 1;
      return actual.HeroStrip(props);
    },
  };
});

let harness: ViewHarness | null = null;
afterEach(() => {
  harness?.services.screen.dispose();
  harness?.unmount();
  harness = null;
});

describe('MatchPlayerRow', () => {
  it('redraws only the row whose inputs changed; unrelated changes redraw none', async () => {
    const view = renderApp();
    harness = view;
    await view.settle();
    view.contextAnswer(null);
    await act(() => matchDetected(view, MATCH));
    await view.settle();
    expect(view.root.querySelectorAll('.match-row')).toHaveLength(10);
    strips.drawn = 0;
    await act(() => view.services.screen.addReportedName('player 7'));
    expect(strips.drawn).toBe(1);
    strips.drawn = 0;
    await act(() => view.services.screen.setSearchResultDotaIds([55]));
    expect(strips.drawn).toBe(0);
    await act(() => view.services.screen.saveNote(1003, 'note'));
    await view.settle();
    expect(strips.drawn).toBe(1);
  });
});
