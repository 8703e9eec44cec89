#include <cmath>
#include <cstdint>
#include <set>

#include "native_overlay/state/validation.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

constexpr std::size_t kMaxNoteCharacters = 500;
constexpr std::size_t kMaxRecentHeroes = 20;
constexpr std::size_t kMaxPoolHeroes = 5;
constexpr std::uint8_t kMaxFriendExtraCount = 8;
constexpr std::uint8_t kTeamSlots = 5;

bool encounter_side_holds(const NativeEncounterSide& side) {
  if (side.wins > side.games)
    return false;
  if (side.games == 0)
    return !side.win_rate;
  if (!side.win_rate || !is_finite_percentage(*side.win_rate))
    return false;
  const double expected = static_cast<double>(side.wins) / static_cast<double>(side.games) * 100.0;
  return std::fabs(*side.win_rate - expected) < 0.000001;
}

bool encounter_peers_hold(const NativePlayerRow& row) {
  const NativeEncounterPeers& peers = *row.encounter.peers;
  if (row.is_viewer)
    return false;
  if (peers.together && !encounter_side_holds(*peers.together))
    return false;
  return !peers.against || encounter_side_holds(*peers.against);
}

// Runs the checks of one row in their fixed order; `team_slots` belongs to the row's team.
Status validate_row(const NativePlayerRow& row, SeenRowKeys& seen_row_keys,
                    SeenDotaIds& seen_dota_ids, std::set<std::uint8_t>& team_slots) {
  if (Status s = validate_overlay_text(row.row_key, 64, "row key"); !s)
    return s;
  if (Status s = validate_overlay_text(row.nickname, 128, "nickname"); !s)
    return s;
  if (row.profile_avatar_url) {
    if (Status s = validate_overlay_text(*row.profile_avatar_url, 2048, "profile avatar url"); !s)
      return s;
  }
  if (Status s = validate_overlay_text(row.orlu_status, 64, "status"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(row.note, 2000, "note"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(row.note_draft, 2000, "note draft"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(row.note_message, 120, "note message"); !s)
    return s;
  if (utf8::count_scalars(row.note) > kMaxNoteCharacters ||
      utf8::count_scalars(row.note_draft) > kMaxNoteCharacters)
    return error("native player note is too large");

  const NativeEncounterSummary& encounter = row.encounter;
  if (Status s = validate_overlay_text(encounter.summary, 64, "encounter"); !s)
    return s;
  if (Status s = validate_overlay_text(encounter.with_summary, 32, "with summary"); !s)
    return s;
  if (Status s = validate_overlay_text(encounter.against_summary, 32, "against summary"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(encounter.personal_tag, 32, "personal tag"); !s)
    return s;
  if (encounter.peers && !encounter_peers_hold(row))
    return error("invalid encounter peers");

  const NativeFormSummary& form = row.form;
  if (Status s = validate_overlay_text(form.summary, 64, "form"); !s)
    return s;
  if (Status s =
          validate_optional_overlay_text(form.classification_label, 64, "form classification");
      !s)
    return s;
  if (!form_counts_hold(form, /*results_within_games=*/true))
    return error("native overlay recent form is invalid");
  if (form.games == 0 && (form.classification_key || !form.classification_label.empty()))
    return error("native overlay empty form cannot be classified");
  if (form.partial && (row.stats_visibility != NativeStatsVisibility::kHidden ||
                       form.state != NativeDataState::kReady))
    return error("native overlay partial form semantics are invalid");

  if (row.recent_heroes.size() > kMaxRecentHeroes)
    return error("native overlay recent heroes are too large");
  if (Status s = validate_hero_list(row.recent_heroes, "recent hero"); !s)
    return s;
  if (Status s = validate_overlay_text(row.rank, 64, "rank"); !s)
    return s;

  if (row.friend_badge) {
    const NativeFriendBadge& badge = *row.friend_badge;
    if (badge.relation_player_id == 0 || (row.dota_id && badge.relation_player_id == *row.dota_id))
      return error("native friend identity is invalid");
    if (Status s = validate_overlay_text(badge.relation_nickname, 128, "friend nickname"); !s)
      return s;
    if (badge.extra_count > kMaxFriendExtraCount)
      return error("native friend count is invalid");
  }
  if (Status s = validate_rank_presentation(row.rank_badge); !s)
    return s;
  if (row.hero_pool.size() > kMaxPoolHeroes)
    return error("native overlay hero pool is too large");
  if (Status s = validate_hero_list(row.hero_pool, "pool hero"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(row.pool_message, 64, "pool message"); !s)
    return s;

  const bool new_key = seen_row_keys.insert(row.row_key).second;
  if (!new_key || row.team_slot >= kTeamSlots || !team_slots.insert(row.team_slot).second)
    return error("native overlay row identity or team slot is invalid");

  if (row.identity_verified) {
    if (!row.dota_id || *row.dota_id == 0 || !seen_dota_ids.insert(*row.dota_id).second)
      return error("native overlay verified identity is invalid");
  } else if (row.dota_id) {
    return error("native overlay verified identity is invalid");
  }

  if (row.hero) {
    const NativeHero& hero = *row.hero;
    if (hero.hero_id == 0)
      return error("native overlay hero id must be positive");
    if (Status s = validate_overlay_text(hero.display_name, 64, "hero name"); !s)
      return s;
    if (Status s = validate_overlay_text(hero.asset_key, 64, "hero asset key"); !s)
      return s;
    if (!is_asset_key(hero.asset_key))
      return error("native overlay hero asset key is invalid");
  }
  return {};
}

}  // namespace

Status validate_player_rows(const NativePlayerRows& rows, SeenRowKeys& seen_row_keys,
                            SeenDotaIds& seen_dota_ids) {
  std::set<std::uint8_t> team_slots;
  for (const NativePlayerRow& row : rows) {
    if (Status s = validate_row(row, seen_row_keys, seen_dota_ids, team_slots); !s)
      return s;
  }
  return {};
}

std::size_t count_verified_rows(const NativePlayerRows& radiant, const NativePlayerRows& dire) {
  std::size_t count = 0;
  for (const NativePlayerRows* team : {&radiant, &dire}) {
    for (const NativePlayerRow& row : *team)
      count += row.identity_verified ? 1 : 0;
  }
  return count;
}

}  // namespace orlu::native_overlay
