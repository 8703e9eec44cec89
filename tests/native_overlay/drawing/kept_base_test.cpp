// The kept base of the overlay's picture: a paint that begins from it gives the very pixels that
// drawing every call in order gives, through changes of state, scale and size; the base is drawn
// again exactly when what it holds changed, and it stays the size of what it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "cairo_canvases.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/renderer/paint_damage.h"
#include "native_overlay/renderer/paint_recording.h"
#include "native_overlay/renderer/panel_rects.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"
#include "testing/recording_canvas.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

// The real canvas, keeping no base: the renderer then draws every call in order.
class InOrder final : public platform::PictureCanvas {
 public:
  // Takes sole ownership of the real canvas. Each override hands its call on unchanged, so both
  // ways of painting use the same drawing code. A new canvas call that affects pixels has to be
  // forwarded here too, or the reference picture would lack it.
  explicit InOrder(std::unique_ptr<platform::CairoCanvas> real) : real_(std::move(real)) {}
  std::uint32_t width() const override { return real_->width(); }
  std::uint32_t height() const override { return real_->height(); }
  void set_scale(double scale) override { real_->set_scale(scale); }
  Result<std::span<std::uint8_t>> finish() override { return real_->finish(); }
  void clear() override { real_->clear(); }
  void fill_rect(const Rect& r, const platform::Colour& c) override { real_->fill_rect(r, c); }
  void fill_rounded_rect(const Rect& r, double radius, const platform::Colour& c) override {
    real_->fill_rounded_rect(r, radius, c);
  }
  void stroke_rounded_rect(const Rect& r, double radius, double width,
                           const platform::Colour& c) override {
    real_->stroke_rounded_rect(r, radius, width, c);
  }
  void fill_ellipse(double x, double y, double rx, double ry, const platform::Colour& c) override {
    real_->fill_ellipse(x, y, rx, ry, c);
  }
  void fill_gradient(const Rect& r, const platform::Colour& a, const platform::Colour& b,
                     bool vertical) override {
    real_->fill_gradient(r, a, b, vertical);
  }
  double text_width(std::string_view s, const platform::TextFormat& f) override {
    return real_->text_width(s, f);
  }
  void draw_text(std::string_view s, const platform::TextFormat& f, const Rect& r,
                 const platform::Colour& c) override {
    real_->draw_text(s, f, r, c);
  }
  void draw_image(const platform::CanvasImage& image, const Rect& r, double opacity) override {
    real_->draw_image(image, r, opacity);
  }
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override {
    return real_->make_image(image);
  }
  // The image is moved on, so the wrapper keeps no share of it.
  std::shared_ptr<platform::CanvasImage> make_shared_image(
      std::shared_ptr<const platform::BgraImage> image) override {
    return real_->make_shared_image(std::move(image));
  }

 private:
  std::unique_ptr<platform::CairoCanvas> real_;
};

// The reference picture: a new renderer for each call, so no earlier paint can influence it. The
// pixels are copied because the renderer and its canvas are gone on return. A failed paint is
// reported and gives an empty vector, which equals no real picture.
std::vector<std::uint8_t> painted_in_order(const PaintRequest& request) {
  OverlayRenderer renderer(
      cairo_canvases([](std::unique_ptr<platform::CairoCanvas> real) {
        return std::unique_ptr<platform::PictureCanvas>(std::make_unique<InOrder>(std::move(real)));
      }),
      platform::system_image_decoder(), nullptr);
  auto pixels = renderer.paint(request);
  EXPECT_TRUE(pixels);
  return pixels ? std::vector<std::uint8_t>(pixels->begin(), pixels->end())
                : std::vector<std::uint8_t>{};
}

// The size is in device pixels and the scale is device pixels per DIP: 1920 at scale 1.5 leaves
// 1280 DIP. The view is built from the state as it is now, so changes to the state belong before
// this call.
PaintRequest request_for(const NativeOverlayState& state, std::uint32_t width = 1920,
                         std::uint32_t height = 1080, double scale = 1) {
  PaintRequest request;
  request.width = width;
  request.height = height;
  request.scale = scale;
  request.expanded = true;
  request.view = build_overlay_view(&state);
  return request;
}

