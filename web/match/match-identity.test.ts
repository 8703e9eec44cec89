import { describe, expect, it } from 'vitest';
import type { LiveRosterPlayer, PlayerInsight } from '../service/records';
import { insight, rosterPlayer } from '../service/testing/fixtures';
import type { CurrentMatchContext } from './console-status';
import {
  acceptsMatchContext,
  buildParticipants,
  complaintTargetOf,
  emptyTableText,
  gsiPollDelay,
  isViewerRow,
  nextGeneration,
  participantCounts,
  subscribeMatchContext,
  viewerIdFromInsights,
} from './match-identity';

const player = (slot: number, overrides: Record<string, unknown> = {}) => rosterPlayer(slot, overrides) as unknown as LiveRosterPlayer;

describe('match generation and the ended-match rule', () => {
  it('keeps the token for the same match and counts up for another', () => {
    const first = nextGeneration({ matchId: null, generation: 0 }, 5);
    expect(first).toEqual({ matchId: 5, generation: 1 });
    expect(nextGeneration(first, 5)).toBe(first);
    expect(nextGeneration(first, null)).toEqual({ matchId: null, generation: 2 });
  });

  it.each<[string, number, number | null, boolean]>([
    ['console', 5, 5, false],
    ['console', 6, 5, true],
    ['gsi', 5, 5, true],
    ['snapshot', 5, null, true],
  ])('a %s context for %d with ended %j', (source, matchId, ended, accepted) => {
    expect(acceptsMatchContext({ match_id: matchId, viewer_dota_id: null, source }, ended)).toBe(accepted);
  });

  it.each([
    [5, 'dota_not_running', 2000],
    [null, 'dota_not_running', 10000],
    [null, 'found', 5000],
  ] as const)('polls game state with match %j and console %s every %d ms', (match, state, delay) => {
    expect(gsiPollDelay(match, state)).toBe(delay);
  });

  it.each([
    [5, 'file_not_found', 'Получаем игроков…'],
    [null, 'file_not_found', 'Не найден console.log'],
    [null, 'dota_not_running', 'Ожидание Dota 2'],
    [null, 'waiting', 'Ожидание матча'],
  ] as const)('empty table with match %j and console %s', (match, state, title) => {
    expect(emptyTableText(match, state).title).toBe(title);
  });

  it.each([
    ['no status told yet', null, null, 'detected', 'Ожидание матча', 'MatchID появится автоматически'],
    ['a told "waiting"', null, 'waiting', 'detected', 'Ожидание матча', 'console.log найден, MatchID появится автоматически'],
    ['a match whose roster requests fail', 5, 'found', 'retrying', 'Не удалось получить игроков', 'Сервис недоступен, запрос повторяется автоматически'],
    ['a match whose roster is loading again', 5, 'found', 'loading', 'Получаем игроков…', 'Состав матча станет доступен автоматически'],
    ['no match, whatever the last roster did', null, 'found', 'retrying', 'Ожидание матча', 'console.log найден, MatchID появится автоматически'],
  ] as const)('empty table for %s', (_case, match, state, phase, title, detail) => {
    expect(emptyTableText(match, state, phase)).toEqual({ title, detail });
  });
});

describe('subscribeMatchContext', () => {
  function harness() {
    let handler: ((c: CurrentMatchContext) => void) | null = null;
    let answer: (c: CurrentMatchContext | null) => void = () => undefined;
    let unlistened = 0;
    const seen: number[] = [];
    const stop = subscribeMatchContext(
      async (h) => {
        handler = h;
        return () => void (unlistened += 1);
      },
      () => new Promise((resolve) => (answer = resolve)),
      (context) => seen.push(context.match_id),
    );
    const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
    return { emit: (id: number) => handler?.({ match_id: id, viewer_dota_id: null, source: 'lobby_match_id' }), answer: (id: number | null) => answer(id === null ? null : { match_id: id, viewer_dota_id: 1, source: 'snapshot' }), seen, stop, flush, unlistened: () => unlistened };
  }

  it('applies the start-up answer when no event came first', async () => {
    const h = harness();
    await h.flush();
    h.answer(3);
    await h.flush();
    expect(h.seen).toEqual([3]);
  });

  it('drops the start-up answer when an event arrived before it', async () => {
    const h = harness();
    await h.flush();
    h.emit(9);
    h.answer(3);
    await h.flush();
    expect(h.seen).toEqual([9]);
  });

  it('drops a pending answer and stops listening when ended', async () => {
    const h = harness();
    await h.flush();
    h.stop();
    h.answer(3);
    h.emit(4);
    await h.flush();
    expect(h.seen).toEqual([]);
    expect(h.unlistened()).toBe(1);
  });
});

describe('rows of the match table', () => {
  const live = Array.from({ length: 10 }, (_, slot) => player(slot));

  it('makes live rows sorted by team and slot, named by the Dota ID when the name is blank, heroes only from the catalogue', () => {
    const players = [...live].reverse();
    players[0] = player(9, { player_name: '  ', hero_id: 24 });
    const rows = buildParticipants(players, ['a']);
    expect(rows.map((row) => row.row_key)).toEqual(live.map((p) => `live:${p.dota_id}`));
    expect(rows[9]).toMatchObject({ profile_name: '1009', hero_id: null, hero_name: null, hero_image_url: null, source: 'live' });
    expect(rows[0]).toMatchObject({ profile_name: 'player 0', hero_id: 1, hero_name: 'Anti-Mage', hero_image_url: '/heroes/antimage.png', verified_dota_account_id: 1000 });
  });

  it('makes status rows while the live roster is not complete, and nothing without either', () => {
    const rows = buildParticipants(live.slice(0, 9), [' a ', 'SourceTV', 'b']);
    expect(rows.map((row) => [row.row_key, row.profile_name, row.source])).toEqual([['0', 'a', 'status'], ['1', 'b', 'status']]);
    expect(participantCounts(rows)).toEqual({ players: 2, verifiedIds: 0 });
    expect(complaintTargetOf(rows[0]!)).toEqual({ nickname: 'a', confirmedPlayerId: null });
    expect(buildParticipants(null, null)).toEqual([]);
  });

  it('derives the viewer from the request viewer, else from exactly one flagged insight', () => {
    const flagged = (ids: number[]) => new Map(ids.map((id) => [id, insight(id, { is_viewer: true }) as unknown as PlayerInsight]));
    expect(viewerIdFromInsights(7, flagged([8]))).toBe(7);
    expect(viewerIdFromInsights(null, flagged([8]))).toBe(8);
    expect(viewerIdFromInsights(null, flagged([8, 9]))).toBeNull();
    expect(isViewerRow(8, 8, undefined)).toBe(true);
    expect(isViewerRow(null, null, flagged([3]).get(3))).toBe(true);
    expect(isViewerRow(8, 9, undefined)).toBe(false);
  });
});
