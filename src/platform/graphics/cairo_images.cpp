/*
 * Wraps decoded pixels in Cairo image surfaces and paints them through a store of already scaled
 * copies. A picture takes an id from the store when it is made, and the store's keys carry that
 * id, so a picture being destroyed can have its copies dropped. A draw maps the rectangle to
 * device pixels, finds or renders the scaled copy, then paints it at a whole-pixel position.
 * Placements the store does not take are stretched straight onto the target by the same helper
 * that renders the copies.
 */
#include "platform/graphics/cairo_images.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace orlu::platform {
namespace {

// The picture stretched over the rectangle of the current user space, clipped to it.
void draw_stretched(cairo_t* cr, const CairoImage& image, const Rect& rect, double opacity) {
  cairo_save(cr);
  cairo_rectangle(cr, rect.left, rect.top, rect.width(), rect.height());
  cairo_clip(cr);
  cairo_translate(cr, rect.left, rect.top);
  cairo_scale(cr, rect.width() / static_cast<double>(image.width()),
              rect.height() / static_cast<double>(image.height()));
  // The source is set after the translate and scale because Cairo fixes a pattern to the matrix in
  // force at that moment. Filter and extend belong to that pattern, so they follow it. Padding
  // repeats the border pixels, so bilinear sampling at the edges does not mix in transparency.
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

}  // namespace

// `scaled` must not be null, since the id comes from it. Only a weak reference is kept, so a
// picture does not keep the store alive.
CairoImage::CairoImage(cairo_surface_t* surface, std::shared_ptr<const BgraImage> pixels,
                       const std::shared_ptr<ScaledImages>& scaled)
    : surface_(surface), pixels_(std::move(pixels)), scaled_(scaled), id_(scaled->next_id()) {}

CairoImage::~CairoImage() {
  // The lock fails when the picture outlives the store, whose destructor has then already released
  // the copies.
  if (auto scaled = scaled_.lock()) {
    scaled->forget(id_);
  }
  // A surface over shared pixels must never read them once they may be gone.
  cairo_surface_finish(surface_);
  cairo_surface_destroy(surface_);
}

std::uint32_t CairoImage::width() const {
  return static_cast<std::uint32_t>(cairo_image_surface_get_width(surface_));
}

std::uint32_t CairoImage::height() const {
  return static_cast<std::uint32_t>(cairo_image_surface_get_height(surface_));
}

std::shared_ptr<CanvasImage> make_cairo_image(const BgraImage& image,
                                              const std::shared_ptr<ScaledImages>& scaled) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  auto* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const std::size_t row = std::size_t{image.width} * 4;
  // Copies whole rows only, and stops early when the pixels run short: at width 2 a row is 8
  // bytes, so 20 bytes fill two rows and a third stays transparent, as Cairo created it.
  for (std::size_t y = 0; y < image.height && (y + 1) * row <= image.pixels.size(); ++y) {
    std::memcpy(data + y * stride, image.pixels.data() + y * row, row);
  }
  cairo_surface_mark_dirty(surface);
  return std::make_shared<CairoImage>(surface, nullptr, scaled);
}

std::shared_ptr<CanvasImage> make_shared_cairo_image(std::shared_ptr<const BgraImage> image,
                                                     const std::shared_ptr<ScaledImages>& scaled) {
  if (!image) {
    return nullptr;
  }
  const int width = static_cast<int>(image->width);
  const int height = static_cast<int>(image->height);
  const std::size_t row = std::size_t{image->width} * 4;
  // In place only where Cairo's rows are the decoder's rows (always so for 32-bit pixels).
  if (width <= 0 || height <= 0 ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != static_cast<int>(row) ||
      image->pixels.size() < row * image->height) {
    return make_cairo_image(*image, scaled);
  }
  // Cairo only reads a source surface; the pixels stay unchanged for as long as it lives.
  auto* data = const_cast<unsigned char*>(image->pixels.data());
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width,
                                                                 height, static_cast<int>(row));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Moving the pointer hands over ownership without moving the pixels, so the address given to
  // Cairo stays valid while the picture holds them.
  return std::make_shared<CairoImage>(surface, std::move(image), scaled);
}

