/*
 * Decides what the expanded overlay shows, from the view, the two row keys and the session flag. A
 * missing view is settled first, then requested details, then the choice between session and
 * match, and last the top panel. Details return before that last step, so a screen with details
 * never has a top panel. Nothing is drawn or stored here.
 */
#include "native_overlay/renderer/overlay_screen.h"

#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

bool is_ready(const OverlayView& view) {
  return view.lifecycle_state == NativeOverlayLifecycleState::kReady;
}

OverlayScreen match_scene(const OverlayView& view, std::optional<std::string_view> details_key,
                          std::optional<std::string_view> expanded_card_key) {
  OverlayScreen screen;
  screen.scene = OverlayScene::kMatch;
  // The popup needs a roster row, while the details also accept the key of a search result. A key
  // that finds nothing leaves its layer off.
  screen.card_popup = expanded_card_key && row_key_present(view, *expanded_card_key);
  screen.details = details_key && player_card_for_key(view, *details_key) != nullptr;
  screen.complaint_form = view.complaint.status != NativeComplaintStatus::kClosed;
  return screen;
}

// The panel that a view with a panel open draws over its scene.
OverlayTopPanel top_panel(const OverlayView& view) {
  // The order below is the priority when several panels are open. A footer popover wins only in a
  // ready match: with feedback and search both open before that, search is shown.
  if (view.footer.popover != NativeFooterPopover::kClosed && is_ready(view)) {
    return view.footer.popover == NativeFooterPopover::kChangelog ? OverlayTopPanel::kChangelog
                                                                  : OverlayTopPanel::kFeedback;
  }
  if (view.my_complaints.status != NativeMyComplaintsStatus::kClosed) {
    return OverlayTopPanel::kMyComplaints;
  }
  if (view.settings.status == NativeSettingsStatus::kOpen) {
    return OverlayTopPanel::kSettings;
  }
  if (view.search.status != NativeRegistrySearchStatus::kClosed) {
    return OverlayTopPanel::kSearch;
  }
  // Left for a footer popover that is open before the match is ready, with no other panel open.
  return OverlayTopPanel::kStatusCard;
}

}  // namespace

bool shows_session_view(const OverlayView& view, bool session_view) {
  return session_view || !is_ready(view);
}

bool any_panel_open(const OverlayView& view) {
  // Has to test the same conditions as top_panel: a panel counted only here would come out as the
  // status card.
  return view.search.status != NativeRegistrySearchStatus::kClosed ||
         view.settings.status == NativeSettingsStatus::kOpen ||
         view.my_complaints.status != NativeMyComplaintsStatus::kClosed ||
         view.footer.popover != NativeFooterPopover::kClosed;
}

OverlayScreen choose_overlay_screen(const OverlayView* view,
                                    std::optional<std::string_view> details_key,
                                    std::optional<std::string_view> expanded_card_key,
                                    bool session_view) {
  OverlayScreen screen;
  if (view == nullptr) {
    // Without a view there are no rows to look up, so requested details give the waiting card even
    // when the session flag is set.
    screen.scene = session_view && !details_key ? OverlayScene::kSession : OverlayScene::kNoState;
    return screen;
  }
  if (details_key) {
    // A search result's own details replace the popover although the search stays open.
    if (view->search.status != NativeRegistrySearchStatus::kClosed &&
        !search_result_key(*details_key)) {
      screen.scene = OverlayScene::kSearchAlone;
      return screen;
    }
    // Details opened from the session view show over the match view.
    return match_scene(*view, details_key, expanded_card_key);
  }
  // From here on no details are asked for, hence the empty key passed to the match scene.
  if (shows_session_view(*view, session_view)) {
    screen.scene = OverlayScene::kSession;
  } else {
    screen = match_scene(*view, std::nullopt, expanded_card_key);
  }
  if (any_panel_open(*view)) {
    screen.top = top_panel(*view);
  }
  return screen;
}

}  // namespace orlu::native_overlay
