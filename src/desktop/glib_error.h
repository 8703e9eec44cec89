// GLib's errors as the program's: a short text, the GError freed.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::desktop {

// `what` followed by the error's message; takes and frees `failure` (which may be null).
inline Error glib_error(std::string_view what, GError* failure) {
  std::string text(what);
  text += failure != nullptr ? failure->message : "unknown error";
  g_clear_error(&failure);
  return Error{std::move(text)};
}

}  // namespace orlu::desktop
