// The mapper's part for the panels that show no player card: the settings' texts, the changelog's
// and the own complaints' lines (composed once per view), and the session view's lines, which
// also read the paint's session context.
#pragma once

#include <string>
#include <vector>

#include "native_overlay/renderer/overlay_view.h"
#include "native_overlay/renderer/session_context.h"

namespace orlu::native_overlay {

SettingsTexts settings_texts(const NativeSettingsState& settings);
// The first three changelog items, each "• item".
std::vector<std::string> changelog_lines(const NativeFooterState& footer);

// The lines of the first eight own complaints.
std::vector<MyComplaintLine> my_complaint_lines(const NativeMyComplaintsState& mine);

// Every line of the session view: the current-match card's title and subtitle, the session box
// (match count, time open, status), the viewer's name and rank, and the earlier matches shown.
struct SessionTexts {
  std::string current_title;
  std::string current_subtitle;
  std::string match_count;
  std::string duration;
  std::string status;
  std::string viewer_name;
  std::string viewer_rank;
  std::vector<std::string> earlier_matches;  // at most five, most recent first
  bool operator==(const SessionTexts&) const = default;
};
// `view` is null while no state is stored.
SessionTexts session_texts(const OverlayView* view, const OverlaySessionContext& context);

}  // namespace orlu::native_overlay
