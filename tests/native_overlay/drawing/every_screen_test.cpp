// Every screen the overlay shows, on the common monitors at the common scales, checked from what
// one paint draws (texts measured with the real fonts): everything lies inside the window, no
// two texts overlap and none lies on the toggle, the toggle is never drawn over, every control
// drawn at full strength answers its own target at its middle, every box drawn in a button's look
// answers a live target at its middle, no label is cut without an ellipsis, no number cut at all,
// and every registry status stands whole with its count wherever a player's complaint line is
// drawn (rows, the card popup over them, the details, search results).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "control_labels.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/renderer/panel_rects.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"
#include "screen_capture.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

// Paints a list of prepared screens on each pairing of monitor and scale, records the drawing
// calls and turns every recording into a list of faults. The calls are read in paint order,
// because a later fill decides whether an earlier text or button is still in sight. What remains
// visible is compared with its neighbours and with the hit map's answer for the same request.
// Recorded rectangles are in drawing units, so the window's pixel size is divided by the scale
// before the two are compared. One renderer and one call list serve the whole sweep.
struct Monitor {
  std::uint32_t width, height;
};
constexpr Monitor kMonitors[] = {{1280, 720},  {1280, 800},  {1366, 768},  {1600, 900},
                                 {1920, 1080}, {2560, 1440}, {3440, 1440}, {3840, 2160}};
// With the eight monitors above this makes forty combinations. The tightest is 1280x720 at 2.0,
// where plain division leaves 640 by 360 units.
constexpr double kScales[] = {1.0, 1.25, 1.5, 1.75, 2.0};

// The rows in every_screen() fill these fields by position, so a new field belongs at the end with
// a default. The details and card keys go straight into the paint request, and an empty one means
// that nothing is opened.
struct Screen {
  std::string name;
  NativeOverlayState state;
  std::optional<std::string> details;
  bool session = false;
  // Control labels that must be drawn on this screen (and so checked).
  std::vector<std::string> must_draw;
  // Texts that must stand whole (uncut and in sight) somewhere on this screen.
  std::vector<std::string> whole = {};
  std::optional<std::string> card = std::nullopt;
};

// Takes its list by value, so passing kStatuses leaves the shared list as it was.
std::vector<std::string> with_count(std::vector<std::string> texts) {
  texts.push_back(kCountText);
  return texts;
}

