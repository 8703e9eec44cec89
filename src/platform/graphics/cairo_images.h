// The canvas's pictures on Cairo: image surfaces over the decoded pixels (in place when the
// pixels are shared, else a copy), and the pictures as drawn, kept per placement so that a
// picture is scaled once per size and sub-pixel position rather than on every paint.
// Single-threaded, like the canvas that owns them.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "platform/canvas.h"

namespace orlu::platform {

class ScaledImages;

class CairoImage final : public CanvasImage {
 public:
  // Takes `surface`; `pixels` are what it reads in place (none when it holds a copy).
  CairoImage(cairo_surface_t* surface, std::shared_ptr<const BgraImage> pixels,
             const std::shared_ptr<ScaledImages>& scaled);
  ~CairoImage() override;
  CairoImage(const CairoImage&) = delete;
  CairoImage& operator=(const CairoImage&) = delete;

  std::uint32_t width() const override;
  std::uint32_t height() const override;
  cairo_surface_t* surface() const { return surface_; }
  std::uint64_t id() const { return id_; }

 private:
  cairo_surface_t* surface_;
  std::shared_ptr<const BgraImage> pixels_;
  std::weak_ptr<ScaledImages> scaled_;
  std::uint64_t id_;
};

// A picture for `canvas`'s drawing: a copy of `image`, or its shared pixels read in place.
std::shared_ptr<CanvasImage> make_cairo_image(const BgraImage& image,
                                              const std::shared_ptr<ScaledImages>& scaled);
std::shared_ptr<CanvasImage> make_shared_cairo_image(std::shared_ptr<const BgraImage> image,
                                                     const std::shared_ptr<ScaledImages>& scaled);

// Pictures as drawn: for each picture, device size, sub-pixel offset and opacity, the pixels of
// its device-pixel box, bounded by bytes (the least recently drawn go first). Drawing one is a
// copy of whole pixels; the first draw makes it, so every paint draws the same pixels.
class ScaledImages {
 public:
  explicit ScaledImages(std::size_t byte_limit);
  ~ScaledImages();
  ScaledImages(const ScaledImages&) = delete;
  ScaledImages& operator=(const ScaledImages&) = delete;

  // Stretches `image` over `rect` (user space of `cr`, whose transformation must be a scale and
  // a translation for the kept form; any other is drawn directly) with linear filtering.
  void draw(cairo_t* cr, const CairoImage& image, const Rect& rect, double opacity);
  // Lets every kept form of one picture go (the picture is going).
  void forget(std::uint64_t image_id);

  std::uint64_t next_id() { return ++last_id_; }
  std::size_t size() const { return kept_.size(); }
  std::size_t bytes() const { return bytes_; }

 private:
  struct Key {
    std::uint64_t image;
    double offset_x, offset_y;  // of the picture's edge inside its first device pixel
    double width, height;       // in device pixels
    double opacity;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Kept {
    Key key;
    cairo_surface_t* surface;
    std::size_t bytes;
  };

  void drop(std::list<Kept>::iterator kept);

  std::size_t byte_limit_;
  std::size_t bytes_ = 0;
  std::uint64_t last_id_ = 0;
  std::list<Kept> kept_;  // most recently drawn first
  std::unordered_map<Key, std::list<Kept>::iterator, KeyHash> index_;
};

}  // namespace orlu::platform
