/*
 * Turns stored state into finished strings, so that the drawing code only has to place them. The
 * settings, changelog and complaint mappers each read one slice of state, while the session mapper
 * also reads the session context and accepts a null view, for which it falls back to placeholder
 * viewer lines. Lists are cut to fixed limits here, before any rectangle is asked for.
 */
#include "native_overlay/renderer/panel_texts.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

constexpr std::size_t kOwnComplaintsShown = 8;
constexpr std::size_t kChangelogItemsShown = 3;
constexpr std::size_t kEarlierMatchesShown = 5;

std::string optional_number(const auto& value) {
  return value ? std::to_string(*value) : std::string(kMissingValue);
}

// The texts that are not empty, each isolated, with " · " between them.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string line;
  for (const std::string_view part : parts) {
    if (part.empty()) {
      continue;
    }
    // Testing the line rather than the index keeps a skipped first part from leaving a stray
    // separator: {"", "a", "b"} gives a and b with one " · " between them.
    if (!line.empty()) {
      line += " · ";
    }
    line += isolated(part);
  }
  return line;
}

// Searches the radiant rows, then the dire rows, and returns the first match. The pointer leads
// into the view's own rows, so it is valid only while the view lives and its rows stay unchanged.
const OverlayPlayerRow* viewer_row(const OverlayView* view) {
  if (view == nullptr) {
    return nullptr;
  }
  for (const auto* rows : {&view->radiant_rows, &view->dire_rows}) {
    for (const OverlayPlayerRow& row : *rows) {
      if (row.is_viewer) {
        return &row;
      }
    }
  }
  return nullptr;
}

}  // namespace

SettingsTexts settings_texts(const NativeSettingsState& s) {
  const UpdateButtonLabel update = update_button_label(s.update_status);
  // The fields are filled by position, so this order must follow the declaration of SettingsTexts.
  // While the console path is being edited its row shows the path itself and a save caption,
  // otherwise a message and an edit caption.
  return {s.id_copied ? "СКОПИРОВАНО" : "COPY",
          s.hotkey_capture ? "ОТМЕНА" : "ИЗМЕНИТЬ",
          std::string(update.label),
          update.enabled,
          s.console_path_editing ? s.console_path : s.console_message,
          s.console_path_editing ? "СОХРАНИТЬ" : "ИЗМЕНИТЬ",
          "Версия " + isolated(s.version)};
}

std::vector<std::string> changelog_lines(const NativeFooterState& footer) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::min(footer.changelog_items.size(), kChangelogItemsShown); ++i) {
    lines.push_back("• " + isolated(footer.changelog_items[i]));
  }
  return lines;
}

std::vector<MyComplaintLine> my_complaint_lines(const NativeMyComplaintsState& mine) {
  std::vector<MyComplaintLine> lines;
  const std::size_t shown = std::min(mine.items.size(), kOwnComplaintsShown);
  lines.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    const NativeMyComplaintItem& item = mine.items[i];
    lines.push_back({item.target, " · Dota ID " + optional_number(item.dota_id),
                     isolated(item.created_at), " · MatchID " + optional_number(item.match_id),
                     joined({item.category, item.status, item.description,
                             item.has_media ? std::string_view("медиа") : std::string_view(),
                             item.moderation_comment})});
  }
  return lines;
}

SessionTexts session_texts(const OverlayView* view, const OverlaySessionContext& context) {
  const bool tracked = context.tracked_match_id.has_value();
  const CurrentMatchTexts current =
      current_match_texts(context.tracked_match_id, context.match_ready);
  SessionTexts texts;
  texts.current_title = current.title;
  texts.current_subtitle = current.subtitle;
  // The tracked match is counted on top of the session's list: three listed IDs and a tracked
  // match give 4.
  texts.match_count =
      "Матчей: " + std::to_string(context.session_match_ids.size() + (tracked ? 1 : 0));
  char duration[64];
  // 125 minutes read as 2 hours and 05 minutes. The casts match %llu whatever integer type the
  // context uses.
  std::snprintf(duration, sizeof duration, "Сессия: %llu ч %02llu мин",
                static_cast<unsigned long long>(context.minutes_open / 60),
                static_cast<unsigned long long>(context.minutes_open % 60));
  texts.duration = duration;
  texts.status = tracked ? "Статус: матч идёт" : "Статус: ожидание матча";
  const OverlayPlayerRow* viewer = viewer_row(view);
  texts.viewer_name = viewer ? viewer->nickname : "Имя пока недоступно";
  texts.viewer_rank = rank_line_text(viewer);
  // Takes IDs from the front, so the context's list must already be ordered most recent first.
  const std::size_t shown = std::min(context.session_match_ids.size(), kEarlierMatchesShown);
  for (std::size_t i = 0; i < shown; ++i) {
    texts.earlier_matches.push_back("Матч " + std::to_string(context.session_match_ids[i]));
  }
  return texts;
}

}  // namespace orlu::native_overlay