// Each row owns a copy of its state. The test later builds views from the address of that copy, so
// the returned vector must stay alive and unchanged while it paints.
std::vector<Screen> every_screen() {
  const NativeOverlayState full = full_native_state();
  const NativeOverlayState plain = plain_match_state();
  const auto with = [&plain](auto change) {
    NativeOverlayState state = plain;
    change(state);
    return state;
  };
  std::vector<Screen> screens;
  screens.push_back({"match view",
                     plain,
                     std::nullopt,
                     false,
                     {"ПОИСК", "Что нового", "Telegram", "Оставить пожелание", "Обновлений нет"}});
  screens.push_back({"details", plain, "dire-4", false, {"‹  Назад", "ИЗМЕНИТЬ"}});
  screens.push_back({"note editor",
                     with([](auto& s) {
                       s.radiant[1].note = "Играет на керри";
                       s.radiant[1].note_draft = "Играет на керри, просит";
                       s.radiant[1].note_editing = true;
                     }),
                     "radiant-1",
                     false,
                     {"СОХР", "УДАЛ", "ОТМЕНА"}});
  // The error is set by hand, not produced by validation: "Коротко" has 7 characters, which agrees
  // with a message asking for at least 10.
  screens.push_back({"complaint form with its error",
                     with([&](auto& s) {
                       s.complaint = full.complaint;
                       s.complaint.status = NativeComplaintStatus::kError;
                       s.complaint.description = "Коротко";
                       s.complaint.message = "Описание слишком короткое: нужно от 10 символов";
                     }),
                     "radiant-1",
                     false,
                     {"Отмена", "Отправить", "Фид"}});
  screens.push_back({"own complaints",
                     with([&](auto& s) { s.my_complaints = full.my_complaints; }),
                     std::nullopt,
                     false,
                     {"×"}});
  screens.push_back({"search with results",
                     with([&](auto& s) { s.search = full.search; }),
                     std::nullopt,
                     false,
                     {"НАЙТИ", "Буран_2"}});
  screens.push_back({"a search result's details",
                     with([&](auto& s) { s.search = full.search; }),
                     "search:dota:100000007",
                     false,
                     {"‹  Назад"}});
  screens.push_back({"settings with the hotkey error",
                     with([&](auto& s) {
                       s.settings = full.settings;
                       s.settings.hotkey_error = "Сочетание уже занято";
                     }),
                     std::nullopt,
                     false,
                     {"COPY", "СБРОСИТЬ", "ПЕРЕЧИТАТЬ", "×"}});
  screens.push_back({"settings with the console path error",
                     with([&](auto& s) {
                       s.settings = full.settings;
                       s.settings.console_path_editing = true;
                       s.settings.console_path_error = "Файл не найден";
                     }),
                     std::nullopt,
                     false,
                     {"COPY", "ПЕРЕЧИТАТЬ"}});
  screens.push_back({"session view", plain, std::nullopt, true, {"ГЛАВНАЯ"}});
  screens.push_back({"changelog popover",
                     with([&](auto& s) { s.footer = full.footer; }),
                     std::nullopt,
                     false,
                     {"ЧТО НОВОГО"}});
  screens.push_back({"feedback popover",
                     with([&](auto& s) {
                       s.footer = full.footer;
                       s.footer.popover = NativeFooterPopover::kFeedback;
                     }),
                     std::nullopt,
                     false,
                     {"ОТПРАВИТЬ"}});
  const NativeOverlayState statuses = with_every_status(plain);
  screens.push_back({"every registry status on the rows",
                     statuses,
                     std::nullopt,
                     false,
                     {"ПОИСК"},
                     with_count(kStatuses)});
  // The same state as the row above with a card key added, so the statuses must stand whole while
  // the popup is open too.
  screens.push_back({"the card popup over every registry status",
                     statuses,
                     std::nullopt,
                     false,
                     {"Рейтинговые All Pick за 14 дней"},
                     with_count(kStatuses),
                     "radiant-1"});
  for (std::size_t i = 0; i < kStatuses.size(); ++i) {
    // Spreads the statuses over the rows in order, five to a side: i = 3 gives "radiant-3" and i =
    // 7 gives "dire-2". This has to match the order in which with_every_status deals them out.
    const std::string key =
        i < 5 ? "radiant-" + std::to_string(i) : "dire-" + std::to_string(i - 5);
    screens.push_back({"details of the status " + kStatuses[i],
                       statuses,
                       key,
                       false,
                       {"‹  Назад"},
                       {kStatuses[i], kCountText}});
  }
  // Two windows of five results. The remainder wraps past the end of the list: with eight
  // statuses, a start of 5 would expect indices 5, 6, 7, 0 and 1.
  for (const std::size_t first : {std::size_t{0}, std::size_t{5}}) {
    NativeOverlayState search = plain;
    search.search = results_with_statuses(full.search, first);
    std::vector<std::string> shown;
    for (std::size_t j = 0; j < 5; ++j) {
      shown.push_back(kStatuses[(first + j) % kStatuses.size()]);
    }
    screens.push_back({"search results from the status " + kStatuses[first],
                       search,
                       std::nullopt,
                       false,
                       {"НАЙТИ"},
                       with_count(shown)});
    // The key ends in 2 and so goes with the status two places after the first. This index is not
    // wrapped, so with a start of 5 the list needs at least eight statuses.
    screens.push_back({"a search result's details with the status " + kStatuses[first + 2],
                       search,
                       "search:status:2",
                       false,
                       {"‹  Назад"},
                       {kStatuses[first + 2], kCountText}});
  }
  // No control is required here, just the loading text. That text ends in an ellipsis of its own,
  // which the search for shortened texts has to allow for.
  screens.push_back({"the status card over the session view",
                     with([&](auto& s) {
                       s.lifecycle.state = NativeOverlayLifecycleState::kRosterLoading;
                       s.footer = full.footer;
                     }),
                     std::nullopt,
                     false,
                     {},
                     {"Получаем игроков…"}});
  return screens;
}

