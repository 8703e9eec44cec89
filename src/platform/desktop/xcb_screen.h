// One XCB connection to a display and its default screen, and the atoms it names.
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::platform::desktop {

struct XcbScreen {
  xcb_connection_t* connection;  // owned by the caller, who disconnects it
  xcb_screen_t* screen;
};

// Connects to `display` (empty: $DISPLAY) and finds its default screen; on failure nothing
// stays open.
Result<XcbScreen> connect_xcb_screen(const std::string& display);

// The atom of `name`, interned when new; XCB_ATOM_NONE when the request fails.
xcb_atom_t intern_atom(xcb_connection_t* connection, std::string_view name);

}  // namespace orlu::platform::desktop
