// Seeded random hostile inputs: each built state goes to the back end's contract test, which
// must accept every one of them.
import { describe, expect, it } from 'vitest';
import { buildParticipants } from '../match/match-identity';
import type { LiveRosterPlayer, PlayerInsight } from '../service/records';
import { insight, rosterPlayer } from '../service/testing/fixtures';
import { defaultOverlayFooter, defaultOverlaySettings, loadedMyComplaints, openComplaint } from './overlay-panels';
import { buildOverlaySnapshot } from './overlay-snapshot';
import { candidateSearchResults } from './registry-search';
import { MATCH_ID, matchInput } from './testing/builder-input';
import { writeContractState } from './testing/contract-writer';

// A small deterministic generator (mulberry32).
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = <T>(values: readonly T[]): T => values[Math.floor(next() * values.length)] as T;
  const PIECES = ['a', 'Ж', 'ё', '\n', '\t', '\u0001', '\u0085', '\u007f', '😀', '\ud800', ' ', 'é', '+'];
  const text = (max: number) => Array.from({ length: Math.floor(next() * max) }, () => pick(PIECES)).join('');
  const number = () => pick([0, 1, 3, 7, 10, 21, -1, 2.5, 255, 256, 65536, 2 ** 32 - 1, 2 ** 32 + 5, 2 ** 40, Number.NaN]);
  return { next, pick, text, number };
}

function hostileInput(seed: number) {
  const g = generator(seed);
  const live = Array.from({ length: 10 }, (_, slot) =>
    rosterPlayer(slot, {
      dota_id: g.next() < 0.15 ? g.pick([2 ** 32 + slot, 1000, 0]) : 1000 + slot,
      player_name: g.text(200),
      profile_avatar_url: g.next() < 0.5 ? g.text(3000) : null,
      hero_id: g.pick([0, 1, 7, 200, 70000, null]),
      team: g.pick([0, 1, 2, 3, 5]),
      team_slot: g.pick([0, 1, 2, 3, 4, 5, 2.5]),
      status: g.text(100),
      confirmed_incidents: g.number(),
    }) as unknown as LiveRosterPlayer,
  );
  const insights = new Map(
    live.map((player) => [
      player.dota_id,
      insight(player.dota_id, {
        games_7d: g.number(),
        wins_7d: g.number(),
        losses_7d: g.number(),
        winrate_7d: g.number(),
        recent_form: Array.from({ length: Math.floor(g.next() * 30) }, () => g.pick(['W', 'L', 'x'])),
        form: g.next() < 0.5 ? undefined : { window_days: 14, max_matches: 0, games: g.number(), wins: g.number(), losses: g.number(), winrate: g.number(), recent_results: ['W', 'L'] },
        recent_heroes: Array.from({ length: Math.floor(g.next() * 25) }, () => ({ hero_id: g.number(), games: g.number(), wins: g.number(), losses: g.number(), winrate: g.number() })),
        peer_stats: { with_games: g.number(), with_wins: g.number(), with_losses: 0, against_games: g.number(), against_wins: g.number(), against_losses: 0, data_available: true },
        rank_tier: g.pick([null, 11, 55, 80, 85, 90]),
        leaderboard_rank: g.pick([null, 0, 5, 50, 5000]),
        stats_visibility: g.pick(['public', 'hidden', 'unavailable']),
      }) as unknown as PlayerInsight,
    ]),
  );
  const target = { row_key: 'live:1003', nickname: g.text(200), confirmed_player_id: g.number(), verified_dota_id: g.number() };
  const search = candidateSearchResults(
    Array.from({ length: Math.floor(g.next() * 12) }, (_, index) => ({
      player_id: index,
      dota_account_id: g.pick([null, 5, 2 ** 32 + 1]),
      current_name: g.text(200),
      matched_name: '',
      match_type: 'alias' as const,
      confirmed_incidents: g.number(),
      status: g.text(120),
    })),
  );
  return matchInput({
    livePlayers: live,
    participants: buildParticipants(live, null),
    insights,
    insightsLoading: g.next() < 0.2,
    viewerDotaId: g.pick([null, 1000, 2 ** 32 + 7]),
    friendships: { relationships: [{ account_id_a: 1000, account_id_b: g.pick([1005, 2 ** 32 + 1, 1000]) }], accounts: [] },
    notes: { '1001': g.text(700), '5': g.text(700) },
    noteEditor: { dota_id: g.pick([1002, 5, null]), draft: g.text(700), message: g.text(200) },
    showEncounterHistory: true,
    complaint: { ...openComplaint(MATCH_ID, target), description: g.text(2500), evidence_url: g.text(2500), message: g.text(300) },
    search: { ...search, query: g.text(120), message: g.text(300) },
    settings: { ...defaultOverlaySettings(g.text(80)), console_path: g.text(1500), hotkey: g.text(80), gsi_summary: g.text(300) },
    myComplaints: loadedMyComplaints(
      Array.from({ length: Math.floor(g.next() * 60) }, (_, index) => ({
        incident_id: index + 1,
        status: 'pending' as const,
        resolved_player_id: g.pick([null, 5, 2 ** 32 + 9]),
        observed_name: g.text(200),
        match_id: g.pick([null, MATCH_ID]),
        category: g.text(80),
        description: g.text(400),
        evidence_url: null,
        created_at: g.text(80),
        moderation_comment: g.text(400),
      })),
    ),
    footer: { ...defaultOverlayFooter(), popover: 'feedback', feedback_status: 'editing', feedback_text: g.text(2000) },
  });
}

describe('random hostile inputs', () => {
  it.each(Array.from({ length: 40 }, (_, seed) => seed + 1))('seed %i builds a state', (seed) => {
    const state = buildOverlaySnapshot(hostileInput(seed));
    writeContractState(`fuzz-${String(seed).padStart(2, '0')}`, state);
    expect(state.schema_version).toBe(18);
  });
});