// Where the ink of a text lies: as wide as it is drawn (cut to its rectangle), one line high.
Rect ink_of(const CapturedCall& text, double width) {
  // A text wider than its rectangle counts as filling it: 120 units in a box of 100 give 100.
  // Alignments other than centre start at the left edge. A centred text of 60 in a box from 10 to
  // 110 starts at 10 + 20 = 30.
  const double drawn = std::min(width, text.rect.width());
  const double left = text.format.align == platform::TextAlign::centre
                          ? text.rect.left + (text.rect.width() - drawn) / 2
                          : text.rect.left;
  const double size = text.format.size;
  // For a size of 14 the ink runs from 2.1 to 16.1 below the top of the rectangle, or to its
  // bottom edge if that comes first.
  return {left, text.rect.top + 0.15 * size, left + drawn,
          std::min(text.rect.bottom, text.rect.top + 1.15 * size)};
}

// The overlap has to exceed the tolerance in both directions, so boxes that share an edge don't
// meet, and neither do boxes that overlap by 0.4 when the tolerance is 0.5.
bool meet(const Rect& a, const Rect& b, double by) {
  const Rect both = intersect(a, b);
  return both.width() > by && both.height() > by;
}

bool has_digit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

// True for an empty string as well. Such texts leave no ink, so measuring or comparing them would
// mean nothing.
bool blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

// Rounded for the messages alone. The checks use the exact values, so two printed boxes may seem
// to touch where they really overlap.
std::string box(const Rect& r) {
  std::ostringstream out;
  out << "(" << std::round(r.left) << ", " << std::round(r.top) << ", " << std::round(r.right)
      << ", " << std::round(r.bottom) << ")";
  return out.str();
}

// Decides which checks a text goes through. A hidden one drops out after the bounds and cut
// checks, a dimmed one still takes part in overlaps, and one at full strength must also answer
// clicks if it is a control.
enum class Strength : std::uint8_t { kFull, kDimmed, kHidden };

