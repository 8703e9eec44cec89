import { describe, expect, it } from 'vitest';
import type { LiveRoster, LiveRosterPlayer } from '../service/records';
import { liveRoster, rosterPlayer } from '../service/testing/fixtures';
import { mergeRosterPlayers, sameIdentity } from './roster-merge';

const MATCH = 8000000001;
const roster = (overrides: Record<string, unknown> = {}) => liveRoster(MATCH, overrides) as unknown as LiveRoster;
const unnamed = () => roster({ players: Array.from({ length: 10 }, (_, slot) => rosterPlayer(slot, { player_name: String(1000 + slot) })) });
const player = (overrides: Record<string, unknown> = {}) => rosterPlayer(0, { profile_avatar_url: 'https://a.test/old.png', ...overrides }) as unknown as LiveRosterPlayer;

describe('roster merge and identity', () => {
  const players = unnamed().players;

  it('keeps the old hero when the new one is null, takes a changed slot, and keeps unchanged objects', () => {
    const fresh = players.map((p, i) => (i === 0 ? { ...p, hero_id: null, team_slot: 4 } : { ...p }));
    const merged = mergeRosterPlayers(players, fresh);
    expect(merged[0]).toMatchObject({ hero_id: players[0]!.hero_id, team_slot: 4 });
    expect(merged[1]).toBe(players[1]);
    expect(mergeRosterPlayers(players, players.map((p) => ({ ...p })))).toBe(players);
  });

  // Each field the answer carries: a value replaces the old one; null or absent keeps a name,
  // an avatar or a hero, and replaces the rest.
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['a new name', { player_name: 'Renamed' }, { player_name: 'Renamed' }],
    ['no name', { player_name: null }, { player_name: 'player 0' }],
    ['a new avatar', { profile_avatar_url: 'https://a.test/new.png' }, { profile_avatar_url: 'https://a.test/new.png' }],
    ['no avatar', { profile_avatar_url: undefined }, { profile_avatar_url: 'https://a.test/old.png' }],
    ['a null avatar', { profile_avatar_url: null }, { profile_avatar_url: 'https://a.test/old.png' }],
    ['a new hero', { hero_id: 7 }, { hero_id: 7 }],
    ['no hero', { hero_id: null }, { hero_id: 1 }],
    ['another team', { team: 1 }, { team: 1 }],
    ['another slot', { team_slot: 3 }, { team_slot: 3 }],
    ['another status', { status: 'Руинер' }, { status: 'Руинер' }],
    ['more incidents', { confirmed_incidents: 2 }, { confirmed_incidents: 2 }],
  ])('merges %s', (_name, answer, expected) => {
    const old = player();
    const [merged] = mergeRosterPlayers([old], [{ ...old, ...answer } as LiveRosterPlayer]);
    expect(merged).toEqual({ ...old, ...expected });
    const changed = Object.entries(expected).some(([key, value]) => old[key as keyof LiveRosterPlayer] !== value);
    expect(merged === old).toBe(!changed);
  });

  it('pairs by account_id when the dota_id differs, and leaves unpaired players and fields it does not merge', () => {
    const old = [player(), rosterPlayer(1) as unknown as LiveRosterPlayer];
    const [first, second] = mergeRosterPlayers(old, [{ ...old[0]!, dota_id: 5, steam_id64: 1, team_slot: 4 }]);
    expect(first).toEqual({ ...old[0], team_slot: 4 });
    expect(second).toBe(old[1]);
  });

  it('pairs players by dota_id or account_id', () => {
    const a = unnamed();
    const shuffled = { ...a, players: [...a.players].reverse() };
    expect(sameIdentity(a, shuffled)).toBe(true);
    expect(sameIdentity(a, { ...a, players: a.players.slice(1) })).toBe(false);
  });
});
