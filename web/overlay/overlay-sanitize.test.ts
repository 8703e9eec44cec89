import { describe, expect, expectTypeOf, it } from 'vitest';
import { buildParticipants } from '../match/match-identity';
import { insight } from '../service/testing/fixtures';
import type { PlayerInsight } from '../service/records';
import type { UpdateStatus } from '../settings/update-controller';
import { defaultOverlayFooter, defaultOverlaySettings, loadedMyComplaints, openComplaint } from './overlay-panels';
import { cutToBytes, overlayText, typedOverlayText } from './overlay-sanitize';
import { buildOverlaySnapshot, type OverlayBuilderInput } from './overlay-snapshot';
import type { NativeOverlaySnapshot, NativeRegistrySearchState } from './overlay-state';
import type { UPDATE_STATUSES } from '../shell/overlay-view-model.generated';
import { candidateSearchResults } from './registry-search';
import { idleInput, insightsOf, MATCH_ID, matchInput, players } from './testing/builder-input';
import { writeContractState } from './testing/contract-writer';

const ABOVE_U32 = 2 ** 32 + 5;
const bytes = (text: string) => new TextEncoder().encode(text).length;
const cyrillic = (letters: number) => 'Ж'.repeat(letters);

function hostile(name: string, input: OverlayBuilderInput): NativeOverlaySnapshot {
  const state = buildOverlaySnapshot(input);
  writeContractState(`hostile-${name}`, state);
  return state;
}

describe('texts', () => {
  it.each([
    ['41 Cyrillic letters into 80 bytes', cyrillic(41), 80, cyrillic(40)],
    ['an odd limit never splits a letter', `a${cyrillic(41)}`, 80, `a${cyrillic(39)}`],
    ['a four-byte character stays whole', `ab${'😀'}`, 5, 'ab'],
    ['a short text stays', 'Ёж', 4, 'Ёж'],
  ])('cutToBytes: %s', (_name, text, limit, cut) => {
    expect(cutToBytes(text, limit)).toBe(cut);
    expect(bytes(cutToBytes(text, limit))).toBeLessThanOrEqual(limit);
  });

  it.each([
    ['a text within the limit stays whole', 'Ёжик', 8, 'Ёжик'],
    ['41 Cyrillic letters into 80 bytes: the end behind the mark', `${cyrillic(40)}Я`, 80, `…${cyrillic(37)}Я`],
    ['an odd room never splits a letter', `${cyrillic(40)}a`, 79, `…${cyrillic(37)}a`],
    ['a four-byte character at the end stays whole', `abcdef${'😀'}`, 7, '…😀'],
    ['no room left for a letter', `${cyrillic(3)}`, 4, '…'],
    ['refused characters are replaced before measuring', 'a\nb', 3, 'a b'],
  ])('typedOverlayText: %s', (_name, text, limit, shown) => {
    expect(typedOverlayText(text, limit)).toBe(shown);
    expect(bytes(typedOverlayText(text, limit))).toBeLessThanOrEqual(limit);
  });

  it.each([
    ['line feed', 'a\nb', 'a b'],
    ['tab', 'a\tb', 'a b'],
    ['C1 control', 'a\u0085b', 'a b'],
    ['delete', 'a\u007fb', 'a b'],
    ['lone surrogate', 'a\ud800b', 'a\ufffdb'],
    ['emoji kept', 'a😀', 'a😀'],
  ])('overlayText replaces %s', (_name, text, clean) => {
    expect(overlayText(text, 100)).toBe(clean);
  });
});

describe('the update statuses', () => {
  it('are the update controller\'s, so that every status it reports reaches the overlay', () => {
    expectTypeOf<UpdateStatus>().toEqualTypeOf<(typeof UPDATE_STATUSES)[number]>();
  });
});

