// What both windows show of a player's insight: form and its classification, recent heroes and the
// hero pool, the rank text, the viewer's records with and against the player, hero tooltips.
import type { GameResult, PeerStats, PickStage, PlayerInsight } from '../service/records';
import { heroDisplayName } from './hero-catalog';

export type FormClassificationKey = 'ruiner' | 'poor' | 'average' | 'good' | 'excellent';

export interface FormClassification {
  key: FormClassificationKey;
  label: string;
}

export type FormSource = 'ranked_14d' | 'legacy_7d';

export interface PlayerForm {
  games: number;
  wins: number;
  losses: number;
  winrate: number | null;
  recent_results: GameResult[];
  source: FormSource;
  classification: FormClassification | null;
  window_days?: number;
  max_matches?: number;
}

/** A hero of a hero list; entries of a 14-day list keep every field the service sent. */
export interface HeroRecord {
  hero_id: number;
  games: number;
  wins: number;
  losses: number;
  winrate: number | null;
  pick_stage?: PickStage;
  pick_stage_percent?: number;
}

export interface HeroList {
  source: FormSource;
  heroes: HeroRecord[];
}

// Lower bounds of the win-rate bands, highest first.
const CLASSIFICATIONS: readonly [number, FormClassification][] = [
  [65, { key: 'excellent', label: 'Отличная форма / смурф' }],
  [55, { key: 'good', label: 'Хорошая форма' }],
  [45, { key: 'average', label: 'Средняя форма' }],
  [35, { key: 'poor', label: 'Плохая форма' }],
  [-Infinity, { key: 'ruiner', label: 'Руинер' }],
];

export function classifyForm(games: number, winrate: number | null): FormClassification | null {
  if (games === 0 || winrate === null) return null;
  const band = CLASSIFICATIONS.find(([low]) => winrate >= low);
  return band ? band[1] : null;
}

function hasHistory(insight: PlayerInsight | null | undefined): insight is PlayerInsight {
  return !!insight && insight.data_available === true && insight.history_available !== false;
}

export function playerForm(insight: PlayerInsight | null | undefined): PlayerForm | null {
  if (!hasHistory(insight)) return null;
  if (insight.form) {
    const form = insight.form;
    return {
      games: form.games,
      wins: form.wins,
      losses: form.losses,
      winrate: form.winrate,
      recent_results: [...form.recent_results],
      source: 'ranked_14d',
      classification: classifyForm(form.games, form.winrate),
      window_days: form.window_days,
      max_matches: form.max_matches,
    };
  }
  const games = insight.games_7d;
  const winrate = games === 0 ? null : (insight.winrate_7d ?? (insight.wins_7d / games) * 100);
  return {
    games,
    wins: insight.wins_7d,
    losses: insight.losses_7d,
    winrate,
    recent_results: [...insight.recent_form],
    source: 'legacy_7d',
    classification: classifyForm(games, winrate),
  };
}

export function recentHeroes(insight: PlayerInsight | null | undefined): HeroList | null {
  if (!hasHistory(insight)) return null;
  if (insight.recent_heroes) {
    return { source: 'ranked_14d', heroes: insight.recent_heroes.map((hero) => ({ ...hero })) };
  }
  return {
    source: 'legacy_7d',
    heroes: insight.top_heroes.map((hero) => ({
      hero_id: hero.hero_id,
      games: hero.games,
      wins: hero.wins,
      losses: hero.games - hero.wins,
      winrate: hero.winrate,
    })),
  };
}

const POOL_SIZE = 5;

export function heroPool(insight: PlayerInsight | null | undefined): HeroList | null {
  const list = recentHeroes(insight);
  if (!list) return null;
  const heroes = [...list.heroes].sort(
    (a, b) => b.games - a.games || (b.winrate ?? -1) - (a.winrate ?? -1) || a.hero_id - b.hero_id,
  );
  return { source: list.source, heroes: heroes.slice(0, POOL_SIZE) };
}

