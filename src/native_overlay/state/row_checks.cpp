/*
 * Checks the player rows of one team at a time and counts the verified rows of both.
 * validate_player_rows sends each row through the generated step list, whose handwritten steps are
 * the check functions here; the hero and the friend badge have step lists of their own. The steps
 * share a RowContext, through which keys, ids and slots already met are remembered, so a duplicate
 * is found at its second appearance. To find duplicates across teams, the caller must pass the
 * same two sets for both. The first failure ends the run and leaves those sets partly filled, so a
 * new validation needs fresh ones.
 */
#include <cmath>
#include <cstdint>
#include <set>

#include "native_overlay/state/check_steps.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

// What the checks of one row consult and extend: the two sets shared by both teams and the
// team slots of the row's own team.
struct RowContext {
  // References, not copies: what one row inserts must be visible to the next row and, for the two
  // shared sets, to the caller's next call.
  SeenRowKeys& seen_row_keys;
  SeenDotaIds& seen_dota_ids;
  std::set<std::uint8_t>& team_slots;
};

// ---- The hero (steps of NativeHero) ---------------------------------------------------------

Status check_hero_id(const NativeHero& hero, NoContext) {
  if (hero.hero_id == 0)
    return error("native overlay hero id must be positive");
  return {};
}

Status check_asset_key_characters(const NativeHero& hero, NoContext) {
  if (!is_asset_key(hero.asset_key))
    return error("native overlay hero asset key is invalid");
  return {};
}

Status validate_hero(const NativeHero& record) {
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_HERO_CHECKS)
  return {};
}

// ---- The friend badge (steps of NativeFriendBadge; the context is the badge's row) ---------

Status check_relation_player_id(const NativeFriendBadge& badge, const NativePlayerRow& row) {
  // A badge may not point back at the player of its own row. When the row has no dota_id there is
  // nothing to compare, and only the zero test applies.
  if (badge.relation_player_id == 0 || (row.dota_id && badge.relation_player_id == *row.dota_id))
    return error("native friend identity is invalid");
  return {};
}

Status check_extra_count(const NativeFriendBadge& badge, const NativePlayerRow&) {
  if (badge.extra_count > Limits<NativeFriendBadge>::extra_count.max)
    return error("native friend count is invalid");
  return {};
}

Status validate_friend_badge(const NativeFriendBadge& record, const NativePlayerRow& context) {
  ORLU_RUN_CHECKS(ORLU_NATIVE_FRIEND_BADGE_CHECKS)
  return {};
}

// ---- The row (steps of NativePlayerRow) -----------------------------------------------------

bool encounter_side_holds(const NativeEncounterSide& side) {
  // Tested first, so that the expected rate below cannot exceed 100; with no games it also forces
  // wins to be 0.
  if (side.wins > side.games)
    return false;
  // No games means no rate at all: even a stored 0% is refused, as it would pass for a record of
  // losses.
  if (side.games == 0)
    return !side.win_rate;
  if (!side.win_rate || !is_finite_percentage(*side.win_rate))
    return false;
  // The stored rate must be the unrounded quotient. For 2 wins in 3 games about 66.6666667 is
  // expected: 66.67 is off by about 0.0033 and fails, while 66.6666667 is within the tolerance.
  const double expected = static_cast<double>(side.wins) / static_cast<double>(side.games) * 100.0;
  return std::fabs(*side.win_rate - expected) < 0.000001;
}

Status check_note_characters(const NativePlayerRow& row, RowContext&) {
  if (utf8::count_scalars(row.note) > kNoteCharacters ||
      utf8::count_scalars(row.note_draft) > kNoteCharacters)
    return error("native player note is too large");
  return {};
}

Status check_encounter_peers(const NativePlayerRow& row, RowContext&) {
  if (!row.encounter.peers)
    return {};
  const NativeEncounterPeers& peers = *row.encounter.peers;
  // On the viewer's own row the mere presence of peers fails, even with both sides absent. On
  // other rows an absent side passes, and a present one must hold.
  const bool hold = !row.is_viewer && (!peers.together || encounter_side_holds(*peers.together)) &&
                    (!peers.against || encounter_side_holds(*peers.against));
  if (!hold)
    return error("invalid encounter peers");
  return {};
}

