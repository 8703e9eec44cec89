/*
 * Turns stored values into the short strings and labels that cards and panels show, each function
 * working from its arguments and constant tables alone. Text from outside goes through isolated(),
 * which scans it by code points and wraps it only where it could change the direction of its
 * surroundings; the joining functions then add the overlay's own words outside that wrapper. Rates
 * share one rounding template, and a missing value gets a fixed text rather than an error.
 * Statuses and labels are matched by their exact text in small tables, with a defined answer when
 * nothing matches.
 */
#include "native_overlay/renderer/view_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orlu::native_overlay {
namespace {

constexpr std::string_view kIdentityConfirmed = "ID подтверждён";
// Ties the exact comparison in search_identity_confirmed to the list that check_identity_label
// accepts. If the wording changed in that list alone, the build would stop here instead of
// confirmed results quietly counting as unconfirmed.
static_assert(std::find(kIdentityLabels.begin(), kIdentityLabels.end(), kIdentityConfirmed) !=
                  kIdentityLabels.end(),
              "the confirmed identity is one of the view-model's identity labels");
constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// The code point starting at `i` of valid UTF-8, and its length.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = byte(0);
  // A lead byte below 0x80 is the whole code point. The size test also ends the decoding at the
  // last byte, so that the callers' loops still advance by one.
  if (lead < 0x80 || i + 1 >= text.size()) {
    return {lead, 1};
  }
  if (lead < 0xE0) {
    // Five bits of the lead and six of the next byte: D7 90 gives (0x17 << 6) | 0x10 = 0x5D0, a
    // Hebrew letter that turns_direction accepts.
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
  }
  if (lead < 0xF0 || i + 3 >= text.size()) {
    return {
        static_cast<char32_t>(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)),
        std::min<std::size_t>(3, text.size() - i)};
  }
  return {static_cast<char32_t>(((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                                ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F)),
          4};
}

bool is_isolate_initiator(char32_t c) {
  return c >= 0x2066 && c <= 0x2068;
}

// Letters and digits of right-to-left scripts (Hebrew, Arabic, Syriac, Thaana, N'Ko and the
// rest of those blocks, their presentation forms, and the historic ones of the SMP) and the
// directional marks, embeddings, overrides and isolates.
bool turns_direction(char32_t c) {
  // The last range includes U+2069, so a text whose only control is a stray closing isolate also
  // counts and reaches the pass in isolated() that drops it.
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Rounds in the rate's own type (float for form and pool rates, double for encounter sides).
template <class Rate>
std::string rounded_percent(std::optional<Rate> rate) {
  if (!rate) {
    return std::string(kMissingValue);
  }
  // Rounding comes before the checks, so 57.5 becomes 58, and a NaN stays NaN and is caught by the
  // isfinite test.
  const Rate rounded = std::round(*rate);
  // Validated rates lie within 0..100; anything unrepresentable shows as missing.
  if (!std::isfinite(rounded) || std::fabs(rounded) > Rate(1e9)) {
    return std::string(kMissingValue);
  }
  // The bound above makes the value fit long long; the cast also avoids the decimals that
  // to_string prints for a floating-point number.
  return std::to_string(static_cast<long long>(rounded)) + "%";
}

}  // namespace

std::string isolated(std::string_view outside) {
  bool turns = false;
  for (std::size_t i = 0; i < outside.size() && !turns;) {
    const auto [c, length] = code_point_at(outside, i);
    turns = turns_direction(c);
    i += length;
  }
  if (!turns) {
    return std::string(outside);
  }
  // A closing isolate without its opening would end ours early: it is dropped, and isolates
  // left open are closed before ours.
  std::string text(kFirstStrongIsolate);
  // Counts the text's own isolates that are still open. Embeddings and overrides need no such
  // count, because the closing isolate that ends ours also ends those opened inside it.
  std::size_t open = 0;
  for (std::size_t i = 0; i < outside.size();) {
    const auto [c, length] = code_point_at(outside, i);
    // With nothing open this mark would match our own opening, so it is skipped. U+2069 U+05D0
    // therefore comes out as U+2068 U+05D0 U+2069.
    if (c == 0x2069 && open == 0) {
      i += length;
      continue;
    }
    if (is_isolate_initiator(c)) {
      ++open;
    } else if (c == 0x2069) {
      --open;
    }
    text.append(outside.substr(i, length));
    i += length;
  }
  // For U+2067 U+05D0 one isolate is still open here, so one mark closes it and the next line adds
  // ours, two in all.
  for (; open > 0; --open) {
    text += kPopDirectionalIsolate;
  }
  text += kPopDirectionalIsolate;
  return text;
}

