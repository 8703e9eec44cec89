import { describe, expect, it } from 'vitest';
import { intakeConsoleStatus, type ConsoleStatusSnapshot } from './console-status';

const status = (overrides: Record<string, unknown>): ConsoleStatusSnapshot => ({
  state: 'found',
  players: [],
  status_players: [],
  match_id: 7,
  game_mode: null,
  game_state: null,
  message: '',
  ...overrides,
}) as ConsoleStatusSnapshot;
const named = (ids: number[]) => ids.map((id) => ({ id, name: ` n${id} ` }));
const ten = Array.from({ length: 10 }, (_, i) => `n${i + 1}`);

describe('intakeConsoleStatus', () => {
  it.each<[string, Record<string, unknown>, boolean, string[] | string]>([
    ['ids 1 to 10', { status_players: named([3, 1, 2, 4, 5, 6, 7, 8, 9, 10]) }, true, ten],
    ['ids 1 to 10 and two more above 10', { status_players: named([11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12]) }, true, ten],
    ['ids 1 to 8 and two above 10', { status_players: named([1, 2, 3, 4, 5, 6, 7, 8, 11, 12]) }, false, 'invalid_human_count'],
    ['ten candidates with other ids, in snapshot order', { status_players: named([20, 0, 30, 40, 50, 60, 70, 80, 90, 99]) }, true, ['n20', 'n0', 'n30', 'n40', 'n50', 'n60', 'n70', 'n80', 'n90', 'n99']],
    ['spectators and blank names are not candidates', { status_players: [...named([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]), { id: 11, name: 'SourceTV' }, { id: 12, name: ' ' }] }, true, ten],
    ['a repeated id breaks the id order, ten candidates remain', { status_players: named([1, 1, 2, 3, 4, 5, 6, 7, 8, 9]) }, true, ['n1', 'n1', 'n2', 'n3', 'n4', 'n5', 'n6', 'n7', 'n8', 'n9']],
    ['nine candidates', { status_players: named([1, 2, 3, 4, 5, 6, 7, 8, 9]) }, false, 'invalid_human_count'],
    ['no match ID', { match_id: null, status_players: named([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]) }, false, 'missing_match_id'],
    ['match ID 0', { match_id: 0 }, false, 'missing_match_id'],
    ['ten plain names', { status_players: undefined, players: ten.map((n) => ` ${n} `) }, true, ten],
    ['ten plain names with SourceTV among them', { status_players: undefined, players: [...ten.slice(0, 9), ' SourceTV '] }, false, 'invalid_human_count'],
    ['eleven plain names with one caster', { status_players: [], players: [...ten, 'Caster'] }, true, ten],
  ])('%s', (_, overrides, accepted, expected) => {
    const intake = intakeConsoleStatus(status(overrides));
    expect(intake.accepted).toBe(accepted);
    if (accepted) expect(intake.players).toEqual(expected);
    else expect(intake).toEqual({ accepted: false, players: [], reason: expected });
  });
});
