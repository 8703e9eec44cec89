// What window tests ask of the X server beyond X11Desktop: the managed windows and their state.
#pragma once

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/xcb_screen.h"

namespace orlu::testing {

// A rectangle on the screen or in a window, in pixels.
struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ScreenBox& box) {
    return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
  }
};

inline int area(const std::vector<ScreenBox>& boxes) {
  int total = 0;
  for (const ScreenBox& box : boxes) {
    total += box.width * box.height;
  }
  return total;
}

class XQueries {
 public:
  explicit XQueries(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~XQueries() { xcb_disconnect(connection_); }

  std::vector<xcb_window_t> windows(const char* list_name) {
    std::vector<xcb_window_t> out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, atom(list_name), XCB_ATOM_WINDOW, 0, 1024),
        nullptr);
    if (reply != nullptr) {
      const int count = xcb_get_property_value_length(reply) / 4;
      const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
      out.assign(ids, ids + count);
      std::free(reply);
    }
    return out;
  }

  // Openbox announces itself early but publishes its client list only once its start-up is
  // done; a window mapped before that is managed but never focused.
  bool window_manager_ready() {
    if (windows("_NET_SUPPORTING_WM_CHECK").empty()) {
      return false;
    }
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 0),
        nullptr);
    const bool listed = reply != nullptr && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return listed;
  }

  bool viewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool result = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return result;
  }

  // Whether the window manager has handled every event that reached it before this call, within
  // `patience`: it handles its events in order, and answers a frame-extents request for a fresh
  // window of ours by setting that window's _NET_FRAME_EXTENTS.
  bool window_manager_caught_up(std::chrono::milliseconds patience) {
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection_);
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
      xcb_get_property_reply_t* reply = xcb_get_property_reply(
          connection_, xcb_get_property(connection_, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4),
          nullptr);
      answered = reply != nullptr && reply->type != XCB_ATOM_NONE;
      std::free(reply);
      if (!answered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    return answered;
  }

  // Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection.
  bool compositor_running() {
    auto* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("_NET_WM_CM_S0")), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
  }

  // The window's input region (the points that take clicks) as rectangles.
  std::vector<ScreenBox> input_region(xcb_window_t window) {
    return shape_rectangles(window, XCB_SHAPE_SK_INPUT);
  }

  // The window's visible shape (the whole window when it has none).
  std::vector<ScreenBox> bounding_shape(xcb_window_t window) {
    return shape_rectangles(window, XCB_SHAPE_SK_BOUNDING);
  }

  std::vector<ScreenBox> shape_rectangles(xcb_window_t window, xcb_shape_sk_t kind) {
    std::vector<ScreenBox> out;
    auto* reply = xcb_shape_get_rectangles_reply(
        connection_, xcb_shape_get_rectangles(connection_, window, kind), nullptr);
    if (reply != nullptr) {
      const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(reply);
      for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i) {
        out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
      }
      std::free(reply);
    }
    return out;
  }

 protected:
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }

 private:
  xcb_atom_t atom(const char* name) { return platform::desktop::intern_atom(connection_, name); }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

}  // namespace orlu::testing
