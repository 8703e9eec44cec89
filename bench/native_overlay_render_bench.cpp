// One paint of the full match view through Cairo and Pango: warm (pictures, text layouts and the
// panel's base kept from earlier paints), warm after a pause, and cold (a new renderer each time),
// at 1920 x 1080 and at 2560 x 1440 with 144 DPI, beside the floor of a clear and one fill of the
// whole surface; warm paints where one row changes and where a card popup opens and closes; the
// same warm paint with only its texts drawn, the text half of the paint; and warm paints whose base
// must be drawn again every time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "native_overlay/drawing/cairo_canvases.h"
#include "native_overlay/match_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"

namespace {

using namespace orlu;
using namespace orlu::native_overlay;

const CanvasFactory cairo = testing::cairo_canvases();

PaintRequest full_match(std::int64_t width, std::int64_t height, double scale) {
  static const NativeOverlayState state = [] {
    NativeOverlayState match = testing::read_full_native_state().value_or(NativeOverlayState{});
    testing::close_every_panel(match);
    return match;
  }();
  PaintRequest request;
  request.width = static_cast<std::uint32_t>(width);
  request.height = static_cast<std::uint32_t>(height);
  request.scale = scale;
  request.expanded = true;
  request.view = build_overlay_view(&state);
  return request;
}

double scale_of(const benchmark::State& state) {
  return state.range(0) == 2560 ? 1.5 : 1.0;
}

void BM_PaintWarm(benchmark::State& state) {
  PaintRequest request = full_match(state.range(0), state.range(1), scale_of(state));
  OverlayRenderer renderer(cairo, platform::system_image_decoder(), nullptr);
  (void)renderer.paint(request);
  for (auto _ : state) {
    // A field the match view does not draw: every paint records and compares all its calls and
    // finds none to draw again.
    ++request.context.minutes_open;
    benchmark::DoNotOptimize(renderer.paint(request));
  }
}
BENCHMARK(BM_PaintWarm)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

// Paints `a` once, then `b` and `a` in turn, each a warm paint over the last one's picture.
void paint_alternately(benchmark::State& state, const PaintRequest& a, const PaintRequest& b) {
  OverlayRenderer renderer(cairo, platform::system_image_decoder(), nullptr);
  (void)renderer.paint(a);
  bool second = false;
  for (auto _ : state) {
    second = !second;
    benchmark::DoNotOptimize(renderer.paint(second ? b : a));
  }
}

// The warm paint when what it shows changes: one player's note is another on every paint, so
// that row's texts are drawn again over the kept picture.
void BM_PaintWarmRowChanged(benchmark::State& state) {
  PaintRequest first = full_match(state.range(0), state.range(1), scale_of(state));
  PaintRequest second = first;
  second.view->radiant_rows.at(1).note = "Играет от обороны, любит лес";
  paint_alternately(state, first, second);
}
BENCHMARK(BM_PaintWarmRowChanged)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

// A row's card popup opens on one paint and closes on the next, as a click on its statistics
// does: the popup is drawn, then the rows under it again.
void BM_PaintWarmPopup(benchmark::State& state) {
  PaintRequest closed = full_match(state.range(0), state.range(1), scale_of(state));
  PaintRequest open = closed;
  open.expanded_card_key = closed.view->radiant_rows.at(1).row_key;
  paint_alternately(state, closed, open);
}
BENCHMARK(BM_PaintWarmPopup)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

// The same warm paint with a pause of 100 ms before each, as the overlay paints when its state
// changes rather than back to back: the caches have gone cold again by then on a busy machine.
void BM_PaintWarmSpaced(benchmark::State& state) {
  PaintRequest request = full_match(state.range(0), state.range(1), scale_of(state));
  OverlayRenderer renderer(cairo, platform::system_image_decoder(), nullptr);
  (void)renderer.paint(request);
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ++request.context.minutes_open;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(renderer.paint(request));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_PaintWarmSpaced)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A dire player leaves and comes back on every paint: the panel's rows change, so its base is
// drawn again each time.
void BM_PaintWarmBaseChanged(benchmark::State& state) {
  PaintRequest five = full_match(state.range(0), state.range(1), scale_of(state));
  PaintRequest four = five;
  four.view->dire_rows.pop_back();
  paint_alternately(state, five, four);
}
BENCHMARK(BM_PaintWarmBaseChanged)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

// The real canvas for the texts; every other call does nothing.
class TextsOnly final : public platform::PictureCanvas {
 public:
  explicit TextsOnly(std::unique_ptr<platform::CairoCanvas> real) : real_(std::move(real)) {}
  std::uint32_t width() const override { return real_->width(); }
  std::uint32_t height() const override { return real_->height(); }
  void set_scale(double scale) override { real_->set_scale(scale); }
  Result<std::span<std::uint8_t>> finish() override { return real_->finish(); }
  void clear() override { real_->clear(); }
  void fill_rect(const Rect&, const platform::Colour&) override {}
  void fill_rounded_rect(const Rect&, double, const platform::Colour&) override {}
  void stroke_rounded_rect(const Rect&, double, double, const platform::Colour&) override {}
  void fill_ellipse(double, double, double, double, const platform::Colour&) override {}
  void fill_gradient(const Rect&, const platform::Colour&, const platform::Colour&, bool) override {
  }
  double text_width(std::string_view text, const platform::TextFormat& format) override {
    return real_->text_width(text, format);
  }
  void draw_text(std::string_view text, const platform::TextFormat& format, const Rect& rect,
                 const platform::Colour& colour) override {
    real_->draw_text(text, format, rect, colour);
  }
  void draw_image(const platform::CanvasImage&, const Rect&, double) override {}
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override {
    return real_->make_image(image);
  }

