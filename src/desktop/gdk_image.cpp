/*
 * Turns the shell's raw RGBA bytes into a pixbuf once their count fits the size.
 */
#include "desktop/gdk_image.h"

namespace orlu::desktop {

GdkPixbuf* pixbuf_from_rgba(const shell::RgbaImage& image) {
  // Widening to size_t keeps the product from wrapping in 32 bits; 16 by 16 pixels need exactly
  // 1024 bytes.
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace orlu::desktop