Status check_form(const NativePlayerRow& row, RowContext&) {
  const NativeFormSummary& form = row.form;
  if (!form_counts_hold(form, /*results_within_games=*/true))
    return error("native overlay recent form is invalid");
  // The key and the label are tested separately, so neither may remain on its own once the form
  // has no games.
  if (form.games == 0 && (form.classification_key || !form.classification_label.empty()))
    return error("native overlay empty form cannot be classified");
  // A partial form needs both conditions at once: hidden statistics and a ready state. A form that
  // is not partial is not restricted by this test.
  if (form.partial && (row.stats_visibility != NativeStatsVisibility::kHidden ||
                       form.state != NativeDataState::kReady))
    return error("native overlay partial form semantics are invalid");
  return {};
}

Status check_recent_heroes(const NativePlayerRow& row, RowContext&) {
  if (row.recent_heroes.size() > Limits<NativePlayerRow>::recent_heroes.max)
    return error("native overlay recent heroes are too large");
  return validate_hero_list(row.recent_heroes, "recent hero");
}

Status check_friend_badge(const NativePlayerRow& row, RowContext&) {
  return row.friend_badge ? validate_friend_badge(*row.friend_badge, row) : Status{};
}

Status check_rank_badge(const NativePlayerRow& row, RowContext&) {
  return validate_rank_presentation(row.rank_badge);
}

Status check_hero_pool(const NativePlayerRow& row, RowContext&) {
  if (row.hero_pool.size() > Limits<NativePlayerRow>::hero_pool.max)
    return error("native overlay hero pool is too large");
  return validate_hero_list(row.hero_pool, "pool hero");
}

Status check_row_identity(const NativePlayerRow& row, RowContext& context) {
  // insert() both looks up and records the key; `second` is false when the key was already there,
  // from this team or an earlier call with the same set.
  const bool new_key = context.seen_row_keys.insert(row.row_key).second;
  // The order matters: the slot is recorded only after the key and the range have passed. Slots
  // may not repeat within a team, so no more than max + 1 rows of one team can pass this step.
  if (!new_key || row.team_slot > Limits<NativePlayerRow>::team_slot.max ||
      !context.team_slots.insert(row.team_slot).second)
    return error("native overlay row identity or team slot is invalid");
  return {};
}

Status check_verified_identity(const NativePlayerRow& row, RowContext& context) {
  if (row.identity_verified) {
    // The id is read only after the presence test, and zero is refused before it could enter the
    // set. The two branches together make the flag and the id go hand in hand: verified requires
    // an id, unverified forbids one.
    if (!row.dota_id || *row.dota_id == 0 || !context.seen_dota_ids.insert(*row.dota_id).second)
      return error("native overlay verified identity is invalid");
  } else if (row.dota_id) {
    return error("native overlay verified identity is invalid");
  }
  return {};
}

Status check_hero(const NativePlayerRow& row, RowContext&) {
  return row.hero ? validate_hero(*row.hero) : Status{};
}

// The parameter names are fixed by the step macros, which expand to uses of `record` and
// `context`.
Status validate_row(const NativePlayerRow& record, RowContext& context) {
  ORLU_RUN_CHECKS(ORLU_NATIVE_PLAYER_ROW_CHECKS)
  return {};
}

}  // namespace

Status validate_player_rows(const NativePlayerRows& rows, SeenRowKeys& seen_row_keys,
                            SeenDotaIds& seen_dota_ids) {
  // Created anew on each call, so slot 0 may occur once in each team, while row keys and ids are
  // compared across calls.
  std::set<std::uint8_t> team_slots;
  RowContext context{seen_row_keys, seen_dota_ids, team_slots};
  for (const NativePlayerRow& row : rows) {
    if (Status s = validate_row(row, context); !s)
      return s;
  }
  return {};
}

// Counts by the flag alone and compares no ids, so the number stands for distinct players only
// when both teams have passed the checks above with shared sets.
std::size_t count_verified_rows(const NativePlayerRows& radiant, const NativePlayerRows& dire) {
  std::size_t count = 0;
  for (const NativePlayerRows* team : {&radiant, &dire}) {
    for (const NativePlayerRow& row : *team)
      count += row.identity_verified ? 1 : 0;
  }
  return count;
}

}  // namespace orlu::native_overlay