// A text is hidden under a later fill that is all but opaque, dimmed under a weaker one. A fill
// over a part of it leaves the rest in sight: `ink` becomes the wider part left beside it.
Strength strength_of(const std::vector<CapturedCall>& calls, std::size_t index, Rect& ink) {
  Strength strength = Strength::kFull;
  for (std::size_t j = index + 1; j < calls.size(); ++j) {
    const CapturedCall& later = calls[j];
    // Compared with the ink as narrowed so far, so a fill over a part that is already covered has
    // no further effect.
    if (later.kind != CapturedCall::Kind::kFill || !meet(later.rect, ink, 0.5)) {
      continue;
    }
    if (later.alpha < 0.95F) {
      const Point middle{(ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2};
      // Fills below 0.3 are too faint to count, and a stronger one dims the text when it covers
      // the middle. The scan goes on either way, because a later opaque fill can still hide the
      // text.
      if (later.alpha >= 0.3F && later.rect.contains(middle)) {
        strength = Strength::kDimmed;
      }
      continue;
    }
    // An opaque fill that doesn't span the height of the ink can't be cut off sideways. It hides
    // the text if it covers the middle and is ignored otherwise.
    if (later.rect.top > ink.top + 0.5 || later.rect.bottom < ink.bottom - 0.5) {
      const Point middle{(ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2};
      if (later.rect.contains(middle)) {
        return Strength::kHidden;
      }
      continue;
    }
    // For ink from 100 to 200, a fill from 150 to 400 leaves 50 on the left, so the ink ends at
    // 150. A fill from 120 to 150 leaves 20 and 50, so the ink starts at 150 and the narrow left
    // piece is given up. A fill from 90 to 210 leaves nothing on either side, and the text is
    // hidden.
    const double left = later.rect.left - ink.left;
    const double right = ink.right - later.rect.right;
    if (std::max(left, right) <= 0.5) {
      return Strength::kHidden;
    }
    if (left >= right) {
      ink.right = later.rect.left;
    } else {
      ink.left = later.rect.right;
    }
  }
  return strength;
}

// The text is a caption on a box drawn inactive (which takes no click) before it.
bool on_inactive_box(const std::vector<CapturedCall>& calls, std::size_t index) {
  const CapturedCall& text = calls[index];
  const Point middle{(text.rect.left + text.rect.right) / 2,
                     (text.rect.top + text.rect.bottom) / 2};
  // Walks back from the text, so the first fill met under its middle is the nearest one below it,
  // and that fill alone decides. The index is tested before it is decremented, which lets the
  // unsigned counter stop after 0 without wrapping.
  for (std::size_t j = index; j-- > 0;) {
    if (calls[j].kind == CapturedCall::Kind::kFill && calls[j].rect.contains(middle)) {
      return calls[j].inactive_look;
    }
  }
  return false;
}

// The faults of one paint, one line each.
std::vector<std::string> faults_of(const Screen& screen, const PaintRequest& request,
                                   const std::vector<CapturedCall>& calls, double scale,
                                   platform::Canvas& fonts) {
  std::vector<std::string> faults;
  const ClientSize window{request.width / scale, request.height / scale};
  // Half a unit of slack on each side keeps rounding in the layout from being reported as an
  // overflow.
  const Rect inside{-0.5, -0.5, window.width + 0.5, window.height + 0.5};
  // True while one of these four is open, when a click beside it may answer PanelDismiss instead
  // of the control drawn there. The view is read without a check, so the request must carry one.
  const bool dismissing = request.view->search.status != NativeRegistrySearchStatus::kClosed ||
                          request.view->settings.status == NativeSettingsStatus::kOpen ||
                          request.view->my_complaints.status != NativeMyComplaintsStatus::kClosed ||
                          request.view->footer.popover != NativeFooterPopover::kClosed;
  const int top_card = calls.empty() ? 0 : calls.back().card;

  // Points into the recorded calls, which must not be changed while this list is in use. The ink
  // is the part left in sight, not the full extent of the text.
  struct Shown {
    const CapturedCall* call;
    Rect ink;
  };
  std::vector<Shown> shown;
  std::set<std::string> checked;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const CapturedCall& call = calls[i];
    if (call.kind != CapturedCall::Kind::kText) {
      if (call.kind == CapturedCall::Kind::kFill &&
          (call.rect.left < inside.left || call.rect.top < inside.top ||
           call.rect.right > inside.right || call.rect.bottom > inside.bottom)) {
        faults.push_back("a fill outside the window at " + box(call.rect));
      }
      // Opacity plays no part here: even a faint fill over the toggle is a fault.
      if (call.kind == CapturedCall::Kind::kFill && meet(call.rect, kToggleSquare, 0.5)) {
        faults.push_back("a fill over the toggle at " + box(call.rect));
      }
      continue;
    }
    if (blank(call.text)) {
      continue;
    }
    // The width comes from the real fonts and the rectangle from the layout, so comparing the two
    // shows whether the text fits the room it was given.
    const double width = fonts.text_width(call.text, call.format);
    const Rect ink = ink_of(call, width);
    const std::string named = "\"" + call.text + "\" at " + box(call.rect);
    if (!inside.contains({ink.left, ink.top}) || !inside.contains({ink.right, ink.bottom})) {
      faults.push_back(named + " outside the window");
    }
    if (width > call.rect.width() + 0.5) {
      // An ellipsis doesn't excuse a text with digits, because a shortened number can be taken for
      // a different one. This runs before the visibility test, so covered texts are measured too.
      if (has_digit(call.text)) {
        faults.push_back(named + " cuts its number (" + std::to_string(width) + " wide)");
      } else if (!call.format.ellipsis) {
        faults.push_back(named + " is cut without an ellipsis");
      }
    }
    // A copy, because strength_of narrows the rectangle it is given.
    Rect seen = ink;
    const Strength strength = strength_of(calls, i, seen);
    if (strength == Strength::kHidden) {
      continue;
    }
    if (meet(seen, kToggleSquare, 0.5)) {
      faults.push_back(named + " lies on the toggle");
    }
    for (const Shown& other : shown) {
      // An outlined text is drawn a few times a DIP apart: one text, not two.
      const bool outline = other.call->text == call.text &&
                           std::abs(other.call->rect.left - call.rect.left) <= 2 &&
                           std::abs(other.call->rect.top - call.rect.top) <= 2;
      if (!outline && meet(seen, other.ink, 1.0)) {
        faults.push_back(named + " overlaps \"" + other.call->text + "\" at " +
                         box(other.call->rect));
      }
    }
    // Added before the label test, so dimmed texts and texts that are not controls still count in
    // later overlap checks and in the search for whole texts.
    shown.push_back({&call, seen});
    const auto label = control_labels().find(call.text);
    // A dimmed or inactive label isn't expected to take a click. It doesn't reach the checked set
    // either, so a must_draw label seen just in that form is reported as not drawn at full
    // strength.
    if (label == control_labels().end() || strength != Strength::kFull ||
        on_inactive_box(calls, i)) {
      continue;
    }
    const Point middle{(call.rect.left + call.rect.right) / 2,
                       (call.rect.top + call.rect.bottom) / 2};
    const std::string target = describe(hit_at(request, window, middle));
    // Two answers are accepted in place of the control's own: the dismissal of an open panel, if
    // the label lies on a card other than the top one, and the closing of an expanded card. On the
    // top card itself, PanelDismiss stays a fault.
    const bool modal = (target == "PanelDismiss" && dismissing && call.card != top_card) ||
                       (target == "CollapseCard" && request.expanded_card_key.has_value());
    if (!label->second.contains(target) && !modal) {
      faults.push_back(named + " drawn at full strength answers " + target);
    }
    checked.insert(call.text);
  }
  for (const std::string& label : screen.must_draw) {
    if (!checked.contains(label)) {
      faults.push_back("\"" + label + "\" is not drawn at full strength");
    }
  }
  for (const std::string& text : screen.whole) {
    // The required text may be part of a longer line, as a status within a complaint line, and
    // then the whole line has to fit its rectangle.
    const bool drawn = std::any_of(shown.begin(), shown.end(), [&](const Shown& s) {
      return s.call->text.find(text) != std::string::npos &&
             fonts.text_width(s.call->text, s.call->format) <= s.call->rect.width() + 0.5;
    });
    if (!drawn) {
      faults.push_back("\"" + text + "\" is not drawn whole");
    }
    // Whole in one place is not enough: no other place may show it shortened.
    static constexpr std::string_view kEllipsis = "…";
    for (const Shown& s : shown) {
      const std::string_view drawn_text = s.call->text;
      // A drawn "Обновл…" loses its ellipsis and is found to begin "Обновлений нет". The equality
      // test spares required texts that end in an ellipsis themselves, such as "Получаем
      // игроков…", and the size test skips a lone ellipsis, whose empty remainder would match
      // everything.
      if (drawn_text != text && drawn_text.ends_with(kEllipsis) &&
          drawn_text.size() > kEllipsis.size() &&
          std::string_view(text).starts_with(
              drawn_text.substr(0, drawn_text.size() - kEllipsis.size()))) {
        faults.push_back("\"" + text + "\" is shortened to \"" + s.call->text + "\" at " +
                         box(s.call->rect));
      }
    }
  }
  // A box in a button's look takes a click: its middle answers a control, not nothing, not the
  // panel's background, and not the dismissal of a panel it lies outside (unless it lies under
  // that panel, or under an expanded card, which a click only closes).
  static const std::set<std::string> kNotLive = {"none",           "SearchPanel",
                                                 "SettingsPanel",  "MyComplaintsPanel",
                                                 "ComplaintPanel", "FooterPopover"};
  // A second pass over the boxes themselves, which also reaches buttons whose caption is not
  // listed in control_labels().
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const CapturedCall& call = calls[i];
    if (call.kind != CapturedCall::Kind::kFill || !call.button_look) {
      continue;
    }
    Rect seen = call.rect;
    if (strength_of(calls, i, seen) != Strength::kFull) {
      continue;
    }
    const Point middle{(call.rect.left + call.rect.right) / 2,
                       (call.rect.top + call.rect.bottom) / 2};
    const std::string target = describe(hit_at(request, window, middle));
    const bool modal = (target == "PanelDismiss" && dismissing && call.card != top_card) ||
                       (target == "CollapseCard" && request.expanded_card_key.has_value());
    // The names in kNotLive are never excused, since modal can hold just for PanelDismiss and
    // CollapseCard. PanelDismiss is tested apart from them because it is acceptable under an open
    // panel.
    if ((kNotLive.contains(target) || target == "PanelDismiss") && !modal) {
      faults.push_back("a button at " + box(call.rect) + " answers " + target);
    }
  }
  return faults;
}

