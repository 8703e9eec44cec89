import { render } from 'preact';
import { describe, expect, it } from 'vitest';
import { FormBreakdownTable, HeroStrip } from './hero-views';
import type { HeroRecord } from '../match/insight-presentation';

const hero = (hero_id: number, overrides: Partial<HeroRecord> = {}): HeroRecord => ({
  hero_id,
  games: 4,
  wins: 3,
  losses: 1,
  winrate: 75,
  ...overrides,
});

function shown(view: preact.JSX.Element): HTMLElement {
  const root = document.createElement('div');
  render(view, root);
  return root;
}

describe('HeroStrip', () => {
  it.each([
    ['loading', <HeroStrip heroes={[hero(1)]} loading />, '…'],
    ['no heroes', <HeroStrip heroes={[]} />, '—'],
  ])('shows a placeholder while %s', (_, view, text) => {
    expect(shown(view).querySelector('.insight-placeholder')?.textContent).toBe(text);
  });

  it('shows at most three heroes with icon, rounded rate or games, and the tooltip as title', () => {
    const root = shown(<HeroStrip heroes={[hero(1, { winrate: 66.6 }), hero(24, { winrate: null }), hero(2), hero(3)]} />);
    const items = [...root.querySelectorAll('.insight-hero')];
    expect(items).toHaveLength(3);
    expect(items.map((item) => item.textContent)).toEqual(['67%', '4 игр', '75%']);
    expect(items[0]!.querySelector('img')?.getAttribute('src')).toBe('/hero-thumbnails/antimage.png');
    expect(items[1]!.querySelector('img')).toBeNull();
    expect(items[1]!.getAttribute('title')).toBe('Hero #24\n4 игр · 3W 1L · —');
  });

  it('adds the name, the record with the entry losses and the pick stage when detailed', () => {
    const root = shown(<HeroStrip heroes={[hero(2, { losses: 0, pick_stage: 'late', pick_stage_percent: 12.5 })]} detailed />);
    expect(root.querySelector('.insight-heroes')?.className).toBe('insight-heroes detailed');
    expect(root.querySelector('.insight-hero')?.textContent).toBe('75%Axe4 игр · 3W 0L · 75%Поздний пик · 13%');
  });
});

describe('FormBreakdownTable', () => {
  it('lists one row per hero with a fallback for an unknown id', () => {
    const root = shown(<FormBreakdownTable heroes={[hero(1), hero(24, { winrate: null })]} />);
    const rows = [...root.querySelectorAll('.form-breakdown-row')].map((row) => [...row.children].map((cell) => cell.textContent));
    expect(rows).toEqual([
      ['Anti-Mage', '4', '3-1', '75%'],
      ['Hero #24', '4', '3-1', '—'],
    ]);
    expect(root.querySelector('.form-breakdown-hero-fallback')).not.toBeNull();
    expect([...root.querySelectorAll('.form-breakdown-head th')].map((cell) => cell.textContent)).toEqual(['Герой', 'Игр', 'W-L', 'Winrate']);
  });
});