ScaledImages::ScaledImages(std::size_t byte_limit) : byte_limit_(byte_limit) {}

ScaledImages::~ScaledImages() {
  for (Kept& kept : kept_) {
    cairo_surface_destroy(kept.surface);
  }
}

std::size_t ScaledImages::KeyHash::operator()(const Key& key) const {
  std::size_t h = std::hash<std::uint64_t>{}(key.image);
  for (const double part : {key.offset_x, key.offset_y, key.width, key.height, key.opacity}) {
    h ^= std::hash<double>{}(part) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  }
  return h;
}

// The list node goes last, because the key, size and surface are all read through it.
void ScaledImages::drop(std::list<Kept>::iterator kept) {
  bytes_ -= kept->bytes;
  index_.erase(kept->key);
  cairo_surface_destroy(kept->surface);
  kept_.erase(kept);
}

void ScaledImages::forget(std::uint64_t image_id) {
  for (auto at = kept_.begin(); at != kept_.end();) {
    // Taken before the drop, which invalidates `at` but no other list iterator.
    auto next = std::next(at);
    if (at->key.image == image_id) {
      drop(at);
    }
    at = next;
  }
}

void ScaledImages::draw(cairo_t* cr, const CairoImage& image, const Rect& rect, double opacity) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) {
    draw_stretched(cr, image, rect, opacity);
    return;
  }
  // Device edges, for example: at scale 1.25 with no translation, 10 to 50 becomes 12.5 to 62.5,
  // so the box starts at 12, is 51 pixels wide, and the key holds offset 0.5 and width 50.
  const double x0 = m.xx * rect.left + m.x0;
  const double x1 = m.xx * rect.right + m.x0;
  const double y0 = m.yy * rect.top + m.y0;
  const double y1 = m.yy * rect.bottom + m.y0;
  const double left = std::floor(x0);
  const double top = std::floor(y0);
  const double box_width = std::ceil(x1) - left;
  const double box_height = std::ceil(y1) - top;
  const double box_bytes = box_width * box_height * 4;
  // A picture too large to keep (a quarter of the budget) is drawn directly.
  if (box_width < 1 || box_height < 1 || box_bytes > static_cast<double>(byte_limit_) / 4 ||
      box_width > 32767 || box_height > 32767 || std::abs(left) > 1e6 || std::abs(top) > 1e6) {
    draw_stretched(cr, image, rect, opacity);
    return;
  }
  const Key key{image.id(), x0 - left, y0 - top, x1 - x0, y1 - y0, opacity};
  cairo_surface_t* surface = nullptr;
  if (auto found = index_.find(key); found != index_.end()) {
    // Splicing moves the entry to the front without invalidating the iterator held in the index.
    kept_.splice(kept_.begin(), kept_, found->second);
    surface = found->second->surface;
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(box_width),
                                         static_cast<int>(box_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      draw_stretched(cr, image, rect, opacity);
      return;
    }
    cairo_t* patch = cairo_create(surface);
    // The patch has an identity matrix, so the rectangle is given in device pixels relative to the
    // box, with the same sub-pixel offset as on the target.
    draw_stretched(
        patch, image,
        {key.offset_x, key.offset_y, key.offset_x + key.width, key.offset_y + key.height}, opacity);
    cairo_destroy(patch);
    const auto bytes = static_cast<std::size_t>(box_bytes);
    // Evicts from the least recently drawn end. The new copy is at most a quarter of the limit, so
    // it fits at the latest once the list is empty.
    while (!kept_.empty() && bytes_ + bytes > byte_limit_) {
      drop(std::prev(kept_.end()));
    }
    kept_.push_front({key, surface, bytes});
    index_.emplace(key, kept_.begin());
    bytes_ += bytes;
  }
  // With the identity matrix and a whole-pixel origin, the copy lands pixel for pixel with no
  // second filtering. Opacity is already in its pixels, so it is not applied again here.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, surface, left, top);
  cairo_rectangle(cr, left, top, box_width, box_height);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace orlu::platform
