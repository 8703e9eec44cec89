// Valid service records for tests; each test changes one field to show one rule.
export function rosterPlayer(slot: number, overrides: Record<string, unknown> = {}): Record<string, unknown> {
  const dotaId = 1000 + slot;
  return {
    dota_id: dotaId,
    account_id: dotaId,
    steam_id64: 76561197960265728 + dotaId,
    player_name: `player ${slot}`,
    profile_avatar_url: null,
    hero_id: slot + 1,
    team: slot < 5 ? 0 : 1,
    team_slot: slot % 5,
    status: 'Без статуса',
    confirmed_incidents: 0,
    ...overrides,
  };
}

export function liveRoster(matchId = 8000000001, overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    match_id: matchId,
    source: 'dota_gc_sourcetv',
    players: Array.from({ length: 10 }, (_, slot) => rosterPlayer(slot)),
    ...overrides,
  };
}

export function peerStats(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    with_games: 3,
    with_wins: 2,
    with_losses: 1,
    against_games: null,
    against_wins: null,
    against_losses: null,
    data_available: true,
    ...overrides,
  };
}

export function formWindow(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    window_days: 14,
    max_matches: 0,
    games: 4,
    wins: 3,
    losses: 1,
    winrate: 75,
    recent_results: ['W', 'W', 'L', 'W'],
    ...overrides,
  };
}

export function recentHero(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return { hero_id: 7, games: 2, wins: 1, losses: 1, winrate: 50, ...overrides };
}

export function insight(dotaId: number, overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    dota_id: dotaId,
    is_viewer: false,
    peer_stats: peerStats(),
    rank_tier: 54,
    leaderboard_rank: null,
    rank_state: 'calibrated',
    games_7d: 5,
    wins_7d: 3,
    losses_7d: 2,
    winrate_7d: 60,
    recent_form: ['W', 'L', 'W'],
    top_heroes: [{ hero_id: 7, games: 10, wins: 6, winrate: 60, pick_stage: 'early', pick_stage_percent: 40 }],
    form: formWindow(),
    recent_heroes: [recentHero(), recentHero({ hero_id: 8, games: 1, wins: 1, losses: 0, winrate: 100 })],
    history_available: true,
    data_available: true,
    stats_visibility: 'public',
    ...overrides,
  };
}

export function ownIncident(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    incident_id: 41,
    status: 'pending',
    resolved_player_id: null,
    observed_name: 'someone',
    match_id: 8000000001,
    category: 'feeding',
    description: 'ran into the enemy base',
    evidence_url: null,
    created_at: '2024-05-01T12:00:00Z',
    ...overrides,
  };
}

export function draftResponse(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    model_version: 'm1',
    mode: 'draft',
    stage: 1,
    required_position: 2,
    latency_ms: 12.5,
    recommendations: [{ rank: 1, hero_id: 14, hero_name: 'Pudge', score: 0.8 }],
    ...overrides,
  };
}

export const heartbeatOk = { status: 'ok' as const, user_number: 12, device_number: 3, blocked: false };
export const feedbackAccepted = { feedback_id: 5, status: 'accepted' as const, created_at: '2024-05-01T12:00:00Z' };

/** A copy of a record with one key removed. */
export function without(record: Record<string, unknown>, key: string): Record<string, unknown> {
  const copy = { ...record };
  delete copy[key];
  return copy;
}
