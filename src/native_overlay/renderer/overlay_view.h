// The overlay's view model: one accepted state turned into what the drawing and the hit map read,
// with every text of a player row, a search result's card and an own complaint already composed
// (player_card.h and panel_texts.h are the mapper). Built afresh for each paint, hit test and click
// on the overlay thread, and dropped afterwards; the drawing and the hit map only read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native_overlay/state/records.h"

namespace orlu::native_overlay {

struct PoolHeroItem {
  std::string name;
  std::optional<std::string> asset_key;
  std::string stats_text;
  bool operator==(const PoolHeroItem&) const = default;
};

struct RecentHeroItem {
  std::string name;
  std::string games_text;
  std::string record_text;
  std::string winrate_text;
  std::optional<std::string> asset_key;
  bool operator==(const RecentHeroItem&) const = default;
};

// Below 45 %, 45 to 55 % (or no rate), above 55 %: judged on the unrounded rate.
enum class EncounterTone : std::uint8_t { kLow, kEven, kHigh };

struct EncounterLine {
  std::string games_text;
  std::optional<std::string> winrate_text;
  std::string label;
  EncounterTone tone = EncounterTone::kEven;
  std::string tag_text;  // "· 55%" beside the games, empty without a rate
  bool operator==(const EncounterLine&) const = default;
};

// A player's complaint line, its number apart so that the drawing never cuts it: the registry
// status ("" where the line shows none) and "N жалоб".
struct ComplaintsText {
  std::string status;  // as the record gives it
  std::string count;
  // What follows the status on one line: " · N жалоб", or "N жалоб" alone without a status.
  std::string tail() const;
  // The whole line, the status isolated (see isolated()).
  std::string joined() const;
  bool operator==(const ComplaintsText&) const = default;
};

struct OverlayPlayerRow {
  std::string row_key;
  std::string nickname;
  std::string status;
  // The row's or search result's line: a match row without a confirmed complaint reads
  // "0 жалоб" alone.
  ComplaintsText complaints_text;
  // The details' ORLU tile: the status and the count, also at zero.
  ComplaintsText complaints_tile;
  std::string encounter_summary;
  std::string with_summary;
  std::string against_summary;
  std::string personal_tag;
  std::string form_summary;
  std::string winrate_text;
  std::string classification_label;  // shown as it is; its colour comes from the key
  std::optional<NativeFormClassification> classification_key;
  std::string recent_results_text;
  std::string rank;
  std::string pool_message;
  std::vector<PoolHeroItem> hero_pool;
  std::vector<RecentHeroItem> recent_heroes;
  std::string note;
  std::string note_draft;
  std::string note_message;
  std::optional<NativeFriendBadge> friend_badge;
  std::optional<std::string> hero_name;
  std::optional<std::string> hero_asset_key;
  std::optional<std::string> avatar_url;
  std::optional<std::vector<EncounterLine>> encounter_lines;
  std::optional<NativeRankPresentation> rank_badge;
  std::optional<std::uint32_t> dota_id;
  std::uint32_t games = 0;
  std::uint32_t wins = 0;
  std::uint32_t losses = 0;
  bool identity_verified = false;
  bool is_viewer = false;
  bool note_editing = false;
  bool complaint_available = false;
  bool partial = false;
  NativeStatsVisibility stats_visibility = NativeStatsVisibility::kUnavailable;
  NativeDataState form_state = NativeDataState::kLoading;
  NativeDataState rank_state = NativeDataState::kLoading;
  NativeDataState pool_state = NativeDataState::kLoading;
  // Composed from the fields above by the card's mapper (player_card.h).
  std::string identity_label;  // a search result's own label; empty for a match row
  std::string identity_line;   // the details' identity line
  std::string form_line;       // the details' games, wins, losses and rate
  std::string encounters_text;
  std::string note_text;
  std::string hero_line;
  std::string dota_id_line;
  std::string friend_more;       // " +N" after the friend's name, empty without more friends
  std::string no_recent_heroes;  // the card popup's line without recent heroes
  bool operator==(const OverlayPlayerRow&) const = default;
};

// One own complaint's lines: the target and after it its Dota ID, the date and after it the match,
// and the category, status, description, media and moderation comment.
struct MyComplaintLine {
  std::string target;
  std::string target_tail;
  std::string when;
  std::string when_tail;
  std::string details;
  bool operator==(const MyComplaintLine&) const = default;
};

// The settings panel's own texts: the buttons' captions as the state has them, the console row's
// value, and the version line.
struct SettingsTexts {
  std::string copy_caption;
  std::string hotkey_caption;
  std::string update_caption;
  bool update_enabled = true;
  std::string console_value;
  std::string console_path_caption;
  std::string version_line;
  bool operator==(const SettingsTexts&) const = default;
};

struct OverlayView {
  NativeComplaintState complaint;
  std::vector<OverlayPlayerRow> radiant_rows;
  std::vector<OverlayPlayerRow> dire_rows;
  std::string status_text;
  NativeRegistrySearchState search;
  // The card of each search result, in their order (the popover's rows and their details).
  std::vector<OverlayPlayerRow> search_cards;
  NativeSettingsState settings;
  SettingsTexts settings_texts;
  NativeMyComplaintsState my_complaints;
  // The lines of the own complaints the panel shows (at most eight).
  std::vector<MyComplaintLine> my_complaint_lines;
  NativeFooterState footer;
  // The changelog popover's items, "• item", at most three.
  std::vector<std::string> changelog_lines;
  NativeOverlayLifecycleState lifecycle_state = NativeOverlayLifecycleState::kNoMatch;
  bool operator==(const OverlayView&) const = default;
};

// None exactly when there is no state.
std::optional<OverlayView> build_overlay_view(const NativeOverlayState* state);

// The first five rows of a team, formatted.
std::vector<OverlayPlayerRow> build_roster_view_rows(const NativePlayerRows& rows);

// The lifecycle's one status line ("Получаем ID игроков… 7/10"; empty when ready).
std::string lifecycle_status_text(const NativeOverlayLifecycle& lifecycle);

// The card a details key names, in the view: the row with this key (radiant before dire), else
// the card of the search result named by "search:<key>", else none.
const OverlayPlayerRow* player_card_for_key(const OverlayView& view, std::string_view key);

// Some row of either team has exactly this key.
bool row_key_present(const OverlayView& view, std::string_view key);

}  // namespace orlu::native_overlay