const TIER_NAMES: Readonly<Record<number, string>> = {
  1: 'Рекрут',
  2: 'Страж',
  3: 'Рыцарь',
  4: 'Герой',
  5: 'Легенда',
  6: 'Властелин',
  7: 'Божество',
};

export function rankTierText(tier: number | null): string {
  if (tier === null) return '—';
  const tens = Math.floor(tier / 10);
  const stars = tier % 10;
  if (tens === 8) return 'Immortal';
  const name = TIER_NAMES[tens];
  if (name === undefined) return '—';
  return stars >= 1 && stars <= 5 ? `${name} ${stars}` : name;
}

export function rankText(insight: PlayerInsight | null | undefined): string {
  if (!insight || insight.data_available !== true) return '—';
  if (insight.leaderboard_rank !== null) return `#${insight.leaderboard_rank}`;
  return rankTierText(insight.rank_tier);
}

export interface PeerRecord {
  games: number | null;
  wins: number | null;
  losses: number | null;
  percent: number | null;
  compact: string;
}

function peerRecord(games: number | null, wins: number | null, losses: number | null): PeerRecord {
  const known = games !== null && wins !== null && losses !== null && games > 0;
  return {
    games,
    wins,
    losses,
    percent: games !== null && games > 0 && wins !== null ? Math.round((wins / games) * 100) : null,
    compact: known ? `${wins}W ${losses}L` : '—',
  };
}

export function peerSummary(stats: PeerStats | null | undefined): { with: PeerRecord; against: PeerRecord } | null {
  if (!stats || stats.data_available !== true) return null;
  return {
    with: peerRecord(stats.with_games, stats.with_wins, stats.with_losses),
    against: peerRecord(stats.against_games, stats.against_wins, stats.against_losses),
  };
}

export interface OverlayPeerSide {
  games: number;
  wins: number;
  win_rate: number | null;
}

function overlaySide(games: number | null, wins: number | null): OverlayPeerSide | null {
  if (games === null || wins === null) return null;
  return { games, wins, win_rate: games > 0 ? (wins / games) * 100 : null };
}

export function overlayPeers(
  stats: PeerStats | null | undefined,
  isViewer: boolean,
): { together: OverlayPeerSide | null; against: OverlayPeerSide | null } | null {
  if (isViewer || !stats || stats.data_available !== true) return null;
  return {
    together: overlaySide(stats.with_games, stats.with_wins),
    against: overlaySide(stats.against_games, stats.against_wins),
  };
}

const PICK_STAGE_LABELS: Readonly<Record<PickStage, string>> = {
  early: 'Ранний пик',
  mid: 'Средний пик',
  late: 'Поздний пик',
  unknown: 'Стадия неизвестна',
};

/** What stands for a player's statistics that did not come: a hidden profile, or no data. */
export function unavailableText(insight: PlayerInsight | null | undefined): string {
  return insight?.stats_visibility === 'hidden' ? 'Профиль скрыт' : 'Нет данных';
}

export function pickStageLabel(stage: PickStage): string {
  return PICK_STAGE_LABELS[stage] ?? PICK_STAGE_LABELS.unknown;
}

function percentText(value: number | null): string {
  return value === null ? '—' : `${Math.round(value)}%`;
}

/** The games, wins, losses (games − wins unless given) and win rate line of a hero's tooltip. */
export function heroRecordLine(hero: HeroRecord, losses: number = hero.games - hero.wins): string {
  return `${hero.games} игр · ${hero.wins}W ${losses}L · ${percentText(hero.winrate)}`;
}

export function heroTooltip(hero: HeroRecord): string {
  const lines = [heroDisplayName(hero.hero_id), heroRecordLine(hero)];
  if (hero.pick_stage !== undefined) {
    lines.push(`${pickStageLabel(hero.pick_stage)} · ${Math.round(hero.pick_stage_percent ?? 0)}%`);
  }
  return lines.join('\n');
}
