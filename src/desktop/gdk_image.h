// The shell's RGBA images as GDK pixbufs.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/page_files.h"

namespace orlu::desktop {

// A new pixbuf holding a copy of `image` (the caller unrefs it), or null when the image is
// empty or its bytes do not match its size.
GdkPixbuf* pixbuf_from_rgba(const shell::RgbaImage& image);

}  // namespace orlu::desktop
