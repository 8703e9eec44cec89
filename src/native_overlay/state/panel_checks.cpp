/*
 * Checks the complaint form and the registry search of the view-model and gives the first error
 * found. The two public validators run the generated step lists of their records; those steps call
 * the check functions here by name, and the ones holding a target, options or results descend into
 * the validators of the nested records. Nothing is changed or collected on the way, so an outcome
 * depends only on the record passed in. A new handwritten step needs a function named check_<step>
 * that takes the record and a NoContext.
 */
#include <algorithm>
#include <array>
#include <string_view>

#include "native_overlay/state/check_steps.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

constexpr std::array<std::string_view, 6> kComplaintCategories = {
    "other", "feeding", "griefing", "toxicity", "cheating", "account_buying"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- Complaint form (steps of NativeComplaintOption, NativeComplaintTarget and
// NativeComplaintState) ---------------------------------------------------------------------

Status check_value(const NativeComplaintOption& option, NoContext) {
  if (!is_one_of(kComplaintCategories, option.value))
    return error("native complaint category is invalid");
  return {};
}

Status check_identity(const NativeComplaintTarget& target, NoContext) {
  // Zero is refused only where an id is present; a target with neither id passes this step.
  if ((target.confirmed_player_id && *target.confirmed_player_id == 0) ||
      (target.verified_dota_id && *target.verified_dota_id == 0))
    return error("native complaint identity is invalid");
  return {};
}

Status validate_complaint_option(const NativeComplaintOption& record) {
  // The step macros refer to `record` and `context` by name, so neither can be renamed alone. The
  // attribute covers a step list made only of text steps, which would leave the context unused.
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_COMPLAINT_OPTION_CHECKS)
  return {};
}

Status validate_complaint_target(const NativeComplaintTarget& record) {
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_COMPLAINT_TARGET_CHECKS)
  return {};
}

Status check_options(const NativeComplaintState& complaint, NoContext) {
  // The size is tested before the loop, so an oversized list is refused without looking at its
  // entries; exactly max options still pass.
  if (complaint.options.size() > Limits<NativeComplaintState>::options.max)
    return error("native complaint options are too large");
  for (const NativeComplaintOption& option : complaint.options) {
    if (Status s = validate_complaint_option(option); !s)
      return s;
  }
  return {};
}

Status check_target(const NativeComplaintState& complaint, NoContext) {
  // A closed form must have dropped both its match and its target. This branch returns before the
  // selection is looked at, so a category left over in a closed form is no error in this step.
  if (complaint.status == NativeComplaintStatus::kClosed) {
    if (complaint.match_id || complaint.target)
      return error("closed native complaint retains target");
    return {};
  }
  if (!complaint.target)
    return error("native complaint target is missing");
  // The category must be one of the form's own options, not merely a known category. An open form
  // with an empty option list therefore fails here whatever is selected.
  if (!complaint.match_id || !option_values_contain(complaint.options, complaint.selected_category))
    return error("native complaint selection is invalid");
  return validate_complaint_target(*complaint.target);
}

// ---- Registry search (steps of NativeRegistrySearchResult and NativeRegistrySearchState) ----

Status check_identity_label(const NativeRegistrySearchResult& result, NoContext) {
  if (!is_one_of(kIdentityLabels, result.identity_label))
    return error("native search identity label is invalid");
  return {};
}

Status check_note_characters(const NativeRegistrySearchResult& result, NoContext) {
  // The limit counts Unicode scalars, not bytes: a Cyrillic letter takes two bytes but counts
  // once. The draft is held to the same limit as the stored note.
  if (utf8::count_scalars(result.note) > kNoteCharacters ||
      utf8::count_scalars(result.note_draft) > kNoteCharacters)
    return error("search player note is too large");
  return {};
}

Status check_rank_badge(const NativeRegistrySearchResult& result, NoContext) {
  return validate_rank_presentation(result.rank_badge);
}

Status check_form(const NativeRegistrySearchResult& result, NoContext) {
  // The flag is false here but true in the check of a match row, so the two calls are not
  // interchangeable.
  if (!form_counts_hold(result.form, /*results_within_games=*/false))
    return error("native search form is invalid");
  return {};
}

Status check_heroes(const NativeRegistrySearchResult& result, NoContext) {
  using ResultLimits = Limits<NativeRegistrySearchResult>;
  // Both sizes are tested before either list is read, so an oversized pool is reported ahead of a
  // bad recent hero.
  if (result.recent_heroes.size() > ResultLimits::recent_heroes.max ||
      result.hero_pool.size() > ResultLimits::hero_pool.max)
    return error("native search insight heroes are too large");
  if (Status s = validate_hero_list(result.recent_heroes, "search recent hero"); !s)
    return s;
  return validate_hero_list(result.hero_pool, "search pool hero");
}

Status validate_search_result(const NativeRegistrySearchResult& record) {
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_REGISTRY_SEARCH_RESULT_CHECKS)
  return {};
}

Status check_results(const NativeRegistrySearchState& search, NoContext) {
  if (search.results.size() > Limits<NativeRegistrySearchState>::results.max)
    return error("native search results are too large");
  for (const NativeRegistrySearchResult& result : search.results) {
    // The first bad result ends the loop, and its error is passed on without saying which result
    // it was.
    if (Status s = validate_search_result(result); !s)
      return s;
  }
  return {};
}

}  // namespace

// Compares the stored values exactly and gives false for an empty list. It stands outside the
// unnamed namespace, so it has external linkage, unlike the step functions above.
bool option_values_contain(const NativeComplaintOptions& options, std::string_view value) {
  for (const NativeComplaintOption& option : options) {
    if (option.value == value)
      return true;
  }
  return false;
}

Status validate_complaint_state(const NativeComplaintState& record) {
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_COMPLAINT_STATE_CHECKS)
  return {};
}

Status validate_search_state(const NativeRegistrySearchState& record) {
  [[maybe_unused]] const NoContext context;
  ORLU_RUN_CHECKS(ORLU_NATIVE_REGISTRY_SEARCH_STATE_CHECKS)
  return {};
}

}  // namespace orlu::native_overlay
