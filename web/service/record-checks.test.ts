import { describe, expect, it } from 'vitest';
import {
  isDraftRecommendRequest,
  isDraftRecommendResponse,
  isFeedbackResponse,
  isFriendRelationship,
  isHeartbeatRequest,
  isHeartbeatResponse,
  isIncidentCreateResponse,
  isLiveRoster,
  isOwnIncident,
  isPlayerInsight,
  isPlayerNameSearchResponse,
  isServiceErrorBody,
} from './record-checks';
import {
  draftResponse,
  feedbackAccepted,
  formWindow,
  heartbeatOk,
  insight,
  liveRoster,
  ownIncident,
  peerStats,
  recentHero,
  rosterPlayer,
  without,
} from './testing/fixtures';

type Case = [name: string, value: unknown, valid: boolean];

function withPlayer(slot: number, player: Record<string, unknown>) {
  const roster = liveRoster();
  (roster['players'] as unknown[])[slot] = player;
  return roster;
}

describe('live roster', () => {
  const players = liveRoster()['players'] as unknown[];
  it.each<Case>([
    ['the fixture', liveRoster(), true],
    ['9 players', liveRoster(undefined, { players: players.slice(0, 9) }), false],
    ['11 players', liveRoster(undefined, { players: [...players, rosterPlayer(10)] }), false],
    ['a source outside the list', liveRoster(undefined, { source: 'steam_web' }), false],
    ['a match ID as text', liveRoster(undefined, { match_id: '8000000001' }), false],
    ['any statistics_scope', liveRoster(undefined, { statistics_scope: 'turbo' }), true],
    ['a player with dota_id 0', withPlayer(3, rosterPlayer(3, { dota_id: 0 })), false],
    ['hero_id 0', withPlayer(3, rosterPlayer(3, { hero_id: 0 })), true],
    ['hero_id null', withPlayer(3, rosterPlayer(3, { hero_id: null })), true],
    ['hero_id -1', withPlayer(3, rosterPlayer(3, { hero_id: -1 })), false],
    ['hero_id missing', withPlayer(3, without(rosterPlayer(3), 'hero_id')), false],
    ['player_name missing', withPlayer(3, without(rosterPlayer(3), 'player_name')), false],
    ['profile_avatar_url missing', withPlayer(3, without(rosterPlayer(3), 'profile_avatar_url')), true],
    ['a SteamID64 far above 2^53', withPlayer(3, rosterPlayer(3, { steam_id64: 76561202255233023 })), true],
    ['a SteamID64 of 2^64', withPlayer(3, rosterPlayer(3, { steam_id64: 2 ** 64 })), false],
    ['a SteamID64 with a fraction', withPlayer(3, rosterPlayer(3, { steam_id64: 1.5 })), false],
    ['a SteamID64 as text', withPlayer(3, rosterPlayer(3, { steam_id64: '76561197960266731' })), false],
    ['team 3', withPlayer(3, rosterPlayer(3, { team: 3 })), true],
    ['team 4 (the player is dropped later, not the roster)', withPlayer(3, rosterPlayer(3, { team: 4 })), true],
    ['team -1', withPlayer(3, rosterPlayer(3, { team: -1 })), true],
    ['team 1.5', withPlayer(3, rosterPlayer(3, { team: 1.5 })), false],
    ['team as text', withPlayer(3, rosterPlayer(3, { team: '1' })), false],
    ['confirmed_incidents -1', withPlayer(3, rosterPlayer(3, { confirmed_incidents: -1 })), false],
    ['status a number', withPlayer(3, rosterPlayer(3, { status: 1 })), false],
    ['a list', [liveRoster()], false],
    ['null', null, false],
  ])('%s', (_, value, valid) => {
    expect(isLiveRoster(value)).toBe(valid);
  });
});

describe('player insight', () => {
  it.each<Case>([
    ['the fixture', insight(7), true],
    ['peer stats not adding up', insight(7, { peer_stats: peerStats({ with_wins: 2, with_losses: 0 }) }), false],
    [
      'peer stats all null',
      insight(7, { peer_stats: peerStats({ with_games: null, with_wins: null, with_losses: null }) }),
      true,
    ],
    ['peer stats partly null', insight(7, { peer_stats: peerStats({ with_wins: null }) }), false],
    ['peer stats with_games missing', insight(7, { peer_stats: without(peerStats(), 'with_games') }), false],
    ['peer stats null', insight(7, { peer_stats: null }), true],
    ['a 7-day form window', insight(7, { form: formWindow({ window_days: 7 }) }), false],
    [
      'more results than games',
      insight(7, { form: formWindow({ games: 2, wins: 1, losses: 1, recent_results: ['W', 'L', 'W'] }), recent_heroes: [] }),
      false,
    ],
    ['form without recent_heroes', without(insight(7), 'recent_heroes'), false],
    ['recent_heroes without form', without(insight(7), 'form'), false],
    ['neither form nor recent_heroes', without(without(insight(7), 'form'), 'recent_heroes'), true],
    [
      'recent heroes over the form games',
      insight(7, { recent_heroes: [recentHero({ games: 3, wins: 2, losses: 1 }), recentHero({ hero_id: 8 })] }),
      false,
    ],
    ['a recent hero with 0 games', insight(7, { recent_heroes: [recentHero({ games: 0, wins: 0, losses: 0 })] }), false],
    ['six recent results', insight(7, { recent_form: ['W', 'W', 'W', 'L', 'L', 'L'] }), false],
    ['a result "D"', insight(7, { recent_form: ['D'] }), false],
    ['a winrate of 100.5', insight(7, { winrate_7d: 100.5 }), false],
    ['winrate_7d missing', without(insight(7), 'winrate_7d'), false],
    ['rank_state missing', without(insight(7), 'rank_state'), true],
    ['rank_state "placed"', insight(7, { rank_state: 'placed' }), false],
    ['a top hero with more wins than games', insight(7, { top_heroes: [{ hero_id: 7, games: 1, wins: 2, winrate: null, pick_stage: 'mid', pick_stage_percent: 0 }] }), false],
    ['games_7d 2.5', insight(7, { games_7d: 2.5 }), false],
    ['stats_visibility "secret"', insight(7, { stats_visibility: 'secret' }), false],
  ])('%s', (_, value, valid) => {
    expect(isPlayerInsight(value)).toBe(valid);
  });
});

