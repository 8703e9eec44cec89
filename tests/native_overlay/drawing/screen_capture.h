// A picture canvas for tests that keeps every call of one paint in its order (texts with their
// format, rectangle and colour; fills with their rectangle and strength; pictures) and draws
// nothing. Widths come from the real fonts of the canvas given, so what the checks call cut is
// what a user sees cut.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "native_overlay/renderer/theme.h"
#include "platform/canvas.h"
#include "testing/recording_canvas.h"

namespace orlu::native_overlay::testing {

struct CapturedCall {
  enum class Kind : std::uint8_t { kText, kFill, kImage };
  Kind kind = Kind::kFill;
  Rect rect;
  std::string text;
  platform::TextFormat format;
  float alpha = 1;  // the fill's strength (a gradient's weaker end)
  int card = 0;     // how many cards (rounded fills of radius 8) were drawn before it
  // A fill in the gradient of a button that takes clicks (off or on).
  bool button_look = false;
  // A fill in the look of a box that takes no click (draw_inactive_box).
  bool inactive_look = false;
};

class ScreenCapture final : public platform::PictureCanvas {
 public:
  ScreenCapture(std::uint32_t width, std::uint32_t height, double scale,
                std::vector<CapturedCall>& calls, double& scale_out, platform::Canvas& fonts)
      : width_(width),
        height_(height),
        pixels_(std::size_t{width} * height * 4),
        calls_(calls),
        scale_(scale_out),
        fonts_(fonts) {
    scale_ = scale;
  }
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  void set_scale(double scale) override { scale_ = scale; }
  Result<std::span<std::uint8_t>> finish() override { return std::span<std::uint8_t>(pixels_); }
  void clear() override {
    calls_.clear();
    cards_ = 0;
  }
  void fill_rect(const Rect& rect, const platform::Colour& colour) override {
    fill(rect, colour.alpha);
  }
  void fill_rounded_rect(const Rect& rect, double radius, const platform::Colour& colour) override {
    cards_ += radius == 8 ? 1 : 0;
    fill(rect, colour.alpha);
    if (colour == theme::inactive_fill && !calls_.empty()) {
      calls_.back().inactive_look = true;
    }
  }
  void stroke_rounded_rect(const Rect&, double, double, const platform::Colour&) override {}
  void fill_ellipse(double, double, double, double, const platform::Colour&) override {}
  void fill_gradient(const Rect& rect, const platform::Colour& from, const platform::Colour& to,
                     bool) override {
    fill(rect, std::min(from.alpha, to.alpha),
         from == theme::button_top || from == theme::button_on_top);
  }
  void draw_text(std::string_view text, const platform::TextFormat& format, const Rect& rect,
                 const platform::Colour& colour) override {
    if (colour.alpha <= 0) {
      return;
    }
    calls_.push_back(
        {CapturedCall::Kind::kText, rect, std::string(text), format, colour.alpha, cards_});
  }
  double text_width(std::string_view text, const platform::TextFormat& format) override {
    const auto key = std::make_tuple(std::string(text), format.size, format.bold);
    const auto found = widths_.find(key);
    if (found != widths_.end()) {
      return found->second;
    }
    const double width = fonts_.text_width(text, format);
    widths_.emplace(key, width);
    return width;
  }
  void draw_image(const platform::CanvasImage&, const Rect& rect, double opacity) override {
    calls_.push_back(
        {CapturedCall::Kind::kImage, rect, {}, {}, static_cast<float>(opacity), cards_});
  }
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override {
    return stand_in_.make_image(image);
  }

 private:
  void fill(const Rect& rect, float alpha, bool button_look = false) {
    if (alpha > 0) {
      calls_.push_back({CapturedCall::Kind::kFill, rect, {}, {}, alpha, cards_, button_look});
    }
  }

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> pixels_;
  std::vector<CapturedCall>& calls_;
  double& scale_;
  platform::Canvas& fonts_;
  int cards_ = 0;
  std::map<std::tuple<std::string, float, bool>, double> widths_;
  orlu::testing::RecordingCanvas stand_in_;
};

}  // namespace orlu::native_overlay::testing
