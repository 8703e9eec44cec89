#include "native_overlay/renderer/overlay_pictures.h"

#include "native_overlay/assets/embedded_assets.h"
#include "native_overlay/assets/image_decoding.h"
#include "native_overlay/assets/monochrome_glyph.h"

namespace orlu::native_overlay {
namespace {

Result<std::shared_ptr<const platform::BgraImage>> decode(platform::ImageDecoder& decoder,
                                                          std::span<const std::uint8_t> bytes) {
  auto image = decode_image_bytes(decoder, bytes);
  if (!image) {
    return Error{image.error()};
  }
  return std::shared_ptr<const platform::BgraImage>(
      std::make_shared<platform::BgraImage>(std::move(*image)));
}

Result<std::shared_ptr<const platform::BgraImage>> decode_asset(platform::ImageDecoder& decoder,
                                                                std::string_view key) {
  auto bytes = embedded_asset_bytes(key);
  if (!bytes) {
    return error("no such picture");
  }
  return decode(decoder, *bytes);
}

}  // namespace

OverlayPictures::OverlayPictures(platform::ImageDecoder& decoder, AvatarCache* avatars)
    : decoder_(decoder), avatars_(avatars) {}

void OverlayPictures::use_canvas(platform::Canvas& canvas) {
  if (canvas_ != &canvas) {
    drop_canvas_images();
    canvas_ = &canvas;
  }
}

void OverlayPictures::drop_canvas_images() {
  asset_images_.clear();
  avatar_images_.clear();
  canvas_ = nullptr;
}

const platform::CanvasImage* OverlayPictures::ready(BoundedImageCache<Ready>& cache,
                                                    std::string_view key, const Decoded& source) {
  if (canvas_ == nullptr) {
    return nullptr;
  }
  auto image = cache.get_or_create(key, [&]() -> Result<Ready> {
    Ready made = canvas_->make_image(*source);
    if (!made) {
      return error("picture not made");
    }
    return made;
  });
  return image ? image.value()->get() : nullptr;
}

const platform::CanvasImage* OverlayPictures::asset(std::string_view key) {
  auto source = asset_sources_.get_or_create(key, [&] { return decode_asset(decoder_, key); });
  return source ? ready(asset_images_, key, **source) : nullptr;
}

const platform::CanvasImage* OverlayPictures::avatar(std::string_view url) {
  if (avatars_ == nullptr) {
    return nullptr;
  }
  AvatarBytes bytes = avatars_->ready_image(url);
  if (!bytes) {
    return nullptr;
  }
  auto source = avatar_sources_.get_or_create(url, [&] {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    return decode(decoder_, std::span(data, bytes->size()));
  });
  return source ? ready(avatar_images_, url, **source) : nullptr;
}

const platform::CanvasImage* OverlayPictures::app_glyph() {
  auto icon = asset_sources_.get_or_create(kAppIconKey,
                                           [&] { return decode_asset(decoder_, kAppIconKey); });
  if (!icon) {
    return nullptr;
  }
  const Decoded source = **icon;
  auto glyph = asset_sources_.get_or_create(kGlyphKey, [&]() -> Result<Decoded> {
    auto copy = std::make_shared<platform::BgraImage>(*source);
    make_monochrome_glyph(copy->pixels, copy->width);
    return Decoded(std::move(copy));
  });
  return glyph ? ready(asset_images_, kGlyphKey, **glyph) : nullptr;
}

}  // namespace orlu::native_overlay
