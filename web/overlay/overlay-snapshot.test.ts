import { describe, expect, it } from 'vitest';
import { buildParticipants, type ParticipantRow } from '../match/match-identity';
import type { LiveRosterPlayer } from '../service/records';
import { closedComplaint, defaultOverlayFooter, defaultOverlaySettings, openComplaint } from './overlay-panels';
import { buildOverlaySnapshot, SNAPSHOT_CLOSED_COMPLAINT, type OverlayBuilderInput } from './overlay-snapshot';
import type { NativeOverlaySnapshot, NativeRegistrySearchState } from './overlay-state';
import { candidateSearchResults } from './registry-search';
import { idleInput, insightsOf, MATCH_ID, matchInput, NOW_MS, players } from './testing/builder-input';
import { writeContractState } from './testing/contract-writer';

// Every state built here is also handed to the back end's contract test.
function built(name: string, input: OverlayBuilderInput): NativeOverlaySnapshot {
  const state = buildOverlaySnapshot(input);
  writeContractState(`builder-${name}`, state);
  return state;
}

const liveRows = (list: readonly LiveRosterPlayer[]): ParticipantRow[] =>
  list.map((player) => ({ ...buildParticipants(players(), null)[0]!, row_key: `live:${player.dota_id}`, profile_name: `p${player.dota_id}`, verified_dota_account_id: player.dota_id }));

const statusRows = (count: number): ParticipantRow[] => buildParticipants(null, Array.from({ length: count }, (_, i) => `name ${i}`));

