// Registry search: which request a query asks for, and the overlay's results and their details.
import { describeRank } from '../match/rank-presentation';
import { heroPool, playerForm, recentHeroes } from '../match/insight-presentation';
import { characterCount } from '../service/characters';
import { NO_STATUS_LABEL } from '../service/names';
import type { PlayerInsight, PlayerNameMatch, RegistryPlayer } from '../service/records';
import type { ComplaintTarget } from '../match/match-identity';
import {
  emptyOverlayForm,
  formSummaryText,
  MAX_POOL_HEROES,
  MAX_RECENT_HEROES,
  MAX_RECENT_RESULTS,
  toPoolHero,
} from './overlay-form';
import type { NativeDataState, NativeRegistrySearchResult, NativeRegistrySearchState } from './overlay-state';
import { IDENTITY_LABELS, LIMITS } from '../shell/overlay-view-model.generated';

export type SearchQueryKind = 'dota_id' | 'name';

export const MIN_QUERY_LENGTH = 2;
export const MAX_SEARCH_RESULTS = LIMITS.NativeRegistrySearchState.results.max;
export const [CANDIDATE_IDENTITY_LABEL, EXACT_IDENTITY_LABEL] = IDENTITY_LABELS;
export const NOT_FOUND_TEXT = 'Игрок не найден';
export const NO_MATCHES_TEXT = 'Совпадений нет';

export function classifySearchQuery(text: string): SearchQueryKind {
  return /^[0-9]+$/.test(text.trim()) ? 'dota_id' : 'name';
}

/** At least two characters after trimming, counted as characters: one emoji is one. */
export function isSearchableQuery(text: string): boolean {
  return characterCount(text.trim()) >= MIN_QUERY_LENGTH;
}

export function registryStatusLabel(status: string): string {
  return status === NO_STATUS_LABEL ? 'Без жалоб' : status;
}

/** "Без статуса" (or none) reads "Без жалоб"; every other status as it is. */
export function shownStatus(status: string | null | undefined): string {
  return registryStatusLabel(status || NO_STATUS_LABEL);
}

export function registryPlayerName(player: RegistryPlayer): string {
  return player.professionalName || player.officialName;
}

type SearchDetails = Pick<
  NativeRegistrySearchResult,
  'details_state' | 'form' | 'rank' | 'rank_badge' | 'recent_heroes' | 'hero_pool'
>;

export function emptySearchDetails(): SearchDetails & Pick<NativeRegistrySearchResult, 'note' | 'note_editing' | 'note_draft' | 'note_message'> {
  return {
    details_state: 'unavailable',
    form: emptyOverlayForm(),
    rank: '—',
    rank_badge: null,
    recent_heroes: [],
    hero_pool: [],
    note: '',
    note_editing: false,
    note_draft: '',
    note_message: '',
  };
}

const countOf = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function exactResult(player: RegistryPlayer): NativeRegistrySearchResult {
  const id = Number(player.id);
  return {
    key: `exact:${player.id}`,
    nickname: registryPlayerName(player),
    dota_id: Number.isSafeInteger(id) && id > 0 ? id : null,
    status: registryStatusLabel(player.status),
    confirmed_complaints: countOf(player.reportsTotal),
    identity_label: EXACT_IDENTITY_LABEL,
    ...emptySearchDetails(),
  };
}

function candidateResult(match: PlayerNameMatch): NativeRegistrySearchResult {
  return {
    key: `candidate:${match.player_id}`,
    nickname: match.current_name,
    dota_id: match.dota_account_id ?? null,
    status: registryStatusLabel(match.status),
    confirmed_complaints: match.confirmed_incidents,
    identity_label: CANDIDATE_IDENTITY_LABEL,
    ...emptySearchDetails(),
  };
}

export function exactSearchResults(player: RegistryPlayer | null): NativeRegistrySearchState {
  if (player === null) return { status: 'empty', query: '', results: [], message: NOT_FOUND_TEXT };
  return { status: 'results', query: '', results: [exactResult(player)], message: '' };
}