// How many pixels differ between two pictures outside the boxes.
std::size_t pixels_changed_outside(const std::vector<std::uint8_t>& before,
                                   const std::vector<std::uint8_t>& after, std::uint32_t width,
                                   const std::vector<PixelRect>& boxes) {
  std::size_t changed = 0;
  // Whole pixels of four bytes are compared, up to the end of the shorter picture; a difference in
  // length is not counted.
  for (std::size_t at = 0; at + 4 <= std::min(before.size(), after.size()); at += 4) {
    if (std::memcmp(&before[at], &after[at], 4) == 0) {
      continue;
    }
    // The byte offset gives the position: at width 1920, offset 7684 is pixel 1921, so x is 1 and
    // y is 1.
    const auto x = static_cast<std::int32_t>(at / 4 % width);
    const auto y = static_cast<std::int32_t>(at / 4 / width);
    // Boxes are half open: one with x 39 and width 12 holds columns 39 to 50. With no boxes each
    // changed pixel counts.
    changed +=
        std::none_of(boxes.begin(), boxes.end(),
                     [&](const PixelRect& b) {
                       return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
                     })
            ? 1U
            : 0U;
  }
  return changed;
}

// Bytes of the device pixels that cover a rectangle, with a pixel of room on every side.
std::size_t device_bytes(const Rect& rect, double scale) {
  // The room is for edges that fall inside a pixel. A rectangle of 100 x 20 DIP at 1.5 is 150 x 30
  // pixels, so 152 x 32 with the room, and 19456 bytes at four per pixel.
  return static_cast<std::size_t>((std::ceil(rect.width() * scale) + 2) *
                                  (std::ceil(rect.height() * scale) + 2) * 4);
}

// One renderer lives through all the steps, so each paint meets the base left by the step before,
// while the picture it is compared with comes from a renderer of its own.
TEST(KeptBase, PaintsFromTheBaseMatchEveryCallDrawnInOrder) {
  const NativeOverlayState match = plain_match_state();
  NativeOverlayState noted = match;
  noted.radiant.at(0).note = "новая заметка";
  NativeOverlayState settings = noted;
  settings.settings.status = NativeSettingsStatus::kOpen;
  NativeOverlayState mine = noted;
  mine.my_complaints = full_native_state().my_complaints;
  NativeOverlayState fewer = noted;
  // A roster of another length changes the rows themselves, which the base holds; the note above
  // changes only what is drawn over them.
  fewer.dire.resize(4);
  PaintRequest collapsed = request_for(fewer);
  collapsed.expanded = false;
  PaintRequest session = request_for(fewer);
  session.context.session_view = true;
  NativeOverlayState search = noted;
  search.search = full_native_state().search;
  // Details over the search at another size and scale. The step before it in the table already
  // paints at that size, so this one can still expect its base to be kept.
  PaintRequest search_details = request_for(search, 2560, 1440, 1.5);
  search_details.details_key = "search:" + search.search.results.at(0).key;

  const struct {
    // Whether the base is drawn is told relative to the step before, so moving or removing a step
    // can change what the next one has to expect.
    const char* name;
    PaintRequest request;
    bool base_drawn;
  } steps[] = {
      {"the first match", request_for(match), true},
      {"a note changes", request_for(noted), false},
      {"settings open over the match", request_for(settings), false},
      {"own complaints open over it", request_for(mine), false},
      {"a dire player leaves", request_for(fewer), true},
      {"collapsed", collapsed, true},
      {"expanded again", request_for(fewer), true},
      {"168 DPI at the same size", request_for(fewer, 1920, 1080, 1.75), true},
      {"back at 96 DPI", request_for(fewer), true},
      {"2560 x 1440 at 144 DPI", request_for(fewer, 2560, 1440, 1.5), true},
      {"the same again with a row changed", request_for(noted, 2560, 1440, 1.5), true},
      {"a search result's details over it", search_details, false},
      {"the session view", session, true},
  };
  // Borrowed from the renderer, which owns the canvas. The factory sets it again for each canvas
  // it is asked for, so it follows the renderer to a new one. It is declared first because the
  // factory writes to it by reference.
  platform::CairoCanvas* canvas = nullptr;
  OverlayRenderer renderer(cairo_canvases([&](std::unique_ptr<platform::CairoCanvas> real) {
                             canvas = real.get();
                             return std::unique_ptr<platform::PictureCanvas>(std::move(real));
                           }),
                           platform::system_image_decoder(), nullptr);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // The counter runs on over the renderer's life, so it is read before the paint and the
    // difference taken after.
    const std::uint64_t bases = renderer.drawn_bases();
    auto pixels = renderer.paint(step.request);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(renderer.drawn_bases() - bases, step.base_drawn ? 1u : 0u);
    // Compared into a bool first: a failing comparison of the vectors themselves would have the
    // test print millions of bytes, 8294400 for one picture of 1920 x 1080.
    const bool same =
        std::vector<std::uint8_t>(pixels->begin(), pixels->end()) == painted_in_order(step.request);
    EXPECT_TRUE(same) << "the picture differs from the one drawn in order";
    // The base holds the toggle square and, expanded over a match, the panel down to the
    // client's bottom (a short client cuts the panel's rows): apart, or as one where they meet.
    const ClientSize client{step.request.width / step.request.scale,
                            step.request.height / step.request.scale};
    const Rect square = kToggleSquare;
    const Rect panel = main_panel_rect(client);
    // Keeps the panel's sides and top but runs to the client's bottom edge, in DIP: 1080 pixels at
    // 1.75 are about 617 DIP.
    const Rect below{panel.left, panel.top, panel.right, client.height};
    // A negative width or height means the two lie apart. Zero means that they touch at an edge,
    // which counts as meeting below.
    const Rect both = intersect(square, below);
    const Rect joined{std::min(square.left, below.left), std::min(square.top, below.top),
                      std::max(square.right, below.right), std::max(square.bottom, below.bottom)};
    const double scale = step.request.scale;
    // The square counts in every state. The panel is added for an expanded match alone: as one
    // joined box where the two meet, whose bytes include the corners neither covers, or as two
    // separate sums where they do not.
    std::size_t held = device_bytes(square, scale);
    if (step.request.expanded && !step.request.context.session_view) {
      held = both.width() >= 0 && both.height() >= 0 ? device_bytes(joined, scale)
                                                     : held + device_bytes(below, scale);
    }
    // An upper bound, not an equality: a base smaller than these boxes passes, and one as large as
    // the whole picture fails where the boxes are smaller.
    EXPECT_LE(canvas->base_bytes(), held);
  }
}

