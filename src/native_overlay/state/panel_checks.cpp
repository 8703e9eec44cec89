#include <array>
#include <string_view>

#include "native_overlay/state/validation.h"
#include "support/utf8.h"

namespace orlu::native_overlay {
namespace {

constexpr std::size_t kMaxComplaintOptions = 8;
constexpr std::array<std::string_view, 6> kComplaintCategories = {
    "other", "feeding", "griefing", "toxicity", "cheating", "account_buying"};

constexpr std::size_t kMaxSearchResults = 8;
constexpr std::size_t kMaxNoteCharacters = 500;
constexpr std::size_t kMaxRecentHeroes = 20;
constexpr std::size_t kMaxPoolHeroes = 5;
constexpr std::array<std::string_view, 2> kIdentityLabels = {"ID подтверждён",
                                                             "Возможное совпадение"};

bool is_complaint_category(std::string_view value) {
  for (std::string_view category : kComplaintCategories) {
    if (value == category)
      return true;
  }
  return false;
}

bool is_identity_label(std::string_view label) {
  return label == kIdentityLabels[0] || label == kIdentityLabels[1];
}

Status validate_search_result(const NativeRegistrySearchResult& result) {
  if (Status s = validate_overlay_text(result.key, 96, "search result key"); !s)
    return s;
  if (Status s = validate_overlay_text(result.nickname, 160, "search result nickname"); !s)
    return s;
  if (Status s = validate_overlay_text(result.status, 96, "search result status"); !s)
    return s;
  if (!is_identity_label(result.identity_label))
    return error("native search identity label is invalid");
  if (Status s = validate_overlay_text(result.form.summary, 64, "search form summary"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(result.form.classification_label, 64,
                                                "search form classification");
      !s)
    return s;
  if (Status s = validate_overlay_text(result.rank, 64, "search rank"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(result.note, 2000, "search player note"); !s)
    return s;
  if (Status s =
          validate_optional_overlay_text(result.note_draft, 2000, "search player note draft");
      !s)
    return s;
  if (Status s =
          validate_optional_overlay_text(result.note_message, 120, "search player note message");
      !s)
    return s;
  if (utf8::count_scalars(result.note) > kMaxNoteCharacters ||
      utf8::count_scalars(result.note_draft) > kMaxNoteCharacters)
    return error("search player note is too large");
  if (Status s = validate_rank_presentation(result.rank_badge); !s)
    return s;
  if (!form_counts_hold(result.form, /*results_within_games=*/false))
    return error("native search form is invalid");
  if (result.recent_heroes.size() > kMaxRecentHeroes || result.hero_pool.size() > kMaxPoolHeroes)
    return error("native search insight heroes are too large");
  if (Status s = validate_hero_list(result.recent_heroes, "search recent hero"); !s)
    return s;
  return validate_hero_list(result.hero_pool, "search pool hero");
}

}  // namespace

bool option_values_contain(const NativeComplaintOptions& options, std::string_view value) {
  for (const NativeComplaintOption& option : options) {
    if (option.value == value)
      return true;
  }
  return false;
}

Status validate_complaint_state(const NativeComplaintState& complaint) {
  if (Status s =
          validate_optional_overlay_text(complaint.description, 2000, "complaint description");
      !s)
    return s;
  if (Status s = validate_optional_overlay_text(complaint.evidence_url, 2048, "complaint evidence");
      !s)
    return s;
  if (Status s = validate_optional_overlay_text(complaint.message, 256, "complaint message"); !s)
    return s;
  if (complaint.options.size() > kMaxComplaintOptions)
    return error("native complaint options are too large");
  for (const NativeComplaintOption& option : complaint.options) {
    if (!is_complaint_category(option.value))
      return error("native complaint category is invalid");
    if (Status s = validate_overlay_text(option.label, 64, "complaint category label"); !s)
      return s;
  }

  if (complaint.status == NativeComplaintStatus::kClosed) {
    if (complaint.match_id || complaint.target)
      return error("closed native complaint retains target");
    return {};
  }
  if (!complaint.target)
    return error("native complaint target is missing");
  if (!complaint.match_id || !option_values_contain(complaint.options, complaint.selected_category))
    return error("native complaint selection is invalid");
  const NativeComplaintTarget& target = *complaint.target;
  if (Status s = validate_overlay_text(target.row_key, 64, "complaint row key"); !s)
    return s;
  if (Status s = validate_overlay_text(target.nickname, 128, "complaint nickname"); !s)
    return s;
  if ((target.confirmed_player_id && *target.confirmed_player_id == 0) ||
      (target.verified_dota_id && *target.verified_dota_id == 0))
    return error("native complaint identity is invalid");
  return {};
}

Status validate_search_state(const NativeRegistrySearchState& search) {
  if (Status s = validate_optional_overlay_text(search.query, 80, "search query"); !s)
    return s;
  if (Status s = validate_optional_overlay_text(search.message, 256, "search message"); !s)
    return s;
  if (search.results.size() > kMaxSearchResults)
    return error("native search results are too large");
  for (const NativeRegistrySearchResult& result : search.results) {
    if (Status s = validate_search_result(result); !s)
      return s;
  }
  return {};
}

}  // namespace orlu::native_overlay
