#include "platform/desktop/xcb_screen.h"

namespace orlu::platform::desktop {

Result<XcbScreen> connect_xcb_screen(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* connection =
      xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return error("cannot connect to the X display");
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return error("X screen not found");
  }
  return XcbScreen{connection, screens.data};
}

}  // namespace orlu::platform::desktop
