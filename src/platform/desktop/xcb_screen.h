// One XCB connection to a display and its default screen.
#pragma once

#include <xcb/xcb.h>

#include <string>

#include "support/result.h"

namespace orlu::platform::desktop {

struct XcbScreen {
  xcb_connection_t* connection;  // owned by the caller, who disconnects it
  xcb_screen_t* screen;
};

// Connects to `display` (empty: $DISPLAY) and finds its default screen; on failure nothing
// stays open.
Result<XcbScreen> connect_xcb_screen(const std::string& display);

}  // namespace orlu::platform::desktop
