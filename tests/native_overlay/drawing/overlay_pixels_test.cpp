// The overlay drawn for real (Cairo and Pango with the pinned DejaVu font) and read back pixel
// by pixel. Each test also writes its picture as a PNG under the build folder
// (overlay-renders/) for a person to look at.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>

#include "cairo_canvases.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/draw_primitives.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/theme.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t alpha(std::uint32_t x, std::uint32_t y) const {
    return pixels[(std::size_t{y} * width + x) * 4 + 3];
  }
  std::array<int, 4> at(std::uint32_t x, std::uint32_t y) const {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

void write_png(const Picture& picture, const std::string& name) {
  const std::filesystem::path folder(ORLU_RENDER_DIR);
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> straight = picture.pixels;
  for (std::size_t i = 0; i < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    for (std::size_t c = 0; c < 3 && a != 0; ++c) {
      straight[i + c] =
          static_cast<std::uint8_t>(std::min(255u, (straight[i + c] * 255 + a / 2) / a));
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_BGRA;
  png_image_write_to_file(&image, (folder / (name + ".png")).c_str(), 0, straight.data(), 0,
                          nullptr);
}

Picture render(const PaintRequest& request, const std::string& name) {
  OverlayRenderer renderer(cairo_canvases(), platform::system_image_decoder(), nullptr);
  auto pixels = renderer.paint(request);
  EXPECT_TRUE(pixels);
  Picture picture{std::max(request.width, 1u), std::max(request.height, 1u), {}};
  if (pixels) {
    picture.pixels.assign(pixels->begin(), pixels->end());
  }
  write_png(picture, name);
  return picture;
}

PaintRequest request_for(const NativeOverlayState* state, bool expanded, std::uint32_t width,
                         std::uint32_t height, double scale = 1) {
  PaintRequest request;
  request.width = width;
  request.height = height;
  request.scale = scale;
  request.expanded = expanded;
  if (state != nullptr) {
    request.view = build_overlay_view(state);
  }
  return request;
}

TEST(OverlayPixels, CollapsedIsTransparentButTheToggleSquareTakesClicks) {
  const NativeOverlayState state = plain_match_state();
  // A client with the layout's whole room, so that one DIP is one pixel.
  const Picture picture = render(request_for(&state, false, 1320, 878), "collapsed");
  int outside = 0;
  int square_empty = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const bool in_square = x >= 200 && x < 242 && y >= 10 && y < 52;
      if (in_square) {
        square_empty += picture.alpha(x, y) == 0 ? 1 : 0;
      } else {
        outside += picture.alpha(x, y) != 0 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(square_empty, 0);
  EXPECT_GT(picture.alpha(221, 31), 1) << "the glyph itself is drawn";
}

TEST(OverlayPixels, AtOneAndAHalfScaleTheClickSquareGrows) {
  const Picture picture = render(request_for(nullptr, false, 1980, 1317, 1.5), "collapsed_144dpi");
  EXPECT_EQ(picture.alpha(299, 40), 0);
  EXPECT_GE(picture.alpha(300, 15), 1);
  EXPECT_GE(picture.alpha(362, 77), 1);
  EXPECT_EQ(picture.alpha(363, 77), 0);
  EXPECT_EQ(picture.alpha(362, 78), 0);
}

TEST(OverlayPixels, TheMatchViewPaintsItsPanelAndLeavesTheRestClear) {
  const NativeOverlayState state = plain_match_state();
  const Picture picture = render(request_for(&state, true, 1920, 1080), "full_match");
  EXPECT_EQ(picture.alpha(5, 5), 0);
  EXPECT_EQ(picture.alpha(1915, 1075), 0);
  const Rect panel = main_panel_rect({1920, 1080});
  // Inside the panel, between the rows: opaque and dark.
  const auto inside = picture.at(static_cast<std::uint32_t>(panel.left + 12),
                                 static_cast<std::uint32_t>(panel.top + 400));
  EXPECT_GE(inside[3], 250);
  EXPECT_LT(inside[2], 40);
  // The radiant marker dot is green.
  const Rect row = roster_row_rect(panel, Team::kRadiant, 0);
  const auto dot = picture.at(static_cast<std::uint32_t>(row.left + 4),
                              static_cast<std::uint32_t>(row.top - 14));
  EXPECT_GT(dot[1], dot[2]) << "green over red";
}

// The screens a user sees most on the most common monitors: laptops' 1280 x 800 and 1366 x 768,
// a full HD screen at 175 %, where the layout is drawn smaller to fit, and a wide 3440 x 1440. The
// whole panel is drawn inside the window, down to its footer, and the toggle lies clear above it.
// Every registry status is on the rows, with a status longer than any of them on one row (and
// its card popup, its details) and on a search result.
TEST(OverlayPixels, CommonMonitorsShowTheWholePanel) {
  const std::string kLongStatus = "Получатель перелива и злостный руинер";
  NativeOverlayState settings = plain_match_state();
  settings.settings = full_native_state().settings;
  const NativeOverlayState match = plain_match_state();
  NativeOverlayState statuses = with_every_status(plain_match_state());
  statuses.dire.at(3).orlu_status = kLongStatus;
  statuses.dire.at(3).confirmed_complaints = 12;
  NativeOverlayState search = statuses;
  search.search = results_with_statuses(full_native_state().search, 5);
  search.search.results.at(1).status = kLongStatus;
  const struct {
    const char* name;
    const NativeOverlayState* state;
    std::optional<std::string> details;
    std::optional<std::string> card;
  } screens[] = {{"match", &match, std::nullopt, std::nullopt},
                 {"details", &match, "dire-4", std::nullopt},
                 {"settings", &settings, std::nullopt, std::nullopt},
                 {"statuses", &statuses, std::nullopt, std::nullopt},
                 {"statuses_card", &statuses, std::nullopt, "dire-3"},
                 {"statuses_details", &statuses, "dire-3", std::nullopt},
                 {"statuses_search", &search, std::nullopt, std::nullopt}};
  const struct {
    std::uint32_t width, height;
    double scale;
    const char* name;
  } monitors[] = {{1280, 800, 1, "1280x800"},
                  {1366, 768, 1, "1366x768"},
                  {1920, 1080, 1.75, "1920x1080_175"},
                  {3440, 1440, 1, "3440x1440"}};
  for (const auto& monitor : monitors) {
    const double scale = layout_scale(monitor.width, monitor.height, monitor.scale);
    const Rect panel = main_panel_rect(layout_client(monitor.width, monitor.height, monitor.scale));
    ASSERT_GE(panel.top, kToggleSquare.bottom) << monitor.name;
    for (const auto& screen : screens) {
      SCOPED_TRACE(std::string(screen.name) + " " + monitor.name);
      PaintRequest request =
          request_for(screen.state, true, monitor.width, monitor.height, monitor.scale);
      request.details_key = screen.details;
      request.expanded_card_key = screen.card;
      const Picture picture =
          render(request, std::string("monitor_") + screen.name + "_" + monitor.name);
      // The footer bar, 10 DIP above the panel's bottom, is drawn inside the window.
      const auto footer = picture.at(static_cast<std::uint32_t>(scale * (panel.left + 40)),
                                     static_cast<std::uint32_t>(scale * (panel.bottom - 10)));
      EXPECT_GE(footer[3], 250);
      EXPECT_LT(scale * panel.bottom, monitor.height);
    }
  }
}

TEST(OverlayPixels, PanelsAndSessionRender) {
  NativeOverlayState settings = plain_match_state();
  settings.settings.status = NativeSettingsStatus::kOpen;
  const Picture with_settings = render(request_for(&settings, true, 1920, 1080), "settings");
  const Rect panel = settings_panel_rect({1920, 1080});
  EXPECT_GE(with_settings.alpha(static_cast<std::uint32_t>(panel.left + 30),
                                static_cast<std::uint32_t>(panel.top + 60)),
            250);
  PaintRequest session = request_for(&settings, true, 1280, 720);
  session.context.session_view = true;
  session.view->settings.status = NativeSettingsStatus::kClosed;
  const Picture home = render(session, "session_view");
  EXPECT_GE(home.alpha(640, 360), 250);

  // The search, its result's details and the own complaints over the session view, at 168 DPI.
  const NativeOverlayState full = full_native_state();
  NativeOverlayState panels = plain_match_state();
  panels.search = full.search;
  PaintRequest search = request_for(&panels, true, 1920, 1080, 1.75);
  search.context.session_view = true;
  search.context.tracked_match_id = 8123456789;
  const ClientSize client{1920 / 1.75, 1080 / 1.75};
  const Rect popover = search_popover_rect(client, panels.search.status, 2);
  const auto pixel = [](double dip) { return static_cast<std::uint32_t>(dip * 1.75); };
  EXPECT_GE(
      render(search, "search_168dpi").alpha(pixel(popover.left + 20), pixel(popover.top + 20)),
      250);
  search.details_key = "search:dota:100000007";
  EXPECT_GE(render(search, "search_result_details_168dpi")
                .alpha(pixel(client.width / 2), pixel(client.height / 2)),
            250);
  panels.search.status = NativeRegistrySearchStatus::kClosed;
  panels.my_complaints = full.my_complaints;
  PaintRequest mine = request_for(&panels, true, 1920, 1080, 1.75);
  mine.context.session_view = true;
  const Rect list = my_complaints_panel_rect(client);
  EXPECT_GE(render(mine, "my_complaints_168dpi").alpha(pixel(list.left + 20), pixel(list.top + 20)),
            250);
}

// Measures text with a real canvas and keeps the formats of the texts drawn; draws nothing.
class MeasuringCanvas final : public platform::Canvas {
 public:
  explicit MeasuringCanvas(platform::Canvas& fonts) : fonts_(fonts) {}
  std::vector<platform::TextFormat> formats;
  std::vector<std::string> texts;

  void clear() override {}
  void fill_rect(const Rect&, const platform::Colour&) override {}
  void fill_rounded_rect(const Rect&, double, const platform::Colour&) override {}
  void stroke_rounded_rect(const Rect&, double, double, const platform::Colour&) override {}
  void fill_ellipse(double, double, double, double, const platform::Colour&) override {}
  void fill_gradient(const Rect&, const platform::Colour&, const platform::Colour&, bool) override {
  }
  void draw_text(std::string_view text, const platform::TextFormat& format, const Rect&,
                 const platform::Colour&) override {
    formats.push_back(format);
    texts.emplace_back(text);
  }
  double text_width(std::string_view utf8, const platform::TextFormat& format) override {
    return fonts_.text_width(utf8, format);
  }
  void draw_image(const platform::CanvasImage&, const Rect&, double) override {}
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage&) override {
    return nullptr;
  }

 private:
  platform::Canvas& fonts_;
};

// With the fonts of this machine the bold "ТЕКУЩИЙ МАТЧ" at its own size is wider than its
// tab (it was drawn clipped): every header label is drawn at a size that fits its button.
TEST(OverlayPixels, HeaderLabelsFitTheirButtons) {
  auto made = platform::CairoCanvas::create(1920, 1080, 1);
  ASSERT_TRUE(made);
  platform::CairoCanvas& cairo = **made;
  const HeaderRects header = header_rects(main_panel_rect({1920, 1080}));
  const struct {
    const char* label;
    Rect button;
  } buttons[] = {{"ГЛАВНАЯ", header.home_tab},
                 {"ТЕКУЩИЙ МАТЧ", header.match_tab},
                 {"ПОИСК", header.search_button},
                 {"МОИ ЖАЛОБЫ", header.my_complaints_button},
                 {"НАСТРОЙКИ", header.settings_button}};
  for (const auto& b : buttons) {
    MeasuringCanvas measured(cairo);
    draw_button_label(measured, b.label, theme::button, b.button, theme::text_primary);
    ASSERT_EQ(measured.formats.size(), 1u);
    EXPECT_LE(cairo.text_width(b.label, measured.formats[0]), b.button.width() - 8) << b.label;
  }
}

// A typed line longer than its field keeps its end in sight: "…" and the longest end that fits,
// cut at a character boundary; a line that fits is drawn whole.
TEST(OverlayPixels, TypedTextKeepsItsEndInSight) {
  auto made = platform::CairoCanvas::create(400, 100, 1);
  ASSERT_TRUE(made);
  platform::CairoCanvas& cairo = **made;
  const Rect field{0, 0, 116, 25};  // the note editor's room for the draft
  const std::string long_note = "фидит с 10 минуты, потом уходит в лес до конца игры";
  const struct {
    std::string typed;
    bool whole;
  } cases[] = {{"фидит", true}, {long_note, false}, {std::string(60, 'W'), false}};
  for (const auto& c : cases) {
    MeasuringCanvas measured(cairo);
    draw_typed_text(measured, c.typed, theme::body, field, theme::text_secondary);
    ASSERT_EQ(measured.texts.size(), 1u);
    const std::string& drawn = measured.texts[0];
    if (c.whole) {
      EXPECT_EQ(drawn, c.typed);
      continue;
    }
    const std::string ellipsis = "…";
    ASSERT_TRUE(drawn.starts_with(ellipsis)) << drawn;
    const std::string end = drawn.substr(ellipsis.size());
    EXPECT_TRUE(c.typed.ends_with(end)) << drawn;
    EXPECT_LE(cairo.text_width(drawn, theme::body), field.width()) << drawn;
    // One more character would not fit.
    std::size_t start = c.typed.size() - end.size() - 1;
    while ((static_cast<unsigned char>(c.typed[start]) & 0xC0) == 0x80) {
      --start;
    }
    EXPECT_GT(cairo.text_width(ellipsis + c.typed.substr(start), theme::body), field.width())
        << drawn;
  }
}

}  // namespace
}  // namespace orlu::native_overlay