std::string ComplaintsText::tail() const {
  // Leaves the status out, so it can be drawn apart from the count; the separator appears only
  // when there is a status to separate.
  return status.empty() ? count : " · " + count;
}

std::string ComplaintsText::joined() const {
  // Only the status is isolated: the separator and the count stay outside, where a right-to-left
  // status cannot reorder them.
  return status.empty() ? count : isolated(status) + tail();
}

std::string percent_text(std::optional<float> rate) {
  return rounded_percent(rate);
}

std::string percent_text(std::optional<double> rate) {
  return rounded_percent(rate);
}

std::string pool_stats_text(std::uint32_t games, std::optional<float> winrate) {
  std::string text = std::to_string(games);
  if (winrate) {
    text += " · " + percent_text(winrate);
  }
  return text;
}

std::optional<std::string_view> search_result_key(std::string_view details_key) {
  if (!details_key.starts_with(kSearchKeyPrefix)) {
    return std::nullopt;
  }
  // The result is a view into the caller's characters and must not outlive them. "search:42" gives
  // "42", while "search:" alone gives an empty key, which is not the same as none.
  return details_key.substr(kSearchKeyPrefix.size());
}

std::string rank_line_text(const OverlayPlayerRow* row) {
  return row == nullptr ? "Ранг: Нет данных" : "Ранг: " + isolated(row->rank);
}

std::string dota_id_text(std::optional<std::uint32_t> dota_id) {
  return "Dota ID " + (dota_id ? std::to_string(*dota_id) : std::string(kMissingValue));
}

std::string row_dota_id_text(std::optional<std::uint32_t> dota_id) {
  return dota_id ? "Dota ID " + std::to_string(*dota_id) : "ID не получен";
}

CurrentMatchTexts current_match_texts(std::optional<std::uint64_t> tracked_match_id, bool ready) {
  if (!tracked_match_id) {
    return {"Нет активного матча", "Матч появится здесь автоматически"};
  }
  // `ready` matters only once a match is followed; without an id the return above has already
  // ignored it.
  return {"LIVE · МАТЧ " + std::to_string(*tracked_match_id),
          ready ? "Открыть текущий матч" : "Получаем данные матча…"};
}

UpdateButtonLabel update_button_label(std::string_view update_status) {
  static constexpr std::array<std::pair<std::string_view, UpdateButtonLabel>, 5> kLabels = {{
      {"error", {"ПОВТОРИТЬ", true}},
      {"checking", {"ПРОВЕРЯЕМ…", false}},
      {"available", {"ОБНОВИТЬ", true}},
      {"installing", {"УСТАНОВКА…", false}},
      {"downloading", {"СКАЧИВАЕМ…", false}},
  }};
  for (const auto& [status, label] : kLabels) {
    if (status == update_status) {
      return label;
    }
  }
  // An empty or unknown status ends here too, so the button then offers a check and stays enabled.
  return {"ПРОВЕРИТЬ", true};
}

FormTone form_tone(std::optional<NativeFormClassification> classification) {
  if (!classification) {
    return FormTone::kNeutral;
  }
  // There is no default branch: kAverage leaves the switch and takes the neutral return below, as
  // would a value outside the enumerators.
  switch (*classification) {
    case NativeFormClassification::kGood:
    case NativeFormClassification::kExcellent:
      return FormTone::kPositive;
    case NativeFormClassification::kRuiner:
    case NativeFormClassification::kPoor:
      return FormTone::kNegative;
    case NativeFormClassification::kAverage:
      break;
  }
  return FormTone::kNeutral;
}

std::optional<NativeFormClassification> classification_of_label(std::string_view label) {
  // The page's whole labels of the five classes, the only place a search result's class stands.
  static constexpr std::array<std::pair<std::string_view, NativeFormClassification>, 5> kLabels = {{
      {"Отличная форма / смурф", NativeFormClassification::kExcellent},
      {"Хорошая форма", NativeFormClassification::kGood},
      {"Средняя форма", NativeFormClassification::kAverage},
      {"Плохая форма", NativeFormClassification::kPoor},
      {"Руинер", NativeFormClassification::kRuiner},
  }};
  for (const auto& [text, classification] : kLabels) {
    // The whole text must match; a label with an extra space or different case yields no class,
    // which form_tone shows as neutral.
    if (label == text) {
      return classification;
    }
  }
  return std::nullopt;
}

bool search_identity_confirmed(const NativeRegistrySearchResult& result) {
  return result.identity_label == kIdentityConfirmed;
}

}  // namespace orlu::native_overlay
