// Builder inputs for tests: a ten-player match from the shared service fixtures, with each case
// changing only what it shows.
import { buildParticipants } from '../../match/match-identity';
import { CLOSED_NOTE_EDITOR } from '../../match/notes';
import type { LiveRosterPlayer, PlayerInsight } from '../../service/records';
import { insight, rosterPlayer } from '../../service/testing/fixtures';
import type { OverlayBuilderInput } from '../overlay-snapshot';

export const MATCH_ID = 8000000001;
export const NOW_MS = Date.parse('2024-05-03T12:00:00Z');

export const players = (count = 10, change: (slot: number) => Record<string, unknown> = () => ({})): LiveRosterPlayer[] =>
  Array.from({ length: count }, (_, slot) => rosterPlayer(slot, change(slot)) as unknown as LiveRosterPlayer);

export const insightsOf = (list: readonly LiveRosterPlayer[], change: (id: number) => Record<string, unknown> = () => ({})) =>
  new Map(list.map((player) => [player.dota_id, insight(player.dota_id, change(player.dota_id)) as unknown as PlayerInsight]));

export function matchInput(overrides: Partial<OverlayBuilderInput> = {}): OverlayBuilderInput {
  const live = overrides.livePlayers === undefined ? players() : overrides.livePlayers;
  return {
    currentMatchId: MATCH_ID,
    liveRosterMatchId: MATCH_ID,
    rosterPhase: 'ready',
    viewerDotaId: null,
    participants: buildParticipants(live, null),
    livePlayers: live,
    friendships: null,
    insights: new Map(),
    insightsLoading: false,
    encounters: {},
    notes: {},
    noteEditor: CLOSED_NOTE_EDITOR,
    showEncounterHistory: false,
    nowMs: NOW_MS,
    ...overrides,
  };
}

export function idleInput(overrides: Partial<OverlayBuilderInput> = {}): OverlayBuilderInput {
  return matchInput({ currentMatchId: null, liveRosterMatchId: null, livePlayers: null, participants: [], ...overrides });
}
