// The checks a read view-model must pass before it is stored. Each returns success or the text of
// its first failing rule, changes nothing and keeps nothing; all are pure and thread-agnostic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

#include "native_overlay/state/records.h"
#include "support/result.h"

namespace orlu::native_overlay {

// Text rules. Required: 1..byte_limit bytes; optional: 0..byte_limit bytes. Both refuse
// U+0000..U+001F, U+007F..U+009F and malformed UTF-8 with "native overlay {label} is invalid".
Status validate_overlay_text(std::string_view text, std::size_t byte_limit, std::string_view label);
Status validate_optional_overlay_text(std::string_view text, std::size_t byte_limit,
                                      std::string_view label);
// True when the text is well-formed UTF-8 without C0 controls, U+007F or C1 controls.
bool has_only_overlay_characters(std::string_view text);
// The required-text rule alone, for a check that writes its label only when the rule fails.
bool overlay_text_holds(std::string_view text, std::size_t byte_limit);

// Small rules shared by several checks.
bool is_finite_percentage(double value);  // finite and 0..100 (negative zero counts as 0)
bool is_asset_key(std::string_view key);  // every byte one of 0-9, a-z and _
// wins + losses == games (without wrapping), at most 20 recent results each "W" or "L" (and, when
// `results_within_games`, no more than games), winrate absent or a finite percentage.
bool form_counts_hold(const NativeFormSummary& form, bool results_within_games);

// Summaries shared by rows and search results.
Status validate_rank_presentation(const std::optional<NativeRankPresentation>& badge);
Status validate_hero_list(const NativePoolHeroes& heroes, std::string_view label);

// Row keys and verified Dota IDs seen so far during one validation (shared by both teams).
// The views point into the rows of the state under validation.
using SeenRowKeys = std::set<std::string_view>;
using SeenDotaIds = std::set<std::uint32_t>;

Status validate_player_rows(const NativePlayerRows& rows, SeenRowKeys& seen_row_keys,
                            SeenDotaIds& seen_dota_ids);
std::size_t count_verified_rows(const NativePlayerRows& radiant, const NativePlayerRows& dire);

// Complaint form and registry search.
bool option_values_contain(const NativeComplaintOptions& options, std::string_view value);
Status validate_complaint_state(const NativeComplaintState& complaint);
Status validate_search_state(const NativeRegistrySearchState& search);

// Settings, footer and own complaints (each reads only its own section of `state`).
Status validate_settings_state(const NativeOverlayState& state);
Status validate_footer_state(const NativeOverlayState& state);
Status validate_my_complaints_state(const NativeOverlayState& state);

// The whole state, every check in its fixed order.
Status validate_native_overlay_state(const NativeOverlayState& state);

}  // namespace orlu::native_overlay
