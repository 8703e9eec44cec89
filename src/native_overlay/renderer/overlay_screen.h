// Which screen the expanded overlay shows for a view and the window's view state: the scene at
// the bottom, what lies over it, and the panel drawn on top in a second pass. The drawing draws
// it bottom up and the hit map tests it top down, so what is drawn on top is hit first.
#pragma once

#include <optional>
#include <string_view>

#include "native_overlay/renderer/overlay_view.h"

namespace orlu::native_overlay {

enum class OverlayScene : std::uint8_t {
  kNoState,      // no state stored: the small waiting card
  kSession,      // the session (home) view
  kMatch,        // the match view, with what lies over it
  kSearchAlone,  // a row's details asked for while the search is open: only the search popover
};

// A panel drawn alone over the scene.
enum class OverlayTopPanel : std::uint8_t {
  kNone,
  kChangelog,
  kFeedback,
  kMyComplaints,
  kSettings,
  kSearch,
  kStatusCard,  // a footer popover left open before the match is ready
};

struct OverlayScreen {
  OverlayScene scene = OverlayScene::kNoState;
  // Over the match view, in this order: the expanded card, the details panel, the complaint form.
  bool card_popup = false;
  bool details = false;
  bool complaint_form = false;
  OverlayTopPanel top = OverlayTopPanel::kNone;
};

// The session view shows while its flag is set or the match is not ready.
bool shows_session_view(const OverlayView& view, bool session_view);

// Search, settings, own complaints or a footer popover is open.
bool any_panel_open(const OverlayView& view);

// The screen of an expanded overlay; `view` is null while no state is stored.
OverlayScreen choose_overlay_screen(const OverlayView* view,
                                    std::optional<std::string_view> details_key,
                                    std::optional<std::string_view> expanded_card_key,
                                    bool session_view);

}  // namespace orlu::native_overlay
