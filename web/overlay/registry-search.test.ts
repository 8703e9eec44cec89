import { describe, expect, it } from 'vitest';
import type { PlayerInsight, PlayerNameMatch, RegistryPlayer } from '../service/records';
import { insight } from '../service/testing/fixtures';
import {
  applySearchDetails,
  candidateSearchResults,
  classifySearchQuery,
  isSearchableQuery,
  exactSearchResults,
  isCurrentDetailsAnswer,
  resetSearchDetails,
  searchReportTarget,
  startSearchDetails,
} from './registry-search';

const player = (change: Partial<RegistryPlayer> = {}): RegistryPlayer => ({
  id: '1234',
  officialName: 'Official',
  professionalName: '',
  status: 'Без статуса',
  reportsThisWeek: 0,
  reports30Days: 0,
  reportsTotal: 3,
  violationBreakdown: [],
  manuallyModerated: false,
  lastConfirmedIncident: null,
  incidents: [],
  ...change,
});
const match = (index: number, change: Partial<PlayerNameMatch> = {}): PlayerNameMatch => ({
  player_id: index,
  dota_account_id: 100 + index,
  current_name: `name ${index}`,
  matched_name: 'name',
  match_type: 'alias',
  confirmed_incidents: index,
  status: 'Токсик',
  ...change,
});

describe('isSearchableQuery', () => {
  it.each([
    ['one letter', 'a', false],
    ['two letters', 'ab', true],
    ['one letter among blanks', '  a  ', false],
    ['one emoji (two UTF-16 units)', '😀', false],
    ['one emoji among blanks', ' 😀 ', false],
    ['two emoji', '😀😀', true],
    ['a letter and an emoji', 'a😀', true],
  ])('%s', (_name, query, searchable) => {
    expect(isSearchableQuery(query)).toBe(searchable);
  });
});

describe('classifySearchQuery', () => {
  it.each([
    [' 12 ', 'dota_id'],
    ['76561197960265728', 'dota_id'],
    ['12a', 'name'],
    ['ab', 'name'],
  ])('%s', (query, kind) => {
    expect(classifySearchQuery(query)).toBe(kind);
  });
});

describe('result mapping', () => {
  it('maps the exact player and the not-found answer', () => {
    const results = exactSearchResults(player({ professionalName: 'Pro' }));
    expect(results.results[0]).toMatchObject({
      key: 'exact:1234',
      nickname: 'Pro',
      dota_id: 1234,
      status: 'Без жалоб',
      confirmed_complaints: 3,
      identity_label: 'ID подтверждён',
      details_state: 'unavailable',
      rank: '—',
    });
    expect(exactSearchResults(player()).results[0]?.nickname).toBe('Official');
    expect(exactSearchResults(null)).toEqual({ status: 'empty', query: '', results: [], message: 'Игрок не найден' });
  });

  it('keeps eight candidates, and a candidate without a Dota ID loads no details', () => {
    const state = candidateSearchResults(Array.from({ length: 12 }, (_, i) => match(i + 1, i === 0 ? { dota_account_id: null } : {})));
    expect(state.results).toHaveLength(8);
    expect(state.results[0]).toMatchObject({ key: 'candidate:1', dota_id: null, identity_label: 'Возможное совпадение', status: 'Токсик' });
    expect(startSearchDetails(state, 'candidate:1')).toBe(state);
    expect(candidateSearchResults([])).toEqual({ status: 'empty', query: '', results: [], message: 'Совпадений нет' });
  });

  it('loads, applies and resets details', () => {
    const state = candidateSearchResults([match(1), match(2)]);
    const loading = startSearchDetails(state, 'candidate:2');
    expect(loading.results[1]).toMatchObject({ details_state: 'loading', rank: '…', form: { state: 'loading', summary: '…' } });
    expect(resetSearchDetails(loading, 'candidate:2').results[1]).toEqual(state.results[1]);
    const ready = applySearchDetails(loading, 'candidate:2', insight(102) as unknown as PlayerInsight, 'ready');
    expect(ready.results[1]).toMatchObject({ details_state: 'ready', rank: 'Легенда 4', form: { state: 'ready', summary: '3W 1L · 75%', source: null, classification_key: null } });
    expect(ready.results[1]?.hero_pool.map((hero) => hero.hero_id)).toEqual([7, 8]);
    expect(resetSearchDetails(ready, 'candidate:2')).toBe(ready);
    const empty = applySearchDetails(loading, 'candidate:2', insight(102, { data_available: false }) as unknown as PlayerInsight, 'ready');
    expect(empty.results[1]).toMatchObject({ details_state: 'ready', form: { state: 'unavailable', summary: '—' }, hero_pool: [] });
    expect(isCurrentDetailsAnswer(3, 3, loading, 'candidate:2')).toBe(true);
    expect(isCurrentDetailsAnswer(2, 3, loading, 'candidate:2')).toBe(false);
    expect(isCurrentDetailsAnswer(3, 3, { ...loading, status: 'closed' }, 'candidate:2')).toBe(false);
  });

  it('gives the report target of a card', () => {
    expect(searchReportTarget({ kind: 'dota_id', player: player() }, 0)).toEqual({ nickname: 'Official', confirmedPlayerId: 1234 });
    expect(searchReportTarget({ kind: 'name', matches: [match(1), match(2)] }, 1)).toEqual({ nickname: 'name 2', confirmedPlayerId: null });
  });
});
