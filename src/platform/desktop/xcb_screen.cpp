/*
 * Opens an XCB connection, walks the server's screen list to the default one, and resolves atom
 * names with a blocking round trip.
 */
#include "platform/desktop/xcb_screen.h"

#include <cstdlib>

namespace orlu::platform::desktop {

Result<XcbScreen> connect_xcb_screen(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* connection =
      xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  // xcb_connect does not return null on failure but a connection in an error state, which still
  // has to be freed with xcb_disconnect.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return error("cannot connect to the X display");
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  // rem counts the screens left, the current one included, so 0 means the number lies past the
  // last screen.
  if (screens.rem == 0) {
    xcb_disconnect(connection);
    return error("X screen not found");
  }
  return XcbScreen{connection, screens.data};
}

xcb_atom_t intern_atom(xcb_connection_t* connection, std::string_view name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
      nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

}  // namespace orlu::platform::desktop