describe('hostile service data and typed text still build accepted states', () => {
  // Typed at the page's character caps: the overlay shows the end being typed behind "…".
  it('cuts Cyrillic panel texts to their byte limits, typed texts keeping their ends', () => {
    const search: NativeRegistrySearchState = { status: 'editing', query: `${cyrillic(79)}Q`, results: [], message: '' };
    const footer = { ...defaultOverlayFooter(), popover: 'feedback' as const, feedback_status: 'editing' as const, feedback_text: `${cyrillic(1599)}F` };
    const settings = { ...defaultOverlaySettings('id'), console_path: `C:\\${cyrillic(1022)}\\console.log`, console_path_editing: true };
    const complaint = {
      ...openComplaint(MATCH_ID, { row_key: 'live:1000', nickname: 'player 0', confirmed_player_id: null, verified_dota_id: 1000 }),
      description: `${cyrillic(1999)}D`,
      evidence_url: `https://x.test/${cyrillic(2030)}E`,
    };
    const myComplaints = loadedMyComplaints([
      {
        incident_id: 41,
        status: 'pending',
        resolved_player_id: ABOVE_U32,
        observed_name: cyrillic(200),
        match_id: MATCH_ID,
        category: 'feeding',
        description: cyrillic(240),
        evidence_url: null,
        created_at: '2024-05-01T12:00:00Z',
        moderation_comment: cyrillic(240),
      },
    ]);
    const state = hostile('cyrillic-limits', matchInput({ search, footer, settings, complaint, myComplaints }));
    expect(state.search.query).toBe(`…${cyrillic(38)}Q`);
    const typed = [
      [state.footer.feedback_text, 1600, 'F'],
      [state.settings.console_path, 1024, '\\console.log'],
      [state.complaint.description, 2000, 'D'],
      [state.complaint.evidence_url, 2048, 'E'],
    ] as const;
    for (const [shown, limit, end] of typed) {
      expect(bytes(shown)).toBeLessThanOrEqual(limit);
      expect(bytes(shown)).toBeGreaterThan(limit - 4);
      expect(shown.startsWith(`…${cyrillic(1)}`) && shown.endsWith(`${cyrillic(1)}${end}`)).toBe(true);
    }
    const item = state.my_complaints.items[0]!;
    expect([bytes(item.description), bytes(item.moderation_comment), bytes(item.target)]).toEqual([240, 240, 128]);
    expect(item.dota_id).toBeNull();
  });

  // The back end refuses the whole state for one C1 control (U+0080..U+009F) in any text; the
  // character next to the range (U+00A0) is a letter of the text and stays.
  it.each([
    ['U+0080, the first C1 control', 'a\u0080b', 'a b'],
    ['U+0085, next line', 'a\u0085b', 'a b'],
    ['U+009F, the last C1 control', 'a\u009fb', 'a b'],
    ['U+00A0, after the range', 'a\u00a0b', 'a\u00a0b'],
  ])('a nickname with %s reaches the overlay as an accepted text', (name, nickname, shown) => {
    const list = players(10, (slot) => (slot === 3 ? { player_name: nickname } : {}));
    const state = hostile(
      `nickname-${name.slice(0, 6).toLowerCase().replace('+', '')}`,
      matchInput({ livePlayers: list, participants: buildParticipants(list, null) }),
    );
    expect(state.radiant[3]?.nickname).toBe(shown);
    expect(state.radiant).toHaveLength(5);
  });

  // Places 1 to 10 draw the top medal, 11 to 100 the second: the builder and its cleaning keep the
  // badge the back end expects for each edge.
  it.each([
    [1, 'rank_8c'],
    [10, 'rank_8c'],
    [11, 'rank_8b'],
    [100, 'rank_8b'],
    [101, 'rank_8'],
  ])('a top-list place %d keeps its label and the %s badge', (place, medal) => {
    const list = players();
    const state = hostile(
      `top-list-place-${place}`,
      matchInput({ livePlayers: list, insights: insightsOf(list, () => ({ rank_tier: 80, leaderboard_rank: place })) }),
    );
    expect(state.radiant[0]).toMatchObject({
      rank_state: 'ready',
      rank: `#${place}`,
      rank_badge: { medal_tier: 8, stars: null, leaderboard_rank: place, medal_asset_key: medal, stars_asset_key: null },
    });
  });

  it('replaces control characters in typed notes, saved notes, feedback and nicknames', () => {
    const avatars: Record<number, string> = { 3: 'https://a.test/\n.png', 4: `https://a.test/${'x'.repeat(3000)}` };
    const list = players(10, (slot) => (slot === 0 ? { player_name: 'bad\u0007name' } : { profile_avatar_url: avatars[slot] ?? null }));
    const footer = { ...defaultOverlayFooter(), popover: 'feedback' as const, feedback_status: 'editing' as const, feedback_text: 'строка\nвторая' };
    const state = hostile(
      'control-characters',
      matchInput({
        livePlayers: list,
        participants: buildParticipants(list, null),
        notes: { '1001': 'сохранено\tс табом' },
        noteEditor: { dota_id: 1002, draft: 'первая\nвторая', message: 'ok\r' },
        footer,
      }),
    );
    expect(state.radiant[0]?.nickname).toBe('bad name');
    expect(state.radiant[1]?.note).toBe('сохранено с табом');
    expect(state.radiant[2]?.note_draft).toBe('первая вторая');
    expect(state.radiant[2]?.note_message).toBe('ok ');
    expect(state.footer.feedback_text).toBe('строка вторая');
    expect([state.radiant[3]?.profile_avatar_url, state.radiant[4]?.profile_avatar_url]).toEqual([null, null]);
  });

  it('drops IDs outside the unsigned 32-bit range instead of sending them', () => {
    const list = players(10, (slot) => (slot === 3 ? { dota_id: ABOVE_U32 } : {}));
    const search = candidateSearchResults([
      { player_id: 9, dota_account_id: ABOVE_U32, current_name: 'far', matched_name: 'far', match_type: 'alias', confirmed_incidents: 1, status: 'Токсик' },
    ]);
    const state = hostile(
      'ids-above-u32',
      matchInput({
        livePlayers: list,
        participants: buildParticipants(list, null),
        viewerDotaId: ABOVE_U32,
        friendships: { relationships: [{ account_id_a: 1000, account_id_b: ABOVE_U32 }], accounts: [] },
        search,
      }),
    );
    expect(state.radiant.map((row) => row.dota_id)).toEqual([1000, 1001, 1002, 1004]);
    expect(state.radiant.map((row) => row.team_slot)).toEqual([0, 1, 2, 3]);
    expect(state.lifecycle).toEqual({ state: 'waiting_identity', detected_players: 10, identity_ready: 9 });
    expect(state.match_context).toEqual({ match_id: MATCH_ID, viewer_dota_id: null, identity_ready: 9 });
    expect(state.radiant[0]?.friend_badge).toBeNull();
    expect(state.search.results[0]?.dota_id).toBeNull();
  });

  it('makes inconsistent form figures consistent and clamps counts', () => {
    const list = players();
    const odd = (id: number): Record<string, unknown> => {
      if (id === 1000) {
        // A legacy form whose losses exceed its games, and a hero with more wins than games.
        return {
          form: undefined,
          recent_heroes: undefined,
          games_7d: 3,
          wins_7d: 1,
          losses_7d: 5,
          winrate_7d: 140,
          recent_form: ['W', 'L', 'L', 'L', 'L', 'L', 'L', 'X'],
          top_heroes: [{ hero_id: 7, games: 10, wins: 12, winrate: 120, pick_stage: 'early', pick_stage_percent: 1 }],
        };
      }
      if (id === 1001) return { peer_stats: { with_games: 2, with_wins: 5, with_losses: 0, against_games: 0, against_wins: 0, against_losses: 0, data_available: true } };
      return {};
    };
    const insights = new Map(
      list.map((player) => {
        const record = insight(player.dota_id, odd(player.dota_id));
        for (const key of Object.keys(record)) if (record[key] === undefined) delete record[key];
        return [player.dota_id, record as unknown as PlayerInsight];
      }),
    );
    const withCounts = players(10, (slot) => (slot === 2 ? { confirmed_incidents: 2 ** 40 } : slot === 4 ? { hero_id: 70000 } : {}));
    const state = hostile(
      'form-figures',
      matchInput({ livePlayers: withCounts, participants: buildParticipants(withCounts, null), insights, viewerDotaId: 1009 }),
    );
    const form = state.radiant[0]!.form;
    expect([form.games, form.wins, form.losses]).toEqual([6, 1, 5]);
    expect(form.winrate).toBeNull();
    expect(form.recent_results).toEqual(['W', 'L', 'L', 'L', 'L', 'L']);
    const hero = state.radiant[0]!.hero_pool[0]!;
    expect([hero.games, hero.wins, hero.losses, hero.winrate]).toEqual([12, 12, 0, null]);
    expect(state.radiant[1]!.encounter.peers).toEqual({ together: null, against: { games: 0, wins: 0, win_rate: null } });
    expect(state.radiant[2]!.confirmed_complaints).toBe(4294967295);
    expect(state.radiant[4]!.hero).toBeNull();
    expect(state.lifecycle.state).toBe('ready');
  });

  it('keeps an odd search result and own complaint from refusing the whole state', () => {
    const search = candidateSearchResults(
      Array.from({ length: 12 }, (_, index) => ({
        player_id: index + 1,
        dota_account_id: index === 0 ? 0 : 500 + index,
        current_name: index === 1 ? '' : `имя\n${index}`,
        matched_name: 'x',
        match_type: 'alias' as const,
        confirmed_incidents: -3,
        status: cyrillic(60),
      })),
    );
    const state = hostile('search-results', idleInput({ search: { ...search, query: 'имя' } }));
    expect(state.search.results).toHaveLength(8);
    expect(state.search.results[0]?.dota_id).toBeNull();
    expect(state.search.results[1]?.nickname).toBe('—');
    expect(state.search.results[2]?.nickname).toBe('имя 2');
    expect(state.search.results[2]?.confirmed_complaints).toBe(0);
    expect(bytes(state.search.results[2]!.status)).toBe(96);
  });

  it('keeps the insight fixture states whole', () => {
    const state = hostile('full-insights', matchInput({ insights: insightsOf(players()), viewerDotaId: 1000, showEncounterHistory: true }));
    expect(state.radiant).toHaveLength(5);
    expect(state.dire).toHaveLength(5);
  });
});
