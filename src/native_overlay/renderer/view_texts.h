// The small texts the overlay's mapper composes its cards and panels from (rounded rates, the
// rank, Dota ID and current-match texts, the update button's label, the tone of a form
// classification, whether a search result's identity is confirmed), and the details keys of
// search results. They read no card and no view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native_overlay/renderer/overlay_view.h"

namespace orlu::native_overlay {

inline constexpr std::string_view kMissingValue = "—";
inline constexpr std::string_view kSearchKeyPrefix = "search:";

// A text from outside (a name, a note, a status) ready to stand beside the overlay's own words:
// when it holds a right-to-left letter or a bidirectional control it is wrapped in a first-strong
// isolate (U+2068 ... U+2069), its own isolates balanced, so its direction and its embeddings
// stay inside it; any other text is returned as it is.
std::string isolated(std::string_view outside);

// A rate rounded half away from zero in the rate's own precision, then "%"; "—" when absent.
std::string percent_text(std::optional<float> rate);
std::string percent_text(std::optional<double> rate);

// "12" without a rate, "12 · 58%" with one.
std::string pool_stats_text(std::uint32_t games, std::optional<float> winrate);

// The result key of a details key "search:<key>", or none for a row key.
std::optional<std::string_view> search_result_key(std::string_view details_key);

std::string rank_line_text(const OverlayPlayerRow* row);
std::string dota_id_text(std::optional<std::uint32_t> dota_id);
std::string row_dota_id_text(std::optional<std::uint32_t> dota_id);

struct CurrentMatchTexts {
  std::string title;
  std::string subtitle;
  bool operator==(const CurrentMatchTexts&) const = default;
};
CurrentMatchTexts current_match_texts(std::optional<std::uint64_t> tracked_match_id, bool ready);

struct UpdateButtonLabel {
  std::string_view label;
  bool enabled = true;
  bool operator==(const UpdateButtonLabel&) const = default;
};
UpdateButtonLabel update_button_label(std::string_view update_status);

// Decided by the form's class, never by its label: good and excellent are positive, ruiner and
// poor negative, average and no class neutral.
enum class FormTone : std::uint8_t { kPositive, kNegative, kNeutral };
FormTone form_tone(std::optional<NativeFormClassification> classification);

// A search result carries no flag beside its identity label, whose text the state's checks
// limit to "ID подтверждён" or "Возможное совпадение": the first is the confirmed one.
// The class a search result's form names only by its label (the page sends no key beside it):
// one of the page's five whole labels, else none.
std::optional<NativeFormClassification> classification_of_label(std::string_view label);
bool search_identity_confirmed(const NativeRegistrySearchResult& result);

}  // namespace orlu::native_overlay
