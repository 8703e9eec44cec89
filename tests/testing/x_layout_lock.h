// Locks the X server's core keyboard to one of its layouts, as a user's layout switch would.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
// xcb/xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace orlu::testing {

// `index` 0 is the first layout; false when the server has no XKB or refuses the lock.
inline bool lock_keyboard_layout(xcb_connection_t* connection, std::uint8_t index) {
  auto* used =
      xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr);
  const bool supported = used != nullptr && used->supported != 0;
  std::free(used);
  if (!supported) {
    return false;
  }
  xcb_generic_error_t* failed = xcb_request_check(
      connection, xcb_xkb_latch_lock_state_checked(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1,
                                                   index, 0, 0, 0));
  std::free(failed);
  return failed == nullptr;
}

}  // namespace orlu::testing
