// A picture canvas for tests that keeps every text drawn (its words, format and rectangle) and
// draws nothing. Widths come from a real canvas when one is given, else from a stand-in
// measure, so the renderer's own fitting decisions can be checked against real fonts.
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "testing/recording_canvas.h"

namespace orlu::native_overlay::testing {

struct DrawnText {
  std::string text;
  platform::TextFormat format;
  Rect rect;
  int card = 0;  // how many cards (rounded fills of radius 8) were drawn before it
};

class TextCapture final : public platform::PictureCanvas {
 public:
  TextCapture(std::uint32_t width, std::uint32_t height, std::vector<DrawnText>& texts,
              platform::Canvas* fonts)
      : width_(width),
        height_(height),
        pixels_(std::size_t{width} * height * 4),
        texts_(texts),
        fonts_(fonts) {}
  std::uint32_t width() const override { return width_; }
  std::uint32_t height() const override { return height_; }
  void set_scale(double) override {}
  Result<std::span<std::uint8_t>> finish() override { return std::span<std::uint8_t>(pixels_); }
  void clear() override {
    texts_.clear();
    cards_ = 0;
  }
  void fill_rect(const Rect&, const platform::Colour&) override {}
  // Panels, popovers and cards start with a rounded fill of radius 8.
  void fill_rounded_rect(const Rect&, double radius, const platform::Colour&) override {
    cards_ += radius == 8 ? 1 : 0;
  }
  void stroke_rounded_rect(const Rect&, double, double, const platform::Colour&) override {}
  void fill_ellipse(double, double, double, double, const platform::Colour&) override {}
  void fill_gradient(const Rect&, const platform::Colour&, const platform::Colour&, bool) override {
  }
  void draw_text(std::string_view text, const platform::TextFormat& format, const Rect& rect,
                 const platform::Colour&) override {
    texts_.push_back({std::string(text), format, rect, cards_});
  }
  double text_width(std::string_view text, const platform::TextFormat& format) override {
    return fonts_ != nullptr ? fonts_->text_width(text, format)
                             : stand_in_.text_width(text, format);
  }
  void draw_image(const platform::CanvasImage&, const Rect&, double) override {}
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override {
    return stand_in_.make_image(image);
  }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> pixels_;
  std::vector<DrawnText>& texts_;
  platform::Canvas* fonts_;
  int cards_ = 0;
  orlu::testing::RecordingCanvas stand_in_;
};

}  // namespace orlu::native_overlay::testing
