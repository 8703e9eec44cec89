/*
 * Small predicates that the larger checks build on; each answers yes or no and leaves the error
 * text to its caller.
 */
#include <cmath>
#include <cstdint>
#include <string>

#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {

bool is_finite_percentage(double value) {
  return std::isfinite(value) && value >= 0.0 && value <= 100.0;
}

bool is_asset_key(std::string_view key) {
  // An empty key passes this loop, so a caller needs a text rule as well, as in
  // validate_hero_list.
  for (char c : key) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_'))
      return false;
  }
  return true;
}

bool form_counts_hold(const NativeFormSummary& form, bool results_within_games) {
  // Added in 64 bits: 4294967295 wins and 1 loss make 4294967296, where 32 bits would wrap to 0
  // and match 0 games.
  if (std::uint64_t{form.wins} + form.losses != form.games)
    return false;
  const std::size_t results = form.recent_results.size();
  if (results > Limits<NativeFormSummary>::recent_results.max ||
      (results_within_games && results > form.games))
    return false;
  for (const std::string& result : form.recent_results) {
    if (result != "W" && result != "L")
      return false;
  }
  return !form.winrate || is_finite_percentage(*form.winrate);
}

}  // namespace orlu::native_overlay
