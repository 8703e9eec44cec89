/*
 * Gives a paint its pictures as images of the current canvas. Embedded keys go through a bounded
 * cache that decodes on a miss; avatars arrive decoded and are held by URL. Both end in the same
 * step, which makes the canvas image on first use and hands out a borrowed pointer. That step
 * needs a canvas, so use_canvas comes before the lookups of a paint, and its sweep decides which
 * avatars stay held.
 */
#include "native_overlay/renderer/overlay_pictures.h"

#include <utility>

#include "native_overlay/assets/embedded_assets.h"
#include "native_overlay/assets/image_decoding.h"
#include "native_overlay/assets/monochrome_glyph.h"

namespace orlu::native_overlay {
namespace {

Result<platform::BgraImage> decode_asset(platform::ImageDecoder& decoder, std::string_view key) {
  auto bytes = embedded_asset_bytes(key);
  if (!bytes) {
    return error("no such picture");
  }
  return decode_image_bytes(decoder, *bytes);
}

}  // namespace

OverlayPictures::OverlayPictures(platform::ImageDecoder& decoder, AvatarCache* avatars)
    : decoder_(decoder), avatars_(avatars) {}

std::size_t OverlayPictures::bytes_of(const Picture& picture) {
  return picture.source ? picture.source->pixels.size() : 0;
}

void OverlayPictures::use_canvas(platform::Canvas& canvas) {
  if (canvas_ != &canvas) {
    drop_canvas_images();
    canvas_ = &canvas;
  }
  // The sweep comes before the marks are cleared: an entry still unmarked here was not asked for
  // since the previous call. Clearing first would drop every avatar.
  std::erase_if(avatar_images_, [](const auto& entry) { return !entry.second.drawn; });
  for (auto& [url, held] : avatar_images_) {
    held.drawn = false;
  }
}

void OverlayPictures::drop_canvas_images() {
  assets_.for_each([](Picture& picture) { picture.image.reset(); });
  avatar_images_.clear();
  // Canvases are told apart by address, so the pointer is forgotten too: a later canvas could be
  // allocated at the same address.
  canvas_ = nullptr;
}

std::size_t OverlayPictures::canvas_assets() const {
  std::size_t count = 0;
  assets_.for_each([&](const Picture& picture) { count += picture.image ? 1u : 0u; });
  return count;
}

const platform::CanvasImage* OverlayPictures::ready(Picture& picture) {
  if (canvas_ == nullptr) {
    return nullptr;
  }
  if (!picture.image) {
    picture.image = canvas_->make_shared_image(picture.source);
  }
  return picture.image.get();
}

const platform::CanvasImage* OverlayPictures::asset(std::string_view key) {
  auto picture = assets_.get_or_create(key, [&]() -> Result<Picture> {
    auto decoded = decode_asset(decoder_, key);
    if (!decoded) {
      return Error{decoded.error()};
    }
    return Picture{std::make_shared<const platform::BgraImage>(std::move(*decoded)), nullptr};
  });
  return picture ? ready(**picture) : nullptr;
}

const platform::CanvasImage* OverlayPictures::avatar(std::string_view url) {
  if (avatars_ == nullptr || canvas_ == nullptr) {
    return nullptr;
  }
  AvatarPicture decoded = avatars_->ready_picture(url);
  if (!decoded) {
    return nullptr;
  }
  AvatarImage& held = avatar_images_[std::string(url)];
  // A URL whose decoded picture was replaced gets a new entry without an image, so ready() makes
  // one from the new pixels instead of returning the old one.
  if (held.picture.source != decoded) {
    held.picture = Picture{std::move(decoded), nullptr};
  }
  held.drawn = true;
  return ready(held.picture);
}

// The glyph is made from the application icon, which is decoded for it and not kept.
const platform::CanvasImage* OverlayPictures::app_glyph() {
  auto glyph = assets_.get_or_create(kGlyphKey, [&]() -> Result<Picture> {
    auto icon = decode_asset(decoder_, kAppIconKey);
    if (!icon) {
      return Error{icon.error()};
    }
    // Works on the decoded pixels in place, so it has to run before they become shared and const.
    make_monochrome_glyph(icon->pixels, icon->width);
    return Picture{std::make_shared<const platform::BgraImage>(std::move(*icon)), nullptr};
  });
  return glyph ? ready(**glyph) : nullptr;
}

}  // namespace orlu::native_overlay
