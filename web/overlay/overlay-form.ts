// The overlay's pieces of a player's statistics shared by match rows and search results: the form
// summary text, the empty form and the hero-list entries.
import { heroById, heroDisplayName } from '../match/hero-catalog';
import type { HeroRecord, PlayerForm } from '../match/insight-presentation';
import type { NativeDataState, NativeFormSummary, NativePoolHero } from './overlay-state';
import { LIMITS } from '../shell/overlay-view-model.generated';

export const LOADING_TEXT = 'Загрузка…';
export const NO_GAMES_TEXT = '0 игр';
export const MAX_RECENT_RESULTS = LIMITS.NativeFormSummary.recent_results.max;
export const MAX_RECENT_HEROES = LIMITS.NativePlayerRow.recent_heroes.max;
export const MAX_POOL_HEROES = LIMITS.NativePlayerRow.hero_pool.max;

/** "12W 9L · 57%", or "0 игр" without games. */
export function formSummaryText(form: PlayerForm): string {
  if (form.games === 0) return NO_GAMES_TEXT;
  return `${form.wins}W ${form.losses}L · ${Math.round(form.winrate ?? 0)}%`;
}

export function emptyOverlayForm(summary = '—', state: NativeDataState = 'unavailable'): NativeFormSummary {
  return {
    state,
    source: null,
    partial: false,
    games: 0,
    wins: 0,
    losses: 0,
    winrate: null,
    summary,
    classification_key: null,
    classification_label: '',
    recent_results: [],
  };
}

export function toPoolHero(hero: HeroRecord): NativePoolHero {
  const known = heroById(hero.hero_id);
  return {
    hero_id: hero.hero_id,
    display_name: heroDisplayName(hero.hero_id),
    asset_key: known?.internalName ?? null,
    games: hero.games,
    wins: hero.wins,
    losses: hero.losses,
    winrate: hero.winrate,
  };
}
