// Where the overlay's panels, rows and buttons lie, from the client size W x H in DIP. The
// drawing and the hit map both take their rectangles from here, so what is drawn is what is hit.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "native_overlay/renderer/overlay_view.h"
#include "support/geometry.h"

namespace orlu::native_overlay {

struct ClientSize {
  double width = 0;
  double height = 0;
};

inline constexpr Rect kToggleSquare{200, 10, 242, 52};
inline constexpr std::size_t kRowsPerTeam = 5;

enum class Team : std::uint8_t { kRadiant, kDire };
enum class FooterButton : std::uint8_t { kChangelog, kChannelLink, kFeedback, kUpdate };

Rect main_panel_rect(ClientSize client);
// Grows with the card's recent heroes; without a card it is the main panel.
Rect details_panel_rect(ClientSize client, const OverlayPlayerRow* card);
Rect complaint_panel_rect(ClientSize client);
Rect settings_panel_rect(ClientSize client);
Rect my_complaints_panel_rect(ClientSize client);
Rect search_popover_rect(ClientSize client, NativeRegistrySearchStatus status,
                         std::size_t result_count);
Rect footer_button_rect(ClientSize client, FooterButton button);
// None while the footer's popover is closed.
std::optional<Rect> footer_popover_rect(ClientSize client, NativeFooterPopover popover);
// The expanded card's popup beside its anchor (the row's form cell), for n recent heroes.
Rect card_popup_rect(ClientSize client, const Rect& anchor, std::size_t recent_hero_count);
Rect compact_status_card_rect(ClientSize client);

// The main panel's header and the session view's current-match card.
struct HeaderRects {
  Rect home_tab;
  Rect match_tab;
  Rect search_button;
  Rect my_complaints_button;
  Rect settings_button;
  Rect table_header;
  Rect current_match_card;
};
HeaderRects header_rects(const Rect& main_panel);

// Row i (0 to 4) of a team in the match view, from x0 = L + 18 to x1 = R - 18.
Rect roster_row_rect(const Rect& main_panel, Team team, std::size_t index);
// A row's column edges: hero | player | 14-day stats | rank | hero pool | complaints.
struct RowColumns {
  double x0, x1, c1, c2, c3, c4, c5;
  explicit RowColumns(const Rect& row)
      : x0(row.left),
        x1(row.right),
        c1(at(0.09)),
        c2(at(0.40)),
        c3(at(0.56)),
        c4(at(0.65)),
        c5(at(0.90)) {}
  double at(double share) const { return x0 + share * (x1 - x0); }
  double edges(int i) const {
    const double all[5] = {c1, c2, c3, c4, c5};
    return all[i];
  }
};
// The band that toggles the row's card (its form column) and its complaint button.
Rect card_toggle_band(const Rect& row);
Rect row_complaint_button(const Rect& row);
// The tiles of up to five hero-pool entries, and the strip around them (none without heroes).
std::vector<Rect> hero_strip_tiles(const Rect& row, std::size_t hero_count);
std::optional<Rect> hero_strip_bounds(const Rect& row, std::size_t hero_count);
// The two placeholder boxes of a hidden profile that has no form and no hero pool, else none.
struct HiddenProfileBoxes {
  Rect form;
  Rect pool;
};
std::optional<HiddenProfileBoxes> hidden_profile_boxes(const Rect& row,
                                                       const OverlayPlayerRow& player);

struct ComplaintControls {
  Rect description;
  Rect evidence_url;
  Rect cancel;
  Rect submit;  // also the close button after success
};
ComplaintControls complaint_controls(const Rect& panel);
// Category option i, two per line.
Rect complaint_option_rect(const Rect& panel, std::size_t index);

struct SearchControls {
  Rect query;
  Rect submit;
};
SearchControls search_controls(const Rect& popover);
Rect search_result_rect(const Rect& popover, std::size_t index);

struct SettingsButtons {
  Rect close;
  Rect copy_id;
  Rect hotkey_change;
  Rect hotkey_reset;
  Rect update;
  Rect console_reread;
  Rect console_path;  // edit, or save while editing
};
SettingsButtons settings_buttons(const Rect& panel);

struct MyComplaintsButtons {
  Rect close;
  Rect retry;
};
MyComplaintsButtons my_complaints_buttons(const Rect& panel);

struct FeedbackControls {
  Rect text;
  Rect send;
};
FeedbackControls feedback_controls(const Rect& popover);

struct DetailsControls {
  Rect back;
  Rect note_box;
  Rect note_save;
  Rect note_delete;
  Rect note_cancel;
  Rect complaint;
};
DetailsControls details_controls(const Rect& panel, std::size_t recent_hero_count);

}  // namespace orlu::native_overlay