 private:
  std::unique_ptr<platform::CairoCanvas> real_;
};

void BM_PaintWarmTextsOnly(benchmark::State& state) {
  PaintRequest request = full_match(state.range(0), state.range(1), scale_of(state));
  OverlayRenderer renderer(testing::cairo_canvases([](std::unique_ptr<platform::CairoCanvas> real) {
                             return std::unique_ptr<platform::PictureCanvas>(
                                 std::make_unique<TextsOnly>(std::move(real)));
                           }),
                           platform::system_image_decoder(), nullptr);
  (void)renderer.paint(request);
  for (auto _ : state) {
    ++request.context.minutes_open;
    benchmark::DoNotOptimize(renderer.paint(request));
  }
}
BENCHMARK(BM_PaintWarmTextsOnly)
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond);

void BM_PaintCold(benchmark::State& state) {
  const PaintRequest request = full_match(state.range(0), state.range(1), scale_of(state));
  for (auto _ : state) {
    OverlayRenderer renderer(cairo, platform::system_image_decoder(), nullptr);
    benchmark::DoNotOptimize(renderer.paint(request));
  }
}
BENCHMARK(BM_PaintCold)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

void BM_PaintUnchanged(benchmark::State& state) {
  const PaintRequest request = full_match(1920, 1080, 1);
  OverlayRenderer renderer(cairo, platform::system_image_decoder(), nullptr);
  (void)renderer.paint(request);
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderer.paint(request));
  }
}
BENCHMARK(BM_PaintUnchanged)->Unit(benchmark::kMicrosecond);

// The reference: the surface cleared and then filled once, edge to edge, with a translucent
// colour, as a paint's clear and its panels' fills touch every pixel at least once. The fill
// leaves the surface unclear, so the next clear really clears it: Cairo skips a clear of a
// surface it knows is clear.
void BM_ClearAndFill(benchmark::State& state) {
  const auto width = static_cast<std::uint32_t>(state.range(0));
  const auto height = static_cast<std::uint32_t>(state.range(1));
  auto canvas = platform::CairoCanvas::create(width, height, 1);
  const Rect whole{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const platform::Colour veil{0.06F, 0.08F, 0.11F, 0.85F};
  for (auto _ : state) {
    (*canvas)->clear();
    (*canvas)->fill_rect(whole, veil);
    benchmark::DoNotOptimize((*canvas)->finish());
  }
}
BENCHMARK(BM_ClearAndFill)->Args({1920, 1080})->Args({2560, 1440})->Unit(benchmark::kMillisecond);

}  // namespace
