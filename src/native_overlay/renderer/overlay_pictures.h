// The pictures a paint draws. Embedded pictures are decoded once, on the overlay thread (they
// are the program's own files), into a cache bounded by bytes; avatars come decoded from the
// avatar cache, whose threads did the work, so a paint never decodes one. Each picture is held
// once: the canvas draws from the decoded pixels in place.
// Only the overlay thread uses it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "native_overlay/assets/bounded_image_cache.h"
#include "native_overlay/avatar_cache/avatar_cache.h"
#include "platform/canvas.h"
#include "platform/image_decoder.h"

namespace orlu::native_overlay {

inline constexpr std::string_view kGlyphKey = "__orlu_monochrome_glyph";
// Decoded embedded pictures kept: a full match of ten different hero pools draws about 10 MiB
// of them (some 60 portraits of 144 KiB, medals and stars of 256 KiB).
inline constexpr std::size_t kAssetPixelBudget = 16 << 20;

class OverlayPictures {
 public:
  // `avatars` may be null (no avatars drawn); both must outlive this object.
  OverlayPictures(platform::ImageDecoder& decoder, AvatarCache* avatars);

  // Called at the start of every paint that draws. Canvas images belong to one canvas: a new
  // canvas lets them go (the decoded pictures stay). Avatars the previous paint did not draw
  // are let go too, so that only the players shown keep theirs.
  void use_canvas(platform::Canvas& canvas);
  void drop_canvas_images();

  // None when the key is not embedded, the picture does not decode, the avatar is not ready,
  // or no canvas is set.
  const platform::CanvasImage* asset(std::string_view key);
  const platform::CanvasImage* avatar(std::string_view url);
  const platform::CanvasImage* app_glyph();

  std::size_t decoded_assets() const { return assets_.size(); }
  std::size_t decoded_asset_bytes() const { return assets_.bytes(); }
  std::size_t canvas_assets() const;
  std::size_t avatars_held() const { return avatar_images_.size(); }

 private:
  using Decoded = std::shared_ptr<const platform::BgraImage>;
  using Ready = std::shared_ptr<platform::CanvasImage>;
  struct Picture {
    Decoded source;
    Ready image;  // of the current canvas; made on first use
  };
  struct AvatarImage {
    Picture picture;
    bool drawn = false;  // since the last paint began
  };
  static std::size_t bytes_of(const Picture& picture);
  const platform::CanvasImage* ready(Picture& picture);

  platform::ImageDecoder& decoder_;
  AvatarCache* avatars_;
  platform::Canvas* canvas_ = nullptr;
  BoundedImageCache<Picture> assets_{kAssetPixelBudget, &OverlayPictures::bytes_of};
  std::unordered_map<std::string, AvatarImage> avatar_images_;
};

}  // namespace orlu::native_overlay
