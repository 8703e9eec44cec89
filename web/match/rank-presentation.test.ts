import { describe, expect, it } from 'vitest';
import type { PlayerInsight } from '../service/records';
import { insight } from '../service/testing/fixtures';
import { describeRank, rankBadgeFor } from './rank-presentation';

describe('rankBadgeFor', () => {
  it.each<[number | null, number | null, string | null, string | null, number | null]>([
    [80, 10, 'rank_8c', null, 10],
    [80, 1, 'rank_8c', null, 1],
    [80, 11, 'rank_8b', null, 11],
    [80, 100, 'rank_8b', null, 100],
    [80, 101, 'rank_8', null, 101],
    [80, null, 'rank_8', null, null],
    [80, 0, 'rank_8', null, null],
    [35, null, 'rank_3', 'stars_5', null],
    [71, 5, 'rank_7', 'stars_1', null],
    [11, null, 'rank_1', 'stars_1', null],
  ])('tier %j, place %j', (tier, place, medal, stars, leaderboard) => {
    const badge = rankBadgeFor(tier, place);
    expect(badge).toMatchObject({ medal_asset_key: medal, stars_asset_key: stars, leaderboard_rank: leaderboard });
    expect(badge?.stars ?? null).toBe(stars === null ? null : Number(stars.slice(-1)));
  });

  it.each([30, 36, 85, 81, 0, null, 90])('tier %j has no badge', (tier) => {
    expect(rankBadgeFor(tier, null)).toBeNull();
  });
});

describe('describeRank', () => {
  const of = (overrides: Record<string, unknown>) => insight(7, overrides) as unknown as PlayerInsight;
  it.each<[string, PlayerInsight | null, string, string, string | null]>([
    ['no insight', null, 'unavailable', 'Нет данных', null],
    ['uncalibrated with a tier', of({ rank_state: 'uncalibrated', rank_tier: 54 }), 'ready', 'Некалиброван', null],
    ['rank state unavailable', of({ rank_state: 'unavailable' }), 'unavailable', 'Нет данных', null],
    ['tier 54', of({ rank_tier: 54 }), 'ready', 'Легенда 4', 'rank_5'],
    ['tier 36', of({ rank_tier: 36 }), 'unavailable', 'Нет данных', null],
    ['no data but a tier', of({ data_available: false, rank_tier: 54 }), 'ready', '—', 'rank_5'],
    ['immortal with a place', of({ rank_tier: 80, leaderboard_rank: 7 }), 'ready', '#7', 'rank_8c'],
  ])('%s', (_, value, state, label, medal) => {
    const view = describeRank(value);
    expect(view.state).toBe(state);
    expect(view.label).toBe(label);
    expect(view.badge?.medal_asset_key ?? null).toBe(medal);
  });
});