describe('buildOverlaySnapshot', () => {
  it('without a match keeps the panels and closes the complaint without options', () => {
    const search: NativeRegistrySearchState = {
      ...candidateSearchResults([
        { player_id: 5, dota_account_id: 77, current_name: 'Ник', matched_name: 'ник', match_type: 'alias', confirmed_incidents: 2, status: 'Токсик' },
      ]),
      query: 'ник',
    };
    const settings = { ...defaultOverlaySettings('0f0f0f0f-0000-4000-8000-000000000000'), status: 'open' as const };
    const state = built('no-match', idleInput({ search, settings, notes: { '77': 'заметка' }, complaint: closedComplaint }));
    expect(state.lifecycle).toEqual({ state: 'no_match', detected_players: 0, identity_ready: 0 });
    expect(state.match_context).toBeNull();
    expect(state.radiant).toEqual([]);
    expect(state.complaint).toEqual(SNAPSHOT_CLOSED_COMPLAINT);
    expect(state.complaint.options).toEqual([]);
    expect(state.settings).toEqual(settings);
    expect(state.footer).toEqual(defaultOverlayFooter());
    expect(state.search.results[0]?.note).toBe('заметка');
    expect(state.ui).toEqual({ visible: false, panel_open: false, scale: 1 });
    expect(state).not.toHaveProperty('revision');
  });

  it.each([
    ['ten rows', {}, { state: 'ready', detected_players: 10, identity_ready: 10 }],
    ['ten rows while retrying', { rosterPhase: 'retrying' as const }, { state: 'ready', detected_players: 10, identity_ready: 10 }],
    [
      'status names only',
      { livePlayers: null, participants: statusRows(12) },
      { state: 'waiting_identity', detected_players: 10, identity_ready: 0 },
    ],
    [
      'seven live rows of ten participants',
      { livePlayers: players(7), participants: [...liveRows(players(7)), ...statusRows(3)] },
      { state: 'waiting_identity', detected_players: 10, identity_ready: 7 },
    ],
    [
      'a roster of another match, loading',
      { liveRosterMatchId: MATCH_ID + 1, rosterPhase: 'loading' as const },
      { state: 'roster_loading', detected_players: 0, identity_ready: 0 },
    ],
    [
      'a roster of another match, retrying',
      { liveRosterMatchId: MATCH_ID + 1, rosterPhase: 'retrying' as const },
      { state: 'error_retrying', detected_players: 0, identity_ready: 0 },
    ],
    [
      'nothing yet',
      { livePlayers: null, participants: [], rosterPhase: 'detected' as const },
      { state: 'match_detected', detected_players: 0, identity_ready: 0 },
    ],
  ])('lifecycle: %s', (name, change, lifecycle) => {
    const state = built(`lifecycle-${name.replace(/[^a-z0-9]+/g, '-')}`, matchInput(change));
    expect(state.lifecycle).toEqual(lifecycle);
    expect(state.match_context).toEqual({ match_id: MATCH_ID, viewer_dota_id: null, identity_ready: lifecycle.identity_ready });
  });

  it('sorts each side by team slot, keeps five, renumbers them and takes teams 2 and 3', () => {
    const list = players(10, (slot) => (slot < 6 ? { team: slot % 2 === 0 ? 0 : 2, team_slot: 9 - slot } : { team: slot === 9 ? 5 : 3 }));
    const state = built('team-order', matchInput({ livePlayers: list, participants: liveRows(list) }));
    expect(state.radiant.map((row) => [row.dota_id, row.team_slot])).toEqual([
      [1005, 0],
      [1004, 1],
      [1003, 2],
      [1002, 3],
      [1001, 4],
    ]);
    expect(state.dire.map((row) => row.dota_id)).toEqual([1006, 1007, 1008]);
    expect(state.lifecycle).toEqual({ state: 'waiting_identity', detected_players: 10, identity_ready: 8 });
  });

  it.each([
    ['a friend on the same side gives no badge', [[1000, 1001]], null],
    [
      'three friends on the other side give the first by roster position',
      [
        [1000, 1008],
        [1006, 1000],
        [1000, 1007],
      ],
      { relation_player_id: 1006, relation_nickname: 'player 6', relation_team: 'dire', extra_count: 2 },
    ],
  ])('friend badge: %s', (_name, pairs, badge) => {
    const relationships = pairs.map(([a, b]) => ({ account_id_a: a!, account_id_b: b! }));
    const state = built(`friends-${pairs.length}`, matchInput({ friendships: { relationships, accounts: [] } }));
    expect(state.radiant[0]?.friend_badge).toEqual(badge);
  });

  it('fills a row from the roster, the participant, the insight, the encounter and the note', () => {
    const list = players(10, (slot) => (slot === 1 ? { profile_avatar_url: '  https://a.test/1.png ', status: 'Токсик', confirmed_incidents: 3 } : {}));
    const state = built(
      'row-content',
      matchInput({
        livePlayers: list,
        participants: buildParticipants(list, null),
        viewerDotaId: 1000,
        showEncounterHistory: true,
        insights: insightsOf(list),
        encounters: {
          '1001': {
            total_encounters: 3,
            previous_seen_at: '2024-05-01T12:00:00Z',
            personal_tag: 'caution',
          } as never,
        },
        notes: { '1001': 'саппорт' },
        noteEditor: { dota_id: 1001, draft: 'черновик', message: '' },
      }),
    );
    const viewer = state.radiant[0]!;
    expect(viewer.is_viewer).toBe(true);
    expect(viewer.encounter).toMatchObject({ peers: null, summary: 'Это вы', with_summary: '—', against_summary: '—' });
    const row = state.radiant[1]!;
    expect(row).toMatchObject({
      row_key: 'live:1001',
      nickname: 'player 1',
      profile_avatar_url: 'https://a.test/1.png',
      hero: { hero_id: 2, asset_key: 'npc_dota_hero_axe' },
      orlu_status: 'Токсик',
      confirmed_complaints: 3,
      note: 'саппорт',
      note_editing: true,
      note_draft: 'черновик',
      rank_state: 'ready',
      pool_state: 'ready',
      pool_message: '',
    });
    expect(row.form).toMatchObject({ state: 'ready', source: 'ranked_14d', games: 4, wins: 3, losses: 1, summary: '3W 1L · 75%' });
    expect(row.encounter).toMatchObject({ summary: '3× · 2д назад', with_summary: '2W 1L', against_summary: '—', personal_tag: 'осторожно' });
    expect(row.encounter.peers?.together).toEqual({ games: 3, wins: 2, win_rate: (2 / 3) * 100 });
    expect(state.radiant[2]?.orlu_status).toBe('Без жалоб');
  });

  it('shows loading while the insights load and the hidden profile text without insight data', () => {
    const list = players();
    const loading = built('insights-loading', matchInput({ insightsLoading: true }));
    expect(loading.radiant[0]).toMatchObject({ rank: 'Загрузка…', rank_state: 'loading', pool_state: 'loading', pool_message: 'Загрузка…' });
    expect(loading.radiant[0]?.form.summary).toBe('Загрузка…');
    const hidden = built(
      'profile-hidden',
      matchInput({ insights: insightsOf(list, () => ({ data_available: false, stats_visibility: 'hidden' })) }),
    );
    expect(hidden.radiant[0]?.form).toMatchObject({ state: 'unavailable', summary: 'Профиль скрыт' });
    expect(hidden.radiant[0]?.pool_message).toBe('Профиль скрыт');
  });

  it('sends an open complaint only while its target row is built', () => {
    const target = { row_key: 'live:1003', nickname: 'player 3', confirmed_player_id: null, verified_dota_id: 1003 };
    const open = openComplaint(MATCH_ID, target);
    expect(built('complaint-open', matchInput({ complaint: open })).complaint).toEqual(open);
    const gone = openComplaint(MATCH_ID, { ...target, row_key: 'live:9999' });
    expect(built('complaint-orphan', matchInput({ complaint: gone })).complaint).toEqual(SNAPSHOT_CLOSED_COMPLAINT);
    const otherMatch = openComplaint(MATCH_ID + 1, target);
    expect(buildOverlaySnapshot(matchInput({ complaint: otherMatch })).complaint).toEqual(SNAPSHOT_CLOSED_COMPLAINT);
  });

  it('gives the same record for the same input', () => {
    const input = matchInput({ insights: insightsOf(players()), nowMs: NOW_MS });
    expect(JSON.stringify(buildOverlaySnapshot(input))).toBe(JSON.stringify(buildOverlaySnapshot(input)));
  });
});