export function candidateSearchResults(matches: readonly PlayerNameMatch[]): NativeRegistrySearchState {
  if (matches.length === 0) return { status: 'empty', query: '', results: [], message: NO_MATCHES_TEXT };
  return { status: 'results', query: '', results: matches.slice(0, MAX_SEARCH_RESULTS).map(candidateResult), message: '' };
}

function withResult(
  search: NativeRegistrySearchState,
  key: string,
  change: (result: NativeRegistrySearchResult) => NativeRegistrySearchResult,
): NativeRegistrySearchState {
  let changed = false;
  const results = search.results.map((result) => {
    if (result.key !== key) return result;
    const next = change(result);
    if (next !== result) changed = true;
    return next;
  });
  return changed ? { ...search, results } : search;
}

export function startSearchDetails(search: NativeRegistrySearchState, key: string): NativeRegistrySearchState {
  return withResult(search, key, (result) =>
    result.dota_id === null
      ? result
      : {
          ...result,
          details_state: 'loading',
          form: emptyOverlayForm('…', 'loading'),
          rank: '…',
          rank_badge: null,
          recent_heroes: [],
          hero_pool: [],
        },
  );
}

export function resetSearchDetails(search: NativeRegistrySearchState, key: string): NativeRegistrySearchState {
  return withResult(search, key, (result) => {
    if (result.details_state !== 'loading') return result;
    const { note, note_editing, note_draft, note_message } = result;
    return { ...result, ...emptySearchDetails(), note, note_editing, note_draft, note_message };
  });
}

function detailsOf(insight: PlayerInsight | null, state: NativeDataState): SearchDetails {
  const form = playerForm(insight);
  const recent = recentHeroes(insight);
  const pool = heroPool(insight);
  const rank = describeRank(insight);
  return {
    details_state: state,
    form: form
      ? {
          state: 'ready',
          source: null,
          partial: false,
          games: form.games,
          wins: form.wins,
          losses: form.losses,
          winrate: form.winrate,
          summary: formSummaryText(form),
          classification_key: null,
          classification_label: form.classification?.label ?? '',
          recent_results: form.recent_results.slice(0, MAX_RECENT_RESULTS),
        }
      : emptyOverlayForm(),
    rank: rank.label,
    rank_badge: rank.badge,
    recent_heroes:
      recent && recent.source === 'ranked_14d' ? recent.heroes.slice(0, MAX_RECENT_HEROES).map(toPoolHero) : [],
    hero_pool: pool ? pool.heroes.slice(0, MAX_POOL_HEROES).map(toPoolHero) : [],
  };
}

export function applySearchDetails(
  search: NativeRegistrySearchState,
  key: string,
  insight: PlayerInsight | null,
  state: NativeDataState,
): NativeRegistrySearchState {
  return withResult(search, key, (result) => ({ ...result, ...detailsOf(insight, state) }));
}

export function isCurrentDetailsAnswer(
  generation: number,
  currentGeneration: number,
  search: NativeRegistrySearchState,
  key: string,
): boolean {
  return generation === currentGeneration && search.status !== 'closed' && search.results.some((result) => result.key === key);
}

export type RegistryAnswer = { kind: 'dota_id'; player: RegistryPlayer | null } | { kind: 'name'; matches: readonly PlayerNameMatch[] };

/** The complaint target of the main window's search card at `index`. */
export function searchReportTarget(answer: RegistryAnswer, index: number): ComplaintTarget | null {
  if (answer.kind === 'dota_id') {
    if (answer.player === null) return null;
    const id = Number(answer.player.id);
    return { nickname: registryPlayerName(answer.player), confirmedPlayerId: Number.isSafeInteger(id) ? id : null };
  }
  const match = answer.matches[index];
  return match ? { nickname: match.current_name, confirmedPlayerId: null } : null;
}