describe('other answers', () => {
  it.each<[string, (value: unknown) => boolean, unknown, boolean]>([
    ['friends a < b', isFriendRelationship, { account_id_a: 1, account_id_b: 2 }, true],
    ['friends a = b', isFriendRelationship, { account_id_a: 2, account_id_b: 2 }, false],
    ['friends a > b', isFriendRelationship, { account_id_a: 3, account_id_b: 2 }, false],
    ['heartbeat ok', isHeartbeatResponse, heartbeatOk, true],
    ['heartbeat status "OK"', isHeartbeatResponse, { ...heartbeatOk, status: 'OK' }, false],
    ['heartbeat user 0', isHeartbeatResponse, { ...heartbeatOk, user_number: 0 }, false],
    ['heartbeat blocked "false"', isHeartbeatResponse, { ...heartbeatOk, blocked: 'false' }, false],
    ['feedback accepted', isFeedbackResponse, feedbackAccepted, true],
    ['feedback with an unparsable date', isFeedbackResponse, { ...feedbackAccepted, created_at: 'yesterday' }, false],
    ['feedback status "queued"', isFeedbackResponse, { ...feedbackAccepted, status: 'queued' }, false],
    ['incident created', isIncidentCreateResponse, { incident_id: 1, status: 'pending', resolved_player_id: null }, true],
    ['incident approved at once', isIncidentCreateResponse, { incident_id: 1, status: 'approved', resolved_player_id: null }, false],
    ['incident without resolved_player_id', isIncidentCreateResponse, { incident_id: 1, status: 'pending' }, false],
    ['own incident', isOwnIncident, ownIncident(), true],
    ['own incident with a comment', isOwnIncident, ownIncident({ moderation_comment: 'ok' }), true],
    ['own incident "deleted"', isOwnIncident, ownIncident({ status: 'deleted' }), false],
    ['own incident without observed_name', isOwnIncident, without(ownIncident(), 'observed_name'), false],
    ['name search', isPlayerNameSearchResponse, { query: 'ab', matches: [] }, true],
    [
      'name search with a bad match type',
      isPlayerNameSearchResponse,
      { query: 'ab', matches: [{ player_id: 1, dota_account_id: null, current_name: 'a', matched_name: 'a', match_type: 'nick', confirmed_incidents: 0, status: '' }] },
      false,
    ],
    ['draft answer', isDraftRecommendResponse, draftResponse(), true],
    ['draft answer with an empty mode', isDraftRecommendResponse, draftResponse({ mode: '' }), false],
    ['draft score above 1', isDraftRecommendResponse, draftResponse({ recommendations: [{ rank: 1, hero_id: 1, hero_name: null, score: 1.2 }] }), false],
    ['draft latency infinite', isDraftRecommendResponse, { ...draftResponse(), latency_ms: Infinity }, false],
    ['error body', isServiceErrorBody, { detail: { code: 'verified_player_not_confirmed' } }, true],
    ['error body with a text detail', isServiceErrorBody, { detail: 'Not found' }, false],
  ])('%s', (_, check, value, valid) => {
    expect(check(value)).toBe(valid);
  });
});

describe('requests checked before sending', () => {
  const fingerprint = 'a'.repeat(64);
  it.each<[string, (value: unknown) => boolean, unknown, boolean]>([
    ['an empty heartbeat', isHeartbeatRequest, {}, true],
    ['a full heartbeat', isHeartbeatRequest, { device_fingerprint_hash: fingerprint, app_version: '1.0.6', dota_account_id: 5 }, true],
    ['an upper-case fingerprint', isHeartbeatRequest, { device_fingerprint_hash: 'A'.repeat(64) }, false],
    ['a 63-digit fingerprint', isHeartbeatRequest, { device_fingerprint_hash: 'a'.repeat(63) }, false],
    ['a blank version', isHeartbeatRequest, { app_version: '  ' }, false],
    ['a 65-character version', isHeartbeatRequest, { app_version: 'v'.repeat(65) }, false],
    ['a 64-character version of emoji (128 UTF-16 units)', isHeartbeatRequest, { app_version: '😀'.repeat(64) }, true],
    ['a 65-character version of emoji', isHeartbeatRequest, { app_version: '😀'.repeat(65) }, false],
    ['account 0', isHeartbeatRequest, { dota_account_id: 0 }, false],
    ['a draft request', isDraftRecommendRequest, { side: 'dire', required_position: 5, known_heroes: [{ hero_id: 3, position: 1, team: 'enemy' }], top_k: 10 }, true],
    ['a draft request for position 6', isDraftRecommendRequest, { side: 'dire', required_position: 6, known_heroes: [], top_k: 10 }, false],
    ['a draft request for 51', isDraftRecommendRequest, { side: 'dire', required_position: 1, known_heroes: [], top_k: 51 }, false],
    ['a draft hero on team "neutral"', isDraftRecommendRequest, { side: 'radiant', required_position: 1, known_heroes: [{ hero_id: 3, position: 1, team: 'neutral' }], top_k: 10 }, false],
  ])('%s', (_, check, value, valid) => {
    expect(check(value)).toBe(valid);
  });
});
