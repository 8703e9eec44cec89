/*
 * Reads and sets EWMH properties over a private X connection. Each public call locks the mutex,
 * resolves its atom and goes through an Impl helper that waits for the server's answer, so calls
 * from several threads run one after another. Absent or zero properties come back as no value,
 * while refused requests come back as an error with the X error code.
 */
#include "platform/desktop/x11_desktop.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/desktop/xcb_screen.h"

namespace orlu::platform::desktop {
namespace {

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Sent as the first data word of the activation message. Window managers that prevent focus
// stealing tend to refuse ordinary applications (source 1) more readily than pagers.
constexpr std::uint32_t kSourcePager = 2;

}  // namespace

// Owns the connection and closes it on destruction. The helpers take no lock themselves: the
// caller must already hold the mutex, which is not recursive.
struct X11Desktop::Impl {
  std::mutex mutex;
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_visualid_t visual = 0;

  ~Impl() {
    if (connection != nullptr) {
      xcb_disconnect(connection);
    }
  }

  xcb_atom_t atom(std::string_view name) { return intern_atom(connection, name); }

  // Asks for one 32-bit unit. A missing property replies with format 0 and one of another type
  // with an empty value, so both fail the check below, as does an error reply for a window that is
  // gone.
  std::optional<std::uint32_t> cardinal_property(xcb_window_t window, xcb_atom_t property,
                                                 xcb_atom_t type) {
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    if (value == 0) {
      return std::nullopt;
    }
    return value;
  }

  // Blocks for a round trip to the server, so the outcome is known on return. The error belongs to
  // the caller and is freed once its code is copied out.
  Status checked(xcb_void_cookie_t cookie, std::string_view what) {
    if (xcb_generic_error_t* failure = xcb_request_check(connection, cookie)) {
      const int code = failure->error_code;
      std::free(failure);
      return error(std::string(what) + " failed with X error " + std::to_string(code));
    }
    return {};
  }

  Status client_message(xcb_window_t window, xcb_atom_t type,
                        const std::array<std::uint32_t, 5>& data, std::string_view what) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) {
      event.data.data32[i] = data.at(i);
    }
    // Addressed to the root with the substructure masks, because the window manager listens there.
    // Success means that the X server took the event, not that the window was activated.
    return checked(xcb_send_event_checked(
                       connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event)),
                   what);
  }
};

Result<std::unique_ptr<X11Desktop>> X11Desktop::connect(const std::string& display) {
  auto impl = std::make_unique<Impl>();
  Result<XcbScreen> opened = connect_xcb_screen(display);
  if (!opened) {
    return Error{opened.error()};
  }
  // From here on Impl's destructor closes the connection.
  impl->connection = opened->connection;
  xcb_screen_t* const screen = opened->screen;
  impl->root = screen->root;
  impl->visual = screen->root_visual;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(impl)));
}

X11Desktop::X11Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11Desktop::~X11Desktop() = default;

std::optional<XWindowId> X11Desktop::active_window() {
  std::lock_guard<std::mutex> locked(impl_->mutex);
  return impl_->cardinal_property(impl_->root, impl_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
}

std::optional<std::uint32_t> X11Desktop::window_pid(XWindowId window) {
  std::lock_guard<std::mutex> locked(impl_->mutex);
  return impl_->cardinal_property(window, impl_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
}

Status X11Desktop::activate(XWindowId window) {
  std::lock_guard<std::mutex> locked(impl_->mutex);
  // The words are the source, the timestamp and the requester's own active window, 0 for none.
  return impl_->client_message(window, impl_->atom("_NET_ACTIVE_WINDOW"),
                               {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0}, "activation request");
}

Status X11Desktop::set_active_window_for_test(XWindowId window) {
  std::lock_guard<std::mutex> locked(impl_->mutex);
  return impl_->checked(xcb_change_property_checked(impl_->connection, XCB_PROP_MODE_REPLACE,
                                                    impl_->root, impl_->atom("_NET_ACTIVE_WINDOW"),
                                                    XCB_ATOM_WINDOW, 32, 1, &window),
                        "setting _NET_ACTIVE_WINDOW");
}

Result<XWindowId> X11Desktop::create_window_for_test(std::uint32_t pid) {
  std::lock_guard<std::mutex> locked(impl_->mutex);
  // The window belongs to this connection, so the server destroys it when the X11Desktop goes
  // away.
  const xcb_window_t window = xcb_generate_id(impl_->connection);
  if (Status created =
          impl_->checked(xcb_create_window_checked(
                             impl_->connection, XCB_COPY_FROM_PARENT, window, impl_->root, 0, 0, 10,
                             10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, impl_->visual, 0, nullptr),
                         "creating a window");
      !created) {
    return error(created.error());
  }
  if (Status set = impl_->checked(
          xcb_change_property_checked(impl_->connection, XCB_PROP_MODE_REPLACE, window,
                                      impl_->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid),
          "setting _NET_WM_PID");
      !set) {
    return error(set.error());
  }
  return window;
}

}  // namespace orlu::platform::desktop
