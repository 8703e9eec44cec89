// A canvas that writes each call as one line of text, for golden lists of what a view draws:
//   fill_rect 10 0 20 10 #ff000080
//   text "ПОИСК" 11b centre 0 0 200 20 #f1f3f5ff
// Numbers print with at most two decimals; colours as RGBA hex.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace orlu::testing {

// Turns drawing calls into lines of text, appended to `lines` in call order, so a test can compare
// a whole drawing as a list of strings. The drawing methods share the private formatters and
// `number`, which keep equal values spelled alike. `text_width` and `make_image` answer the caller
// without recording anything. An image from `make_image` carries the name that `draw_image` later
// prints.
class RecordingCanvas final : public platform::Canvas {
 public:
  std::vector<std::string> lines;

  // Adds a line like the other calls; what was recorded before stays in the list.
  void clear() override { lines.push_back("clear"); }
  void fill_rect(const Rect& r, const platform::Colour& c) override {
    lines.push_back("fill_rect " + rect(r) + " " + colour(c));
  }
  void fill_rounded_rect(const Rect& r, double radius, const platform::Colour& c) override {
    lines.push_back("fill_rounded " + rect(r) + " r" + number(radius) + " " + colour(c));
  }
  void stroke_rounded_rect(const Rect& r, double radius, double width,
                           const platform::Colour& c) override {
    lines.push_back("stroke_rounded " + rect(r) + " r" + number(radius) + " w" + number(width) +
                    " " + colour(c));
  }
  void fill_ellipse(double x, double y, double rx, double ry, const platform::Colour& c) override {
    lines.push_back("ellipse " + number(x) + " " + number(y) + " " + number(rx) + " " + number(ry) +
                    " " + colour(c));
  }
  void fill_gradient(const Rect& r, const platform::Colour& from, const platform::Colour& to,
                     bool vertical) override {
    lines.push_back(std::string(vertical ? "vgradient " : "hgradient ") + rect(r) + " " +
                    colour(from) + " " + colour(to));
  }
  void draw_text(std::string_view utf8, const platform::TextFormat& f, const Rect& r,
                 const platform::Colour& c) override {
    // Only centre alignment leaves a word in the line; any other alignment prints none.
    lines.push_back("text \"" + std::string(utf8) + "\" " + number(f.size) + (f.bold ? "b" : "") +
                    (f.align == platform::TextAlign::centre ? " centre" : "") +
                    (f.ellipsis ? " ellipsis" : "") + " " + rect(r) + " " + colour(c));
  }
  // A stand-in measure: every code point 0.6 of the size wide, bold ones 0.65.
  double text_width(std::string_view utf8, const platform::TextFormat& f) override {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ПОИСК" counts 5 points
    // from 10 bytes: 30 wide at size 10, or 32.5 in bold.
    const auto points = std::count_if(utf8.begin(), utf8.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    return static_cast<double>(points) * f.size * (f.bold ? 0.65 : 0.6);
  }
  void draw_image(const platform::CanvasImage& image, const Rect& r, double opacity) override {
    // The cast is unchecked, so the image must come from this class's `make_image`.
    lines.push_back("image " + static_cast<const Image&>(image).name + " " + rect(r) + " o" +
                    number(opacity));
  }
  std::shared_ptr<platform::CanvasImage> make_image(const platform::BgraImage& image) override {
    auto made = std::make_shared<Image>();
    made->w = image.width;
    made->h = image.height;
    // The name holds the size alone and no pixels are kept, so two images of equal size print the
    // same.
    made->name = std::to_string(image.width) + "x" + std::to_string(image.height);
    return made;
  }

  static std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out(text);
    // Two decimals are always printed for finite values, so the point stops the stripping before
    // whole digits: 20.00 becomes "20." and then "20", while 0.50 becomes "0.5".
    while (out.back() == '0') {
      out.pop_back();
    }
    if (out.back() == '.') {
      out.pop_back();
    }
    // A tiny negative such as -0.001 prints as "-0.00" and is stripped to "-0"; it must read the
    // same as zero.
    return out == "-0" ? "0" : out;
  }

 private:
  struct Image final : platform::CanvasImage {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    std::string name;
    std::uint32_t width() const override { return w; }
    std::uint32_t height() const override { return h; }
  };

  static std::string rect(const Rect& r) {
    // Prints the edges, not a width and height.
    return number(r.left) + " " + number(r.top) + " " + number(r.right) + " " + number(r.bottom);
  }
  static std::string colour(const platform::Colour& c) {
    auto byte = [](float v) {
      // Clamping first keeps each channel within two hex digits; 0.5 gives 127.5, which rounds to
      // 128 and prints as 80.
      return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(c.red), byte(c.green), byte(c.blue),
                  byte(c.alpha));
    return text;
  }
};

}  // namespace orlu::testing