// Unlike painted_in_order, this uses the plain canvas factory, so the picture comes from a first
// paint with a kept base. Comparing with both tells a fault of painting over the last picture from
// one of the base itself.
std::vector<std::uint8_t> painted_cold(const PaintRequest& request) {
  OverlayRenderer renderer(cairo_canvases(), platform::system_image_decoder(), nullptr);
  auto pixels = renderer.paint(request);
  EXPECT_TRUE(pixels);
  return pixels ? std::vector<std::uint8_t>(pixels->begin(), pixels->end())
                : std::vector<std::uint8_t>{};
}

// Over the same base a paint draws only where its calls changed and keeps the rest of the last
// picture: whatever went, moved or shrank between two paints leaves nothing behind, so each
// picture equals a new renderer's first paint of its state, pixel for pixel.
TEST(KeptBase, APaintOverTheLastPictureLeavesNothingOfItBehind) {
  // Each state is built from the one before it, so that most steps change a single thing and a
  // pixel left behind can be traced to it.
  const NativeOverlayState match = plain_match_state();
  NativeOverlayState no_note = match;
  no_note.radiant.at(0).note.clear();
  NativeOverlayState no_friend = no_note;
  // Without a badge in the fixture the next step would change nothing and pass without testing
  // anything.
  ASSERT_TRUE(no_friend.radiant.at(2).friend_badge.has_value());
  no_friend.radiant.at(2).friend_badge.reset();
  NativeOverlayState swapped = no_friend;
  // The same two texts are drawn, but in each other's places: a comparison that looked at the
  // texts without their places would see no change.
  std::swap(swapped.radiant.at(0).nickname, swapped.radiant.at(1).nickname);
  NativeOverlayState shorter = swapped;
  shorter.dire.at(0).note = "x";
  NativeOverlayState update = shorter;
  update.settings.update_status = "available";
  NativeOverlayState no_update = update;
  no_update.settings.update_status = "up_to_date";
  NativeOverlayState settings = no_update;
  settings.settings.status = NativeSettingsStatus::kOpen;
  PaintRequest popup = request_for(no_update);
  // The popups are set on the request and not in the state; both are built on the state without
  // the update dot, so closing one returns to that very picture.
  popup.expanded_card_key = std::string(no_update.radiant.at(1).row_key);
  PaintRequest other_popup = request_for(no_update);
  other_popup.expanded_card_key = std::string(no_update.dire.at(3).row_key);

  // At 1.5 many DIP edges fall inside a device pixel, which is where a box rounded the wrong way
  // would leave a stripe of the old picture.
  for (const double scale : {1.0, 1.5}) {
    // Takes the request by value, so the table's requests stay as they are and get their size and
    // scale just before the paint.
    const auto size = [&](PaintRequest request) {
      request.width = scale == 1 ? 1920 : 2560;
      request.height = scale == 1 ? 1080 : 1440;
      request.scale = scale;
      return request;
    };
    const struct {
      const char* name;
      PaintRequest request;
    } steps[] = {
        {"a note goes", request_for(no_note)},
        {"a friend badge goes", request_for(no_friend)},
        {"two names change places", request_for(swapped)},
        {"a note shrinks to one letter", request_for(shorter)},
        {"the update dot comes and its label moves", request_for(update)},
        {"the dot goes and the label moves back", request_for(no_update)},
        {"a card popup opens over the rows", popup},
        {"another row's popup replaces it", other_popup},
        {"the popup closes", request_for(no_update)},
        {"settings open over the match", request_for(settings)},
        {"settings close", request_for(no_update)},
        {"the first state again", request_for(match)},
    };
    // A new renderer for each scale, so the first paint below has no last picture to draw over.
    OverlayRenderer renderer(cairo_canvases(), platform::system_image_decoder(), nullptr);
    auto first = renderer.paint(size(request_for(match)));
    ASSERT_TRUE(first);
    // Read after the first paint, which has to draw a base. The check after the loop then demands
    // that no step, nor any repeated paint, drew another.
    const std::uint64_t bases = renderer.drawn_bases();
    const std::uint32_t width = scale == 1 ? 1920 : 2560;
    EXPECT_EQ(renderer.changed_area(),
              (std::vector<PixelRect>{{0, 0, static_cast<std::int32_t>(width),
                                       static_cast<std::int32_t>(first->size() / 4 / width)}}))
        << "a first paint changes the whole picture";
    // A copy, because the result is a view of the picture and the next paint draws into that
    // picture.
    std::vector<std::uint8_t> last(first->begin(), first->end());
    for (const auto& step : steps) {
      SCOPED_TRACE(std::string(step.name) + " at " + std::to_string(scale));
      const PaintRequest request = size(step.request);
      auto pixels = renderer.paint(request);
      ASSERT_TRUE(pixels);
      const std::vector<std::uint8_t> warm(pixels->begin(), pixels->end());
      EXPECT_TRUE(warm == painted_cold(request)) << "differs from a first paint of the state";
      EXPECT_TRUE(warm == painted_in_order(request)) << "differs from every call drawn in order";
      // Checks one direction: each changed pixel must lie in the reported area. An area larger
      // than needed passes here; the exact areas are checked by the next test.
      EXPECT_EQ(pixels_changed_outside(last, warm, width, renderer.changed_area()), 0U)
          << "the changed area leaves out pixels the paint changed";
      last = warm;
      // Has to come after the check of the changed area, since this paint replaces that area with
      // an empty one.
      ASSERT_TRUE(renderer.paint(request));
      EXPECT_TRUE(renderer.changed_area().empty()) << "the same paint again changes nothing";
    }
    EXPECT_EQ(renderer.drawn_bases(), bases) << "a step drew its base again, not over the last";
  }
}