TEST(EveryScreen, FitsTheWindowAndEveryDrawnControlIsItsOwnTarget) {
  // One pixel is enough, as this canvas serves to measure text and its picture is not looked at.
  auto fonts = platform::CairoCanvas::create(1, 1, 1);
  ASSERT_TRUE(fonts);
  const std::vector<Screen> screens = every_screen();
  // The call list and the scale are declared before the renderer because its canvas factory refers
  // to both, so they must outlive it.
  std::vector<CapturedCall> calls;
  double scale = 1;
  OverlayRenderer renderer(
      [&](std::uint32_t w, std::uint32_t h,
          double s) -> Result<std::unique_ptr<platform::PictureCanvas>> {
        return std::unique_ptr<platform::PictureCanvas>(
            std::make_unique<ScreenCapture>(w, h, s, calls, scale, **fonts));
      },
      platform::system_image_decoder(), nullptr);
  std::size_t paints = 0;
  for (const Monitor& monitor : kMonitors) {
    for (const double device_scale : kScales) {
      for (const Screen& screen : screens) {
        const std::string where = screen.name + " at " + std::to_string(monitor.width) + "x" +
                                  std::to_string(monitor.height) + " scale " +
                                  std::to_string(device_scale);
        PaintRequest request;
        request.width = monitor.width;
        request.height = monitor.height;
        request.scale = device_scale;
        request.expanded = true;
        request.view = build_overlay_view(&screen.state);
        request.details_key = screen.details;
        request.expanded_card_key = screen.card;
        request.context.session_match_ids = {8123000001, 8123000000};
        request.context.tracked_match_id = 8123456789;
        request.context.match_ready = true;
        request.context.session_view = screen.session;
        // A failed paint ends the whole sweep, while faults found in a finished paint are reported
        // and the sweep goes on.
        ASSERT_TRUE(renderer.paint(request)) << where;
        ++paints;
        // Uses the scale shared with the captures and not device_scale, so it has to be read after
        // the paint.
        const std::vector<std::string> faults = faults_of(screen, request, calls, scale, **fonts);
        if (!faults.empty()) {
          std::string shown;
          // At most 40 faults are listed to keep the output readable, while the message still
          // gives the full count.
          for (std::size_t i = 0; i < std::min<std::size_t>(faults.size(), 40); ++i) {
            shown += "\n  " + faults[i];
          }
          ADD_FAILURE() << where << ": " << faults.size() << " faults" << shown;
        }
      }
    }
  }
  // Confirms that no combination was skipped: 8 monitors times 5 scales make 40 paints per screen.
  EXPECT_EQ(paints, std::size(kMonitors) * std::size(kScales) * screens.size());
}

}  // namespace
}  // namespace orlu::native_overlay
