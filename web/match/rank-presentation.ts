// The rank badge and label of the overlay, from a player's rank tier and top-list place. The badge
// keys name the rank images under /ranks/ and the overlay's own copies of them.
import type { PlayerInsight } from '../service/records';
import type { NativeRankPresentation } from '../shell/overlay-view-model.generated';
import { rankText } from './insight-presentation';

export type { NativeRankPresentation };

export interface RankView {
  state: 'ready' | 'unavailable';
  label: string;
  badge: NativeRankPresentation | null;
}

const IMMORTAL_TIER = 80;

function immortalMedalKey(place: number | null): string {
  if (place !== null && place <= 10) return 'rank_8c';
  if (place !== null && place <= 100) return 'rank_8b';
  return 'rank_8';
}

export function rankBadgeFor(tier: number | null, leaderboard: number | null): NativeRankPresentation | null {
  if (tier === IMMORTAL_TIER) {
    const place = Number.isInteger(leaderboard) && (leaderboard as number) > 0 ? (leaderboard as number) : null;
    return {
      medal_tier: 8,
      stars: null,
      leaderboard_rank: place,
      medal_asset_key: immortalMedalKey(place),
      stars_asset_key: null,
    };
  }
  const value = tier ?? 0;
  const medal = Math.floor(value / 10);
  const stars = value % 10;
  if (!(medal >= 1 && medal <= 7) || !(stars >= 1 && stars <= 5)) return null;
  return {
    medal_tier: medal,
    stars,
    leaderboard_rank: null,
    medal_asset_key: `rank_${medal}`,
    stars_asset_key: `stars_${stars}`,
  };
}

const NO_DATA: RankView = { state: 'unavailable', label: 'Нет данных', badge: null };

export function describeRank(insight: PlayerInsight | null | undefined): RankView {
  if (!insight) return NO_DATA;
  if (insight.rank_state === 'uncalibrated') return { state: 'ready', label: 'Некалиброван', badge: null };
  if (insight.rank_state === 'unavailable') return NO_DATA;
  const badge = rankBadgeFor(insight.rank_tier, insight.leaderboard_rank);
  return badge ? { state: 'ready', label: rankText(insight), badge } : NO_DATA;
}

/** Every image key the rank badges use: the files under /ranks/. */
export const RANK_IMAGE_KEYS: readonly string[] = [
  ...[1, 2, 3, 4, 5, 6, 7, 8].map((tier) => `rank_${tier}`),
  'rank_8b',
  'rank_8c',
  ...[1, 2, 3, 4, 5].map((stars) => `stars_${stars}`),
];
