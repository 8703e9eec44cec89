// The pictures a paint draws, decoded once and made ready for the current canvas once: four
// bounded caches (decoded embedded images, decoded avatars, and the canvas images of each).
// Only the overlay thread uses it.
#pragma once

#include <memory>
#include <string_view>

#include "native_overlay/assets/bounded_image_cache.h"
#include "native_overlay/avatar_cache/avatar_cache.h"
#include "platform/canvas.h"
#include "platform/image_decoder.h"

namespace orlu::native_overlay {

inline constexpr std::string_view kGlyphKey = "__orlu_monochrome_glyph";

class OverlayPictures {
 public:
  // `avatars` may be null (no avatars drawn); both must outlive this object.
  OverlayPictures(platform::ImageDecoder& decoder, AvatarCache* avatars);

  // Canvas images belong to one canvas: a new canvas empties them (the decoded ones stay).
  void use_canvas(platform::Canvas& canvas);
  void drop_canvas_images();

  // None when the key is not embedded, the picture does not decode or no canvas is set.
  const platform::CanvasImage* asset(std::string_view key);
  const platform::CanvasImage* avatar(std::string_view url);
  const platform::CanvasImage* app_glyph();

  std::size_t decoded_assets() const { return asset_sources_.size(); }
  std::size_t canvas_assets() const { return asset_images_.size(); }

 private:
  using Decoded = std::shared_ptr<const platform::BgraImage>;
  using Ready = std::shared_ptr<platform::CanvasImage>;
  const platform::CanvasImage* ready(BoundedImageCache<Ready>& cache, std::string_view key,
                                     const Decoded& source);

  platform::ImageDecoder& decoder_;
  AvatarCache* avatars_;
  platform::Canvas* canvas_ = nullptr;
  BoundedImageCache<Decoded> asset_sources_;
  BoundedImageCache<Ready> asset_images_;
  BoundedImageCache<Decoded> avatar_sources_;
  BoundedImageCache<Ready> avatar_images_;
};

}  // namespace orlu::native_overlay
