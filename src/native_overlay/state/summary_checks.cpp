/*
 * Checks the two summaries that player rows and search results have in common: the rank badge and
 * a list of heroes. Some of their fields follow from others, such as losses from games and wins,
 * or a medal key from its tier; these are worked out again here and compared with what was sent.
 */
#include <string>

#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {
namespace {

// The order matters: wins <= games comes first so that the unsigned subtraction cannot wrap. With
// 10 games and 6 wins, only 4 losses pass.
bool pool_hero_metrics_hold(const NativePoolHero& hero) {
  return hero.hero_id != 0 && hero.wins <= hero.games && hero.losses == hero.games - hero.wins &&
         (!hero.winrate || is_finite_percentage(*hero.winrate));
}

// Ranks 1 to 10 give rank_8c, 11 to 100 give rank_8b, and a higher number or none gives rank_8.
// Rank 0 would land in the first group, but rank_badge_holds refuses it before calling this.
std::string_view expected_tier8_medal(const std::optional<std::uint32_t>& leaderboard_rank) {
  if (leaderboard_rank && *leaderboard_rank <= 10)
    return "rank_8c";
  if (leaderboard_rank && *leaderboard_rank <= 100)
    return "rank_8b";
  return "rank_8";
}

bool rank_badge_holds(const NativeRankPresentation& badge) {
  if (badge.medal_tier < 1 || badge.medal_tier > 8)
    return false;
  if (badge.leaderboard_rank &&
      *badge.leaderboard_rank < Limits<NativeRankPresentation>::leaderboard_rank.min)
    return false;
  if (badge.medal_tier == 8) {
    return badge.medal_asset_key == expected_tier8_medal(badge.leaderboard_rank) && !badge.stars &&
           !badge.stars_asset_key;
  }
  // std::to_string widens the 8-bit numbers to int, so tier 5 with 3 stars expects rank_5 and
  // stars_3.
  return badge.stars && *badge.stars >= 1 && *badge.stars <= 5 &&
         badge.medal_asset_key == "rank_" + std::to_string(badge.medal_tier) &&
         badge.stars_asset_key &&
         *badge.stars_asset_key == "stars_" + std::to_string(*badge.stars) &&
         !badge.leaderboard_rank;
}

}  // namespace

Status validate_rank_presentation(const std::optional<NativeRankPresentation>& badge) {
  if (badge && !rank_badge_holds(*badge))
    return error("native rank presentation is invalid");
  return {};
}

Status validate_hero_list(const NativePoolHeroes& heroes, std::string_view label) {
  // The message is written only for a failing hero: a list is checked on every update.
  const auto invalid = [label](std::string_view rest) {
    return error("native overlay " + std::string(label) + " " + std::string(rest));
  };
  for (const NativePoolHero& hero : heroes) {
    if (!pool_hero_metrics_hold(hero))
      return invalid("metrics are invalid");
    if (!overlay_text_holds(hero.display_name, Limits<NativePoolHero>::display_name.max))
      return invalid("name is invalid");
    if (hero.asset_key &&
        (!overlay_text_holds(*hero.asset_key, Limits<NativePoolHero>::asset_key.max) ||
         !is_asset_key(*hero.asset_key)))
      return invalid("asset key is invalid");
  }
  return {};
}

}  // namespace orlu::native_overlay
