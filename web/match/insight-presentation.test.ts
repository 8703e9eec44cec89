import { describe, expect, it } from 'vitest';
import type { PlayerInsight } from '../service/records';
import { insight, peerStats } from '../service/testing/fixtures';
import {
  classifyForm,
  heroPool,
  heroTooltip,
  overlayPeers,
  peerSummary,
  playerForm,
  rankText,
  rankTierText,
  recentHeroes,
} from './insight-presentation';

const of = (overrides: Record<string, unknown>) => insight(7, overrides) as unknown as PlayerInsight;

describe('classifyForm', () => {
  it.each<[number, number | null, string | null]>([
    [20, 34.9, 'Руинер'],
    [20, 35, 'Плохая форма'],
    [20, 44.9, 'Плохая форма'],
    [20, 45, 'Средняя форма'],
    [20, 54, 'Средняя форма'],
    [20, 54.99, 'Средняя форма'],
    [20, 55, 'Хорошая форма'],
    [20, 64.99, 'Хорошая форма'],
    [20, 65, 'Отличная форма / смурф'],
    [0, 50, null],
    [5, null, null],
  ])('%d games at %j', (games, winrate, label) => {
    expect(classifyForm(games, winrate)?.label ?? null).toBe(label);
  });
});

describe('playerForm and the hero lists', () => {
  it('reads the legacy 7-day form when the 14-day form is missing', () => {
    const legacy = of({ form: undefined, recent_heroes: undefined, games_7d: 4, wins_7d: 3, losses_7d: 1, winrate_7d: null });
    delete (legacy as Partial<PlayerInsight>).form;
    delete (legacy as Partial<PlayerInsight>).recent_heroes;
    expect(playerForm(legacy)).toMatchObject({ winrate: 75, source: 'legacy_7d', classification: { key: 'excellent' } });
    expect(recentHeroes(legacy)).toEqual({
      source: 'legacy_7d',
      heroes: [{ hero_id: 7, games: 10, wins: 6, losses: 4, winrate: 60 }],
    });
  });

  it('takes the 14-day form with its window', () => {
    expect(playerForm(of({}))).toMatchObject({ games: 4, source: 'ranked_14d', window_days: 14, max_matches: 0 });
  });

  it.each([
    ['history_available false', { history_available: false }],
    ['data_available false', { data_available: false }],
  ])('gives nothing with %s', (_, overrides) => {
    expect(playerForm(of(overrides))).toBeNull();
    expect(recentHeroes(of(overrides))).toBeNull();
    expect(heroPool(of(overrides))).toBeNull();
  });

  it('orders the pool by games, then win rate with null last, then lower id, and keeps five', () => {
    const hero = (hero_id: number, games: number, winrate: number | null) => ({ hero_id, games, wins: 0, losses: games, winrate });
    const heroes = [hero(9, 2, null), hero(8, 2, 50), hero(3, 2, 50), hero(1, 5, 10), hero(4, 1, 100), hero(5, 1, 90)];
    const pool = heroPool(of({ form: { window_days: 14, max_matches: 0, games: 20, wins: 0, losses: 20, winrate: 0, recent_results: [] }, recent_heroes: heroes }));
    expect(pool?.heroes.map((h) => h.hero_id)).toEqual([1, 3, 8, 9, 4]);
  });
});

describe('rank text', () => {
  it.each<[number | null, string]>([
    [80, 'Immortal'],
    [56, 'Легенда'],
    [43, 'Герой 3'],
    [0, '—'],
    [null, '—'],
    [95, '—'],
  ])('rankTierText(%j)', (tier, text) => {
    expect(rankTierText(tier)).toBe(text);
  });

  it('shows the top-list place whatever the tier, and a dash without data', () => {
    expect(rankText(of({ rank_tier: 12, leaderboard_rank: 7 }))).toBe('#7');
    expect(rankText(of({ data_available: false }))).toBe('—');
  });
});

describe('peer records', () => {
  it('gives no percent and a dash for a side without games', () => {
    const summary = peerSummary(peerStats({ with_games: 0, with_wins: 0, with_losses: 0 }) as never);
    expect(summary?.with).toMatchObject({ percent: null, compact: '—' });
    expect(peerSummary(peerStats({ against_games: 4, against_wins: 1, against_losses: 3 }) as never)?.against).toMatchObject({
      percent: 25,
      compact: '1W 3L',
    });
  });

  it('gives the overlay nothing for the viewer, and unrounded rates otherwise', () => {
    const stats = peerStats() as never;
    expect(overlayPeers(stats, true)).toBeNull();
    expect(overlayPeers(stats, false)).toEqual({ together: { games: 3, wins: 2, win_rate: (2 / 3) * 100 }, against: null });
  });
});

describe('heroTooltip', () => {
  it.each([
    [{ hero_id: 1, games: 10, wins: 6, losses: 4, winrate: 60, pick_stage: 'mid' as const, pick_stage_percent: 33.4 }, 'Anti-Mage\n10 игр · 6W 4L · 60%\nСредний пик · 33%'],
    [{ hero_id: 24, games: 2, wins: 1, losses: 1, winrate: null }, 'Hero #24\n2 игр · 1W 1L · —'],
  ])('%j', (hero, text) => {
    expect(heroTooltip(hero)).toBe(text);
  });
});
