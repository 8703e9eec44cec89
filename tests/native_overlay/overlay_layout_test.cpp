/*
 * These tests pin the overlay's layout as numbers: rectangles for given client sizes, the target a
 * click at a given point resolves to, and the input region derived from the same hit list. Most
 * click tests go through Scene, which turns a native state and a few view flags into a layout
 * input, runs one hit test and returns the result as text. Expected coordinates are in DIP, so
 * points taken from pixels are divided by the scale first. The last large tests compare hit
 * testing with the input region over many pixels and random states, so a change to one that the
 * other doesn't follow shows up there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/view_texts.h"
#include "overlay_states.h"

namespace orlu::native_overlay {

// Stays outside the unnamed namespace because gtest finds PrintTo by argument-dependent lookup,
// which doesn't look in there. Moved inside, failed comparisons would no longer print the four
// edges in this form.
void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using namespace testing;

// High enough for the full panel of 798: the remaining 1080 - 798 = 282 is split into 141 above
// and 141 below.
constexpr ClientSize kFullHd{1920, 1080};
// Too low for the full panel: with 20 kept free above and below, only 720 - 40 = 680 is left for
// it.
constexpr ClientSize kHd{1280, 720};

// Equal to within rounding of the fractional columns.
::testing::AssertionResult near(const Rect& a, const Rect& b) {
  // The tolerance is absolute and applies to one edge at a time. It is needed where an edge is a
  // percentage of a width, such as 258 + 0.37 * 1404 = 777.48, which a double can't hold exactly.
  const auto close = [](double x, double y) { return std::abs(x - y) < 1e-9; };
  if (close(a.left, b.left) && close(a.top, b.top) && close(a.right, b.right) &&
      close(a.bottom, b.bottom)) {
    return ::testing::AssertionSuccess();
  }
  std::ostringstream text;
  PrintTo(a, &text);
  text << " is not ";
  PrintTo(b, &text);
  return ::testing::AssertionFailure() << text.str();
}

// Turns a hit into one comparable string, so a table row can check kind and key together:
// "OpenDetails(radiant-0)" with a text, "SearchOpen" without one, "none" for no hit.
std::string describe(const std::optional<OverlayHitTarget>& target) {
  if (!target) {
    return "none";
  }
  std::string text(hit_kind_name(target->kind));
  return target->text.empty() ? text : text + "(" + target->text + ")";
}

// One hit test over a view of `state` in the expanded match view.
struct Scene {
  // Tests change this state between calls to at(), which builds a fresh view every time, so a
  // change takes effect at the next call.
  NativeOverlayState state = plain_match_state();
  ClientSize client = kFullHd;
  bool expanded = true;
  // When false, at() passes a null view and so stands for a client with nothing stored yet; the
  // state above is still there but doesn't reach the layout.
  bool has_view = true;
  // Left unset, these two keys keep whatever default the layout input gives them. A key that
  // matches no player is a separate case, tested with "gone".
  std::optional<std::string> details_key;
  std::optional<std::string> expanded_card_key;
  // Larger than 4294967295, so an id narrowed to 32 bits on the way would change its value.
  std::optional<std::uint64_t> tracked_match_id = 8123456789;
  bool session_view = false;

  // The view is held in a local because the layout input carries only a pointer to it; it has to
  // live until the hit test has finished.
  std::string at(double x, double y) const {
    const std::optional<OverlayView> view = build_overlay_view(&state);
    return describe(layout_overlay(input(has_view ? &*view : nullptr), {x, y}));
  }
  // Takes the view from the caller rather than building it, so that the region tests can keep one
  // view and ask for the whole hit list instead of a single hit.
  OverlayLayoutInput input(const OverlayView* view) const {
    OverlayLayoutInput in;
    in.client = client;
    in.expanded = expanded;
    in.view = view;
    if (details_key) {
      in.details_key = *details_key;
    }
    if (expanded_card_key) {
      in.expanded_card_key = *expanded_card_key;
    }
    in.tracked_match_id = tracked_match_id;
    in.session_view = session_view;
    return in;
  }
};

TEST(OverlayLayout, FullHdGoldens) {
  const Rect main = main_panel_rect(kFullHd);
  // The width of 1440 is centred: (1920 - 1440) / 2 = 240. Many of the points used further down
  // rely on this panel position, so a change here moves their targets too.
  EXPECT_EQ(main, (Rect{240, 141, 1680, 939}));
  EXPECT_EQ(roster_row_rect(main, Team::kRadiant, 0), (Rect{258, 259, 1662, 319}));
  // The last row starts 703 below the panel's top, 141 + 703 = 844. The same offset puts it at 723
  // in the HD panel, past that panel's bottom at 700.
  EXPECT_EQ(roster_row_rect(main, Team::kDire, 4), (Rect{258, 844, 1662, 904}));
  EXPECT_EQ(footer_button_rect(kFullHd, FooterButton::kChangelog), (Rect{257, 912, 345, 935}));
  EXPECT_EQ(footer_button_rect(kFullHd, FooterButton::kChannelLink), (Rect{353, 912, 425, 935}));
  EXPECT_EQ(footer_button_rect(kFullHd, FooterButton::kFeedback), (Rect{433, 912, 575, 935}));
  EXPECT_EQ(footer_button_rect(kFullHd, FooterButton::kUpdate), (Rect{1505, 912, 1663, 935}));
  EXPECT_EQ(header_rects(main).home_tab, (Rect{470, 154, 582, 188}));
  EXPECT_EQ(settings_panel_rect(kFullHd), (Rect{1044, 194, 1664, 694}));
  EXPECT_EQ(complaint_panel_rect(kFullHd), (Rect{1098, 315, 1658, 765}));
  // The popover hangs on its button: it shares the button's left edge at 433 and ends at 903, 9
  // above the button's top at 912.
  EXPECT_EQ(*footer_popover_rect(kFullHd, NativeFooterPopover::kFeedback),
            (Rect{433, 683, 893, 903}));
}

TEST(OverlayLayout, HdPanelIsShorterThanItsContent) {
  const Rect main = main_panel_rect(kHd);
  EXPECT_EQ(main, (Rect{64, 20, 1216, 700}));
  // The footer's rectangles come out inverted and take no click.
  const Rect footer = footer_button_rect(kHd, FooterButton::kChangelog);
  // The button's top follows the panel's top and its bottom follows the panel's bottom: 20 + 771 =
  // 791 and 700 - 4 = 696. In a panel of 680 the top therefore ends up below the bottom, and no
  // point can lie between them.
  EXPECT_EQ(footer.top, 791);
  EXPECT_EQ(footer.bottom, 696);

  Scene scene;
  scene.client = kHd;
  // The x is chosen to miss the roster: the button starts at 64 + 17 = 81 and the rows at 64 + 18
  // = 82, so at 81.5 only the footer could answer.
  EXPECT_EQ(scene.at(81.5, 693), "none") << "footer changelog position";
  // The two points lie one DIP on either side of the panel's bottom at 700, which shows that rows
  // are clipped to the panel for clicks as well.
  EXPECT_EQ(scene.at(300, 699), "OpenDetails(dire-3)") << "dire row 3 is cut at the panel";
  EXPECT_EQ(scene.at(300, 701), "none") << "dire row 4 lies below the panel";
}

// The layout is drawn smaller where the client in DIP lacks its room (1320 x 878), never below
// 0.8 pixels per DIP; it is never drawn larger than the device scale.
TEST(OverlayLayout, FitScale) {
  // Expected is the smallest of the device scale, width / 1320 and height / 878, raised to 0.8 if
  // lower. For 1920 x 1080 at 1.75 these are 1.75, 1.45 and 1.23, so the height decides; for 1200
  // x 900 the width does, with 0.91. 800 x 600 would give 0.61 and is held at 0.8.
  const struct {
    double width, height, device, scale;
  } cases[] = {
      {1920, 1080, 1, 1},
      {2560, 1440, 1.5, 1.5},
      {3840, 2160, 2, 2},
      {1366, 768, 1, 768.0 / 878},
      {1920, 1080, 1.75, 1080.0 / 878},
      {1280, 720, 2, 720.0 / 878},
      {1200, 900, 1, 1200.0 / 1320},
      {800, 600, 1, 0.8},
      {400, 120, 1.5, 0.8},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(layout_scale(c.width, c.height, c.device), c.scale, 1e-9)
        << c.width << "x" << c.height << " at " << c.device;
  }
}

// Wherever the fit holds, the whole main panel lies inside the client and below the toggle.
TEST(OverlayLayout, TheFittedPanelClearsTheToggleAndTheEdges) {
  for (const double width : {1280.0, 1366.0, 1600.0, 1920.0, 2560.0, 3840.0}) {
    for (const double device : {1.0, 1.25, 1.5, 1.75, 2.0}) {
      // At 16:9 the height is the tighter limit. The smallest window here, 1280 x 720, still gets
      // 720 / 878 = 0.82, so the 0.8 floor isn't reached and the fit holds throughout the loop.
      const double height = width * 9 / 16;
      const ClientSize client = layout_client(width, height, device);
      const Rect main = main_panel_rect(client);
      SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(device));
      // Where the height sets the scale, the client height is a quotient that should come to 878
      // but may differ in the last bits. Exact bounds could then fail on rounding alone.
      constexpr double kNear = 1e-9;
      EXPECT_GE(main.top, kToggleSquare.bottom + 8 - kNear);
      EXPECT_GE(main.left, 0);
      EXPECT_LE(main.right, client.width);
      EXPECT_LE(main.bottom, client.height - 20 + kNear);
      // Full height means nothing was cut to make the panel fit. At a client height of 878 it
      // leaves 878 - 798 - 20 = 60 above the panel for the toggle and its gap of 8.
      EXPECT_NEAR(main.height(), 798, kNear);
      EXPECT_LE(footer_button_rect(client, FooterButton::kUpdate).bottom, main.bottom);
    }
  }
}

TEST(OverlayLayout, NarrowWindowKeepsA500WidePanel) {
  EXPECT_EQ(main_panel_rect({520, 600}), (Rect{10, 20, 510, 580}));
  // The width doesn't go below 500 and stays centred, so a client of 400 gives 200 - 250 = -50 and
  // the panel sticks out on both sides. Layout code must cope with negative coordinates.
  EXPECT_EQ(main_panel_rect({400, 300}), (Rect{-50, 0, 450, 300}));
}

TEST(OverlayLayout, ToggleSquareAndCollapsedMode) {
  Scene scene;
  scene.expanded = false;
  EXPECT_EQ(scene.at(220, 30), "ToggleExpanded");
  // The corners at (200, 10) and (242, 52) still count as hits, while 199.9 and 243 miss.
  EXPECT_EQ(scene.at(200, 10), "ToggleExpanded");
  EXPECT_EQ(scene.at(242, 52), "ToggleExpanded");
  EXPECT_EQ(scene.at(199.9, 30), "none");
  EXPECT_EQ(scene.at(243, 30), "none");
  EXPECT_EQ(scene.at(300, 280), "none") << "collapsed takes no other click";
  scene.expanded = true;
  scene.has_view = false;
  EXPECT_EQ(scene.at(220, 30), "ToggleExpanded");
  EXPECT_EQ(scene.at(300, 280), "none") << "no state stored";
}

TEST(OverlayLayout, ToggleAt144Dpi) {
  // At 144 DPI the pixel point (300, 15) is (200, 10) in DIP.
  Scene scene;
  // The client has to be given in DIP like the points, here 1280 x 720, or the panel would be laid
  // out for a larger window than the one clicked in.
  scene.client = {1920 / 1.5, 1080 / 1.5};
  EXPECT_EQ(scene.at(300 / 1.5, 15 / 1.5), "ToggleExpanded");
  // One pixel to the left gives 199.33 DIP, just outside the square's left edge at 200.
  EXPECT_EQ(scene.at(299 / 1.5, 15 / 1.5), "none");
}

TEST(OverlayLayout, MatchViewTargets) {
  Scene scene;
  // Several targets overlap here, and the smaller one has to win: the card toggle and the
  // complaint button both lie inside a roster row that opens the details. A point in the row but
  // beside them, such as (1592, 340), falls back to the row.
  const struct {
    double x, y;
    std::string target;
  } cases[] = {
      {500, 170, "SessionTab"},
      {600, 170, "MatchTab"},
      {1300, 170, "SearchOpen"},
      {1450, 170, "MyComplaintsOpen"},
      {1600, 170, "SettingsOpen"},
      {300, 280, "OpenDetails(radiant-0)"},
      {900, 280, "ToggleCard(radiant-0)"},
      {1592, 300, "OpenDetails(radiant-0)"},  // no complaint button on this row
      {1592, 361, "OpenComplaint(radiant-1)"},
      {1592, 340, "OpenDetails(radiant-1)"},
      {300, 255, "none"},    // between the header band and the first row
      {300, 319.5, "none"},  // the gap between two rows
      {300, 630, "OpenDetails(dire-0)"},
      {300, 850, "OpenDetails(dire-4)"},
      {300, 920, "FooterChangelogToggle"},
      {400, 920, "FooterTelegram"},
      {500, 920, "FooterFeedbackToggle"},
      {1600, 920, "FooterUpdate"},
      {100, 500, "none"},  // outside the panel
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scene.at(c.x, c.y), c.target) << c.x << "," << c.y;
  }
}

TEST(OverlayLayout, SessionViewOffersTheCurrentMatchCard) {
  Scene scene;
  scene.session_view = true;
  // In the match view the same point opens the details of radiant-0, so this result also shows
  // that the roster is gone from the hit list.
  EXPECT_EQ(scene.at(300, 280), "MatchTab") << "current-match card";
  EXPECT_EQ(scene.at(300, 400), "none");
  scene.tracked_match_id.reset();
  EXPECT_EQ(scene.at(300, 280), "none");
  // The tab disappears together with the tracked match, although the header itself is still drawn
  // for clicks; (600, 170) answers "MatchTab" while a match is tracked.
  EXPECT_EQ(scene.at(600, 170), "none") << "no match tab without a tracked match";
  // A state that is not ready shows the session view whatever the flag says.
  scene.session_view = false;
  scene.tracked_match_id = 1;
  scene.state.lifecycle.state = NativeOverlayLifecycleState::kWaitingIdentity;
  EXPECT_EQ(scene.at(300, 280), "MatchTab");
  EXPECT_EQ(scene.at(300, 920), "none") << "no footer before ready";
}

TEST(OverlayLayout, OpenPanelsTakeTheWholeClientArea) {
  Scene scene;
  scene.state.settings.status = NativeSettingsStatus::kOpen;
  // The order matters for the user: header buttons must keep working while a panel is open, and
  // only clicks that miss both header and panel dismiss it.
  EXPECT_EQ(scene.at(1300, 170), "SearchOpen") << "the header comes first";
  EXPECT_EQ(scene.at(300, 280), "PanelDismiss");
  // This point is outside the main panel, so an open panel also captures clicks that would
  // otherwise reach whatever is under the overlay.
  EXPECT_EQ(scene.at(5, 1075), "PanelDismiss");
  EXPECT_EQ(scene.at(1100, 600), "SettingsPanel");
  EXPECT_EQ(scene.at(1640, 220), "SettingsClose");
  EXPECT_EQ(scene.at(1600, 440), "SettingsUpdateCheck");
  EXPECT_EQ(scene.at(1450, 510), "SettingsConsolePathEdit");
  // The same button position now means save instead of edit, so the two rectangles can stay put
  // and only the reported kind changes.
  scene.state.settings.console_path_editing = true;
  scene.state.settings.update_status = "checking";
  EXPECT_EQ(scene.at(1450, 510), "SettingsConsolePathSave");
  EXPECT_EQ(scene.at(1600, 440), "SettingsPanel") << "a disabled update button";

  scene.state.settings.status = NativeSettingsStatus::kClosed;
  scene.state.my_complaints.status = NativeMyComplaintsStatus::kError;
  const Rect mine = my_complaints_panel_rect(kFullHd);
  EXPECT_EQ(scene.at(mine.right - 30, mine.top + 30), "MyComplaintsClose");
  // The retry button exists only in the error state. Once the list is loaded, the same point
  // belongs to the plain panel, which swallows the click without dismissing.
  EXPECT_EQ(scene.at(mine.right - 30, mine.top + 500), "MyComplaintsRetry");
  scene.state.my_complaints.status = NativeMyComplaintsStatus::kLoaded;
  EXPECT_EQ(scene.at(mine.right - 30, mine.top + 500), "MyComplaintsPanel");
  EXPECT_EQ(scene.at(300, 280), "PanelDismiss");
}

TEST(OverlayLayout, EightSearchResultsAreAllTested) {
  Scene scene;
  NativeRegistrySearchState& search = scene.state.search;
  search.status = NativeRegistrySearchStatus::kResults;
  // Taken as a copy, not a reference, because the next line clears the vector it comes from. The
  // plain match state must hold at least one search result even though its search isn't showing
  // results.
  const NativeRegistrySearchResult first = search.results[0];
  search.results.clear();
  for (int i = 0; i < 8; ++i) {
    search.results.push_back(first);
    // Distinct keys let the target's text tell which row was hit; copies with one shared key would
    // hide an off-by-one.
    search.results.back().key = "r" + std::to_string(i);
  }
  const Rect popover = search_popover_rect(kFullHd, search.status, 8);
  // The height counts at most five results: 102 + 46 * 5.
  EXPECT_EQ(popover, (Rect{936, 194, 1396, 526}));
  for (std::size_t j = 0; j < 8; ++j) {
    const Rect result = search_result_rect(popover, j);
    // Rows keep their spacing past the popover's height. Result 7 starts at 194 + 92 + 46 * 7 =
    // 608, below the popover's bottom at 526, and is still expected to take the click instead of
    // dismissing the popover.
    EXPECT_EQ(result.top, popover.top + 92 + 46 * static_cast<double>(j));
    EXPECT_EQ(scene.at(result.left + 5, result.top + 1),
              "SearchResult(r" + std::to_string(j) + ")");
  }
  EXPECT_EQ(scene.at(1000, 260), "SearchField");
  EXPECT_EQ(scene.at(1350, 260), "SearchSubmit");
  EXPECT_EQ(scene.at(940, 200), "SearchPanel");
  EXPECT_EQ(scene.at(300, 280), "PanelDismiss");
}

TEST(OverlayLayout, ComplaintPanelByStatus) {
  Scene scene;
  NativeComplaintState& complaint = scene.state.complaint;
  complaint = full_native_state().complaint;
  const Rect panel = complaint_panel_rect(kFullHd);
  const ComplaintControls controls = complaint_controls(panel);
  const Point cancel{controls.cancel.left + 1, controls.cancel.top + 1};
  const Point submit{controls.submit.left + 1, controls.submit.top + 1};
  // Options are laid out in two columns, so option 0 is on the first line and option 3 is on the
  // right of the second. The offsets 105 and 137 fall inside those two lines.
  const Point option0{complaint_option_rect(panel, 0).left + 1, panel.top + 105};
  const Point option3{complaint_option_rect(panel, 3).left + 1, panel.top + 137};
  const Point description{panel.left + 30, panel.top + 250};
  const Point evidence{panel.left + 30, panel.top + 340};

  using S = NativeComplaintStatus;
  // A control that doesn't apply to the status falls through to the panel, as submit does while
  // submitting. After success the position of the submit button reports a cancel. The final row
  // shows that this panel, unlike settings or search, leaves the view behind it clickable.
  const struct {
    S status;
    Point point;
    std::string target;
  } cases[] = {
      {S::kEditing, cancel, "ComplaintCancel"},
      {S::kEditing, submit, "ComplaintSubmit"},
      {S::kEditing, option0, "ComplaintCategoryOption(griefing)"},
      {S::kEditing, option3, "ComplaintCategoryOption(account_buying)"},
      {S::kEditing, description, "ComplaintField(description)"},
      {S::kError, evidence, "ComplaintField(evidence_url)"},
      {S::kSubmitting, submit, "ComplaintPanel"},
      {S::kSubmitting, cancel, "ComplaintCancel"},
      {S::kSuccess, cancel, "ComplaintPanel"},
      {S::kSuccess, submit, "ComplaintCancel"},
      {S::kSuccess, {300, 280}, "OpenDetails(radiant-0)"},
  };
  for (const auto& c : cases) {
    complaint.status = c.status;
    EXPECT_EQ(scene.at(c.point.x, c.point.y), c.target) << static_cast<int>(c.status);
  }
  // A ninth option would sit at the left of the fifth line.
  EXPECT_EQ(complaint_option_rect(panel, 8),
            (Rect{panel.left + 24, panel.top + 232, panel.left + 24 + (panel.width() - 72) / 2,
                  panel.top + 258}));
}

TEST(OverlayLayout, FooterPopovers) {
  Scene scene;
  scene.state.footer.popover = NativeFooterPopover::kFeedback;
  const Rect popover = *footer_popover_rect(kFullHd, NativeFooterPopover::kFeedback);
  EXPECT_EQ(scene.at(popover.left + 20, popover.top + 60), "FeedbackField");
  EXPECT_EQ(scene.at(popover.right - 20, popover.bottom - 20), "FeedbackSubmit");
  EXPECT_EQ(scene.at(300, 280), "PanelDismiss");
  scene.state.footer.feedback_status = NativeFeedbackStatus::kSubmitting;
  // While feedback is being sent, the field stops being a target but the popover still takes the
  // click, so it isn't dismissed by accident.
  EXPECT_EQ(scene.at(popover.left + 20, popover.top + 60), "FooterPopover");
  // Before ready the footer is skipped: the popover is not hit-tested.
  scene.state.lifecycle.state = NativeOverlayLifecycleState::kRosterLoading;
  scene.session_view = true;
  EXPECT_EQ(scene.at(popover.left + 20, popover.top + 60), "none");
}

TEST(OverlayLayout, ExpandedCardCollapsesOnAnyClick) {
  Scene scene;
  scene.expanded_card_key = "dire-2";
  EXPECT_EQ(scene.at(300, 280), "CollapseCard");
  EXPECT_EQ(scene.at(5, 5), "CollapseCard");
  // The toggle is tested ahead of the expanded card, so the overlay can still be collapsed
  // directly with a card open.
  EXPECT_EQ(scene.at(220, 30), "ToggleExpanded");
  // A key without a matching player counts as no expanded card. Otherwise a player leaving the
  // roster would leave an invisible card that eats every click.
  scene.expanded_card_key = "gone";
  EXPECT_EQ(scene.at(300, 280), "OpenDetails(radiant-0)");
}

TEST(OverlayLayout, DetailsPanel) {
  Scene scene;
  scene.details_key = "radiant-1";
  // Used only to compute the panel and control rectangles. Later state changes don't reach this
  // view, and the rectangles stay usable because editing a note leaves the controls where they
  // are.
  const std::optional<OverlayView> view = build_overlay_view(&scene.state);
  const auto card = player_card_for_key(*view, "radiant-1");
  const Rect panel = details_panel_rect(kFullHd, &*card);
  // Two recent heroes: 583 + 68 + 2 = 653 high, from the main panel's table header down.
  EXPECT_EQ(panel, (Rect{240, 201, 1680, 854}));
  // The count has to match the card's recent heroes, since the controls below that list move with
  // it; the note box ends up at 201 + 461 + 68 = 730.
  const DetailsControls controls = details_controls(panel, 2);
  EXPECT_EQ(controls.note_box.top, panel.top + 461 + 68);

  EXPECT_EQ(scene.at(panel.left + 30, panel.top + 30), "DetailsBack");
  EXPECT_EQ(scene.at(controls.note_box.left + 2, controls.note_box.top + 2), "NoteEdit(radiant-1)");
  EXPECT_EQ(scene.at(controls.complaint.left + 2, controls.complaint.top + 2),
            "OpenComplaint(radiant-1)");
  EXPECT_EQ(scene.at(panel.left + 400, panel.top + 300), "none") << "empty parts pass through";
  EXPECT_EQ(scene.at(100, 100), "none");

  scene.state.radiant[1].note_editing = true;
  const Point del{controls.note_delete.left + 1, controls.note_delete.top + 1};
  EXPECT_EQ(scene.at(controls.note_save.left + 1, controls.note_save.top + 1),
            "NoteSave(radiant-1)");
  // The note field extends under the delete button, so without the button the click lands in the
  // field and editing goes on.
  EXPECT_EQ(scene.at(del.x, del.y), "NoteField(radiant-1)") << "no delete for an empty note";
  scene.state.radiant[1].note = "x";
  EXPECT_EQ(scene.at(del.x, del.y), "NoteDelete(radiant-1)");
  EXPECT_EQ(scene.at(controls.note_cancel.left + 1, controls.note_cancel.top + 1),
            "NoteCancel(radiant-1)");

  // Details opened from the session view are drawn over the match view and take its clicks.
  scene.session_view = true;
  EXPECT_EQ(scene.at(panel.left + 30, panel.top + 30), "DetailsBack") << "session view";
  EXPECT_EQ(scene.at(controls.complaint.left + 2, controls.complaint.top + 2),
            "OpenComplaint(radiant-1)")
      << "session view";
  scene.session_view = false;
  scene.details_key = "gone";
  EXPECT_EQ(scene.at(panel.left + 30, panel.top + 30), "none") << "no card";
}

TEST(OverlayLayout, SearchDetailsReplaceThePopover) {
  Scene scene;
  scene.state.search.status = NativeRegistrySearchStatus::kResults;
  // The key is the prefix "search:" followed by the key of a search result. It resolves only if
  // the state's results contain that key.
  scene.details_key = "search:dota:100000007";
  const std::optional<OverlayView> view = build_overlay_view(&scene.state);
  const auto card = player_card_for_key(*view, *scene.details_key);
  const Rect panel = details_panel_rect(kFullHd, &*card);
  EXPECT_EQ(scene.at(panel.left + 30, panel.top + 30), "DetailsBack");
  const DetailsControls controls = details_controls(panel, 1);
  EXPECT_EQ(scene.at(controls.note_box.left + 2, controls.note_box.top + 2),
            "NoteEdit(search:dota:100000007)");
  // A row's details while the search is open: only the popover.
  scene.details_key = "radiant-1";
  // The point is the one that just answered "DetailsBack", so this result means the roster
  // player's details are left out of the hit list while the search is open.
  EXPECT_EQ(scene.at(panel.left + 30, panel.top + 30), "PanelDismiss");
}

TEST(OverlayLayout, CardPopupAndHeroStrip) {
  const Rect row = roster_row_rect(main_panel_rect(kFullHd), Team::kRadiant, 0);
  const Rect anchor = card_toggle_band(row);
  // The form cell, from 37 % to 53 % of the row (the complaints column takes the last 13 %).
  EXPECT_TRUE(near(anchor, {777.48, 259, 1002.12, 319}));
  // The popup is 460 wide, centred on the anchor and 6 below it: the centre is (777.48 + 1002.12)
  // / 2 = 889.8, minus 230 gives 659.8, and 319 + 6 = 325.
  EXPECT_TRUE(near(card_popup_rect(kFullHd, anchor, 2), {659.8, 325, 1119.8, 489}));
  EXPECT_EQ(card_popup_rect(kFullHd, anchor, 0).height(), 132);
  // Near the bottom, with more room above, the popup opens upwards.
  const Rect low{800, 950, 1000, 1010};
  // Below the anchor the popup would end at 1010 + 6 + 200 = 1216, past the client's 1080. Above,
  // it ends at 950 - 6 = 944 and starts at 744.
  EXPECT_EQ(card_popup_rect(kFullHd, low, 3), (Rect{670, 744, 1130, 944}));

  // Seven heroes are passed but the strip shows at most five tiles. The bounds must follow the
  // tiles shown, with 5 added on either side, and be empty when there are none.
  const std::vector<Rect> tiles = hero_strip_tiles(row, 7);
  ASSERT_EQ(tiles.size(), 5u);
  EXPECT_EQ(tiles[1].left - tiles[0].left, 64);
  const auto bounds = hero_strip_bounds(row, 7);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->left, tiles[0].left - 5);
  EXPECT_EQ(bounds->right, tiles[4].right + 5);
  EXPECT_FALSE(hero_strip_bounds(row, 0));
}

// Every pixel of the client area: the input region holds exactly the pixels whose point hits
// an entry of the same hit list, at 96 and at 144 DPI.
TEST(OverlayLayout, InputRegionAgreesWithHitTestAtEveryPixel) {
  struct Case {
    std::string name;
    Scene scene;
  };
  std::vector<Case> cases;
  cases.push_back({"match view", Scene{}});
  Scene collapsed;
  collapsed.expanded = false;
  cases.push_back({"collapsed", collapsed});
  Scene details;
  details.details_key = "radiant-1";
  details.state.complaint = full_native_state().complaint;
  cases.push_back({"details and complaint", details});
  Scene settings;
  settings.state.settings.status = NativeSettingsStatus::kOpen;
  cases.push_back({"settings", settings});
  Scene search;
  search.state.search = full_native_state().search;
  cases.push_back({"search", search});

  // At 1.5 the client is 853.33 x 480 DIP and rectangle edges fall between pixels, where rounding
  // in the region could drift from the hit test.
  for (const double scale : {1.0, 1.5}) {
    for (Case& c : cases) {
      const std::int32_t width = 1280;
      const std::int32_t height = 720;
      c.scene.client = {width / scale, height / scale};
      const std::optional<OverlayView> view = build_overlay_view(&c.scene.state);
      const HitList hits = overlay_hit_list(c.scene.input(&*view));
      const std::vector<PixelRect> region = input_region_pixels(hits, width, height, scale);
      const std::vector<Rect> dip_region = input_region(hits, c.scene.client);
      int mismatches = 0;
      for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
          // A pixel is represented by its top left corner, not its centre. The region must round
          // edges by the same rule or it gains or loses a line of pixels.
          const Point point{x / scale, y / scale};
          const bool hit = hit_test(hits, point).has_value();
          bool in_region = false;
          for (const PixelRect& r : region) {
            in_region =
                in_region || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
          }
          bool in_dip_region = false;
          for (const Rect& r : dip_region) {
            in_dip_region = in_dip_region || r.contains(point);
          }
          // The counter goes up only on a mismatch, and only the first three are reported, since
          // one wrong edge could otherwise print hundreds of lines. If the message shows hit and
          // region equal, the DIP region is the one that differs.
          if ((hit != in_region || hit != in_dip_region) && ++mismatches <= 3) {
            ADD_FAILURE() << c.name << " scale " << scale << " pixel " << x << "," << y
                          << " hit=" << hit << " region=" << in_region;
          }
        }
      }
      EXPECT_EQ(mismatches, 0) << c.name << " scale " << scale;
    }
  }
}

// Seeded random states, sizes and scales: at sampled pixels and around every rectangle's edges
// the input region and the hit test agree.
TEST(OverlayLayout, InputRegionAgreesForRandomStates) {
  // The fixed seed makes a failure repeatable with the same standard library; the distribution's
  // results may differ between libraries. Adding or moving a pick() call changes all states drawn
  // after it.
  std::mt19937 random(20261216);
  // Returns 0 to count - 1, so count must be at least 1. Where the result is cast to an enum, the
  // count has to match its enumerators, or new ones are never drawn.
  const auto pick = [&random](int count) {
    return static_cast<int>(std::uniform_int_distribution<int>(0, count - 1)(random));
  };
  const std::vector<std::optional<std::string>> details = {
      std::nullopt, "radiant-1", "dire-4", "search:dota:100000007", "search:", "gone"};
  const std::vector<std::optional<std::string>> cards = {std::nullopt, "radiant-0", "gone"};
  const std::vector<std::string> updates = {"idle", "checking", "error", "installing"};
  const double scales[] = {1.0, 1.25, 1.5, 2.0};
  const NativeOverlayState full = full_native_state();

  for (int round = 0; round < 300; ++round) {
    Scene scene;
    NativeOverlayState& state = scene.state;
    scene.expanded = pick(10) != 0;
    scene.has_view = pick(10) != 0;
    state.complaint = full.complaint;
    state.complaint.status = static_cast<NativeComplaintStatus>(pick(5));
    state.search.status = static_cast<NativeRegistrySearchStatus>(pick(6));
    state.search.results.assign(static_cast<std::size_t>(pick(9)), full.search.results[0]);
    for (std::size_t i = 0; i < state.search.results.size(); ++i) {
      // The first result gets the key that the details entry "search:dota:100000007" refers to, so
      // that entry resolves when there is at least one result and is stale when there are none.
      state.search.results[i].key = i == 0 ? "dota:100000007" : "r" + std::to_string(i);
    }
    state.settings.status = static_cast<NativeSettingsStatus>(pick(2));
    state.settings.update_status = updates[static_cast<std::size_t>(pick(4))];
    state.my_complaints.status = static_cast<NativeMyComplaintsStatus>(pick(5));
    state.footer.popover = static_cast<NativeFooterPopover>(pick(3));
    state.footer.feedback_status = static_cast<NativeFeedbackStatus>(pick(8));
    state.lifecycle.state = pick(3) == 0 ? NativeOverlayLifecycleState::kRosterLoading
                                         : NativeOverlayLifecycleState::kReady;
    state.radiant[1].note_editing = pick(2) == 0;
    scene.session_view = pick(3) == 0;
    if (pick(4) == 0) {
      scene.tracked_match_id.reset();
    }
    scene.details_key = details[static_cast<std::size_t>(pick(6))];
    scene.expanded_card_key = cards[static_cast<std::size_t>(pick(3))];
    const double scale = scales[pick(4)];
    // Sizes go down to 400 x 300 pixels, which at scale 2 is only 200 x 150 DIP, so panels wider
    // than the client are covered too.
    const std::int32_t width = 400 + pick(2600);
    const std::int32_t height = 300 + pick(1400);
    scene.client = {width / scale, height / scale};

    const std::optional<OverlayView> view = build_overlay_view(&state);
    const HitList hits = overlay_hit_list(scene.input(scene.has_view ? &*view : nullptr));
    const std::vector<PixelRect> region = input_region_pixels(hits, width, height, scale);
    // ASSERT_EQ leaves only this lambda on failure, so the round continues. Points outside the
    // client are dropped first because edge probes can fall there and the region covers client
    // pixels only.
    const auto check = [&](std::int32_t x, std::int32_t y) {
      if (x < 0 || y < 0 || x >= width || y >= height) {
        return;
      }
      const bool hit = hit_test(hits, {x / scale, y / scale}).has_value();
      bool in_region = false;
      for (const PixelRect& r : region) {
        in_region = in_region || (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height);
      }
      ASSERT_EQ(hit, in_region) << "round " << round << " pixel " << x << "," << y;
    };
    for (int i = 0; i < 500; ++i) {
      check(pick(width), pick(height));
    }
    for (const HitEntry& entry : hits) {
      const Rect& r = entry.rect;
      // An entry without finite sides has no edge to probe, and converting an infinite value to an
      // integer would be undefined.
      if (!std::isfinite(r.left) || !std::isfinite(r.right)) {
        continue;
      }
      const auto px = [scale](double dip) {
        return static_cast<std::int32_t>(std::floor(dip * scale));
      };
      const std::int32_t mid_x = px((r.left + r.right) / 2);
      const std::int32_t mid_y = px((r.top + r.bottom) / 2);
      // The first pixel inside an edge is its scaled position rounded up, which is the floor or
      // one more. An edge at 777.48 and scale 1.25 gives 971.85: pixel 971 is outside and 972
      // inside. Offsets -1 to 2 cover both with one to spare, while the other coordinate stays in
      // the middle of the rectangle.
      for (std::int32_t d = -1; d <= 2; ++d) {
        check(px(r.left) + d, mid_y);
        check(px(r.right) + d, mid_y);
        check(mid_x, px(r.top) + d);
        check(mid_x, px(r.bottom) + d);
      }
    }
  }
}

TEST(OverlayLayout, DpiScale) {
  EXPECT_EQ(dpi_scale(96), 1.0);
  EXPECT_EQ(dpi_scale(144), 1.5);
  // 72 / 96 would be 0.75, but the result is held at 1. The same lower limit gives a usable scale
  // for a DPI of 0, which matters because pixel coordinates are divided by it.
  EXPECT_EQ(dpi_scale(72), 1.0) << "never scaled up below 96 DPI";
  EXPECT_EQ(dpi_scale(0), 1.0);
}

}  // namespace
}  // namespace orlu::native_overlay