// What a paint draws again over the last picture: nothing when the calls are the same; where
// calls went, came or changed (a pixel of room around each), matched in their order; and every
// call that meets that area, whole, its box joining the area.
TEST(KeptBase, APaintDrawsAgainOnlyWhereItsCallsChanged) {
  const platform::Colour red{1, 0, 0, 1};
  const platform::Colour blue{0, 0, 1, 1};
  using Draw = std::function<void(platform::Canvas&)>;
  // The squares stand 20 apart, so the pixel of room around one, 39 to 51 for the middle one, does
  // not reach its neighbours.
  const Draw three = [&](platform::Canvas& c) {
    c.fill_rect({10, 10, 20, 20}, red);
    c.fill_rect({40, 10, 50, 20}, red);
    c.fill_rect({70, 10, 80, 20}, red);
  };
  // Ten calls, each over the one after it; the last one's colour given.
  const auto chain = [&](const platform::Colour& last) -> Draw {
    // The last colour is copied because the returned function outlives this call's parameter; red
    // is taken by reference and lives as long as the test.
    return [&, last](platform::Canvas& c) {
      for (int i = 0; i < 10; ++i) {
        // Each call starts 8 further left and is 12 wide, so neighbours share 4: the tenth covers
        // 13 to 25 and the ninth 21 to 33. A change to the tenth thus draws in the ninth, that one
        // the eighth, and so on through the chain.
        const double left = 85 - 8.0 * i;
        c.fill_rect({left, 40, left + 12, 50}, i == 9 ? last : red);
      }
    };
  };
  const struct {
    const char* name;
    Draw before;
    Draw after;
    // The expected boxes as x, y, width and height in pixels, in the order in which they join the
    // area, and then the indexes, among the calls of the new paint, of those to draw again.
    std::vector<PixelRect> area;
    std::vector<std::size_t> calls;
  } cases[] = {
      {"the same calls", three, three, {}, {}},
      {"the middle one changes colour",
       three,
       [&](platform::Canvas& c) {
         c.fill_rect({10, 10, 20, 20}, red);
         c.fill_rect({40, 10, 50, 20}, blue);
         c.fill_rect({70, 10, 80, 20}, red);
       },
       {{39, 9, 12, 12}},
       {1}},
      {"one comes between them",
       three,
       [&](platform::Canvas& c) {
         // The new call takes index 1 and pushes two others back. Those must still be matched with
         // their old selves, or they would be drawn again as well.
         c.fill_rect({10, 10, 20, 20}, red);
         c.fill_rect({40, 40, 50, 50}, blue);
         c.fill_rect({40, 10, 50, 20}, red);
         c.fill_rect({70, 10, 80, 20}, red);
       },
       {{39, 39, 12, 12}},
       {1}},
      {"the first goes",
       three,
       [&](platform::Canvas& c) {
         // The place of a call that went is still an area to restore, but no remaining call meets
         // it, so the list of calls is empty.
         c.fill_rect({40, 10, 50, 20}, red);
         c.fill_rect({70, 10, 80, 20}, red);
       },
       {{9, 9, 12, 12}},
       {}},
      {"a text over the changed call is drawn again whole",
       [&](platform::Canvas& c) {
         // The changed square with its room covers 9 to 21 both ways. The text's box, 15 to 60 by
         // 12 to 18, grows to 14 to 61 by 11 to 19 and meets it, so the unchanged text joins with
         // its whole box.
         c.fill_rect({10, 10, 20, 20}, red);
         c.draw_text("ab", {}, {15, 12, 60, 18}, blue);
       },
       [&](platform::Canvas& c) {
         c.fill_rect({10, 10, 20, 20}, blue);
         c.draw_text("ab", {}, {15, 12, 60, 18}, blue);
       },
       {{9, 9, 12, 12}, {14, 11, 47, 8}},
       {0, 1}},
      {"a long chain of calls over the changed one: the whole picture",
       chain(red),
       chain(blue),
       {{0, 0, 100, 100}},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a call past the picture is cut to it",
       three,
       [&](platform::Canvas& c) {
         // The added call begins at 90, at 89 with its room, and the picture ends at 100, which
         // leaves 11 pixels each way.
         three(c);
         c.fill_rect({90, 90, 300, 300}, red);
       },
       {{89, 89, 11, 11}},
       {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orlu::testing::RecordingCanvas measure;
    PaintRecording before(measure, 1);
    c.before(before.top());
    PaintRecording after(measure, 1);
    c.after(after.top());
    // Only the plan is tested here: the calls and boxes of the old paint, then those of the new
    // one, for a picture of 100 x 100. Nothing is drawn.
    const Repaint repaint = repaint_of(before.top_calls(), before.top_boxes(), after.top_calls(),
                                       after.top_boxes(), 100, 100);
    EXPECT_EQ(repaint.area, c.area);
    EXPECT_EQ(repaint.calls, c.calls);
  }
}

// A base call moves to the top when it shares a device pixel with an earlier top call, and
// only then: at 1.5 the edge 10 DIP is pixel 15, and 10.2 reaches into pixel 15.
TEST(KeptBase, ABaseCallOverAnEarlierTopCallIsDrawnInItsTurn) {
  const struct {
    double scale;
    Rect top;
    Rect base;
    bool kept_in_base;
  } cases[] = {
      {1, {0, 0, 10, 10}, {10, 0, 20, 10}, true},
      {1.5, {0, 0, 10, 10}, {10, 0, 20, 10}, true},
      {1.5, {0, 0, 10.2, 10}, {10.5, 0, 20, 10}, false},
      {1, {0, 0, 10, 10}, {20, 10, 10, 0}, true},  // inverted, and apart
      {1, {0, 0, 10, 10}, {20, 5, 5, 0}, false},   // inverted, and over the top call
      {1, {0, 0, 10, 10}, {30, 30, 40, 40}, true},
  };
  for (const auto& c : cases) {
    orlu::testing::RecordingCanvas measure;
    PaintRecording recording(measure, c.scale);
    // The top call must be recorded first, since a base call gives way only to top calls made
    // before it. In the third case the base starts at 10.5 DIP, pixel 15.75, so both touch pixel
    // 15 although their rectangles are apart.
    recording.top().fill_rect(c.top, {});
    recording.base().fill_rect(c.base, {});
    EXPECT_EQ(recording.base_calls().size(), c.kept_in_base ? 1u : 0u)
        << c.scale << " " << c.base.left;
  }
  // A stroke reaches half its width past its rectangle, an ellipse its radii from its centre.
  orlu::testing::RecordingCanvas measure;
  PaintRecording recording(measure, 1);
  // The width of 2 takes the stroke to 11 on the right, past the 10.5 where the next base call
  // starts, so that call moves to the top.
  recording.top().stroke_rounded_rect({0, 0, 10, 10}, 2, 2, {});
  recording.base().fill_rect({10.5, 0, 20, 10}, {});
  // The ellipse covers 45 to 55 by 47 to 53. The first rectangle after it starts at y 53, touches
  // the edge and stays in the base; the second starts at x 54 and crosses it, so it moves.
  recording.top().fill_ellipse(50, 50, 5, 3, {});
  recording.base().fill_rect({50, 53, 60, 60}, {});
  recording.base().fill_rect({54, 40, 60, 60}, {});
  ASSERT_EQ(recording.base_calls().size(), 1u);
  EXPECT_EQ(recording.base_calls()[0].rect, (Rect{50, 53, 60, 60}));
}

// Drawn in order, the recording makes the very calls it took; an image is known by its serial.
TEST(KeptBase, ARecordingDrawsItsCallsInTheirOrder) {
  orlu::testing::RecordingCanvas direct;
  orlu::testing::RecordingCanvas measure;
  const platform::BgraImage bgra{2, 2, std::vector<std::uint8_t>(16, 255)};
  const auto image = measure.make_image(bgra);
  // Given one canvas for both parts, this makes the plain sequence; given a recording's two parts,
  // it mixes base and top calls, whose order the recording has to remember across both lists.
  const auto draw = [&](platform::Canvas& base, platform::Canvas& top) {
    base.fill_rect({0, 0, 10, 10}, {1, 0, 0, 1});
    top.draw_image(*image, {2, 2, 8, 8}, 0.5);
    base.draw_text("ПОИСК", {11, true, platform::TextAlign::centre, false}, {20, 0, 60, 20}, {});
    top.fill_gradient({0, 30, 10, 40}, {}, {1, 1, 1, 1}, true);
  };
  draw(direct, direct);
  PaintRecording recording(measure, 1.25);
  draw(recording.base(), recording.top());
  orlu::testing::RecordingCanvas replayed;
  recording.draw_in_order(replayed);
  EXPECT_EQ(replayed.lines, direct.lines);
  // The areas are in DIP, not scaled by the 1.25, and the text stays in the base because the
  // earlier top image ends at 8, well left of its 20.
  EXPECT_EQ(recording.base_areas(), (std::vector<Rect>{{0, 0, 10, 10}, {20, 0, 60, 20}}));

  PaintRecording again(measure, 1.25);
  again.base().draw_image(*image, {2, 2, 8, 8}, 0.5);
  PaintRecording other(measure, 1.25);
  // A second image made from the same bytes. Its pointer is released at the end of this statement,
  // so the later comparison must rest on what the recording itself keeps.
  other.base().draw_image(*measure.make_image(bgra), {2, 2, 8, 8}, 0.5);
  PaintRecording same(measure, 1.25);
  same.base().draw_image(*image, {2, 2, 8, 8}, 0.5);
  EXPECT_EQ(again.base_calls(), same.base_calls());
  EXPECT_NE(again.base_calls(), other.base_calls()) << "another picture of the same pixels";
}

}  // namespace
}  // namespace orlu::native_overlay
