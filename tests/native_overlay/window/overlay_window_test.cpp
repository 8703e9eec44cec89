// The overlay window for real under an Xvfb of the test's own, with openbox as window manager,
// xcompmgr as compositor (when installed) and a stand-in game: it lies over the game's client
// area and follows it, hides behind another program, lets clicks outside its controls reach the
// game, expands on its toggle and turns typing into actions.
#include <cairo.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/controller/overlay_input.h"
#include "native_overlay/dota_window/dota_window.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/overlay_test_doubles.h"
#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/window/x11_overlay_runner.h"
#include "platform/desktop/x11_desktop.h"
#include "platform/desktop/xcb_screen.h"
#include "testing/active_window.h"
#include "testing/map_environment.h"
#include "testing/temp_dir.h"
#include "testing/test_child.h"
#include "testing/x_layout_lock.h"
#include "testing/x_queries.h"
#include "testing/xvfb_server.h"

namespace orlu::native_overlay {
namespace {

using namespace std::chrono_literals;
using orlu::testing::find_in_path;
using orlu::testing::TestChild;

constexpr auto kPatience = 30s;

template <class Condition>
bool eventually(Condition condition) {
  return orlu::testing::eventually(condition, kPatience);
}

using Box = orlu::testing::ScreenBox;
using orlu::testing::area;

// The test's own connection: window geometry, input shapes, focus, pointer events on the game,
// a window of another program, and screenshots.
class XProbe : public orlu::testing::XQueries {
 public:
  explicit XProbe(const std::string& display) : XQueries(display) {}

  std::optional<Box> box_on_screen(xcb_window_t window) {
    auto* geometry =
        xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr);
    auto* origin = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window, root(), 0, 0), nullptr);
    std::optional<Box> box;
    if (geometry != nullptr && origin != nullptr) {
      box = Box{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }
    std::free(geometry);
    std::free(origin);
    return box;
  }

  xcb_window_t input_focus() {
    auto* reply =
        xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : 0;
    std::free(reply);
    return focus;
  }

  // Asks the window manager to move a managed window.
  void move(xcb_window_t window, int x, int y) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection());
  }

  // The game's button presses come to this connection from now on.
  void watch_presses(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
    xcb_change_window_attributes(connection(), window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection());
  }

  // The next button press on a watched window within the patience.
  std::optional<xcb_window_t> next_press() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection())) {
        const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
        const xcb_window_t window =
            press ? reinterpret_cast<xcb_button_press_event_t*>(event)->event : 0;
        std::free(event);
        if (press) {
          return window;
        }
      }
      pollfd fd{xcb_get_file_descriptor(connection()), POLLIN, 0};
      (void)poll(&fd, 1, 100);
    }
    return std::nullopt;
  }

  // Gives the last key code that has no keysym `keysym`, as a layout with that character would.
  bool map_spare_key(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection());
    const xcb_keycode_t first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    auto* map = xcb_get_keyboard_mapping_reply(
        connection(), xcb_get_keyboard_mapping(connection(), first, count), nullptr);
    if (map == nullptr) {
      return false;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    std::optional<xcb_keycode_t> spare;
    for (int code = count - 1; code >= 0 && !spare; --code) {
      if (std::all_of(syms + code * per, syms + (code + 1) * per,
                      [](xcb_keysym_t s) { return s == 0; })) {
        spare = static_cast<xcb_keycode_t>(first + code);
      }
    }
    std::free(map);
    if (!spare) {
      return false;
    }
    xcb_generic_error_t* failed = xcb_request_check(
        connection(), xcb_change_keyboard_mapping_checked(connection(), 1, *spare, 1, &keysym));
    std::free(failed);
    return failed == nullptr;
  }

  // Destroys another client's window, as any client may.
  void destroy(xcb_window_t window) {
    xcb_destroy_window(connection(), window);
    xcb_flush(connection());
  }

  // Sets a text property on the root window, as xrdb does for RESOURCE_MANAGER.
  void set_root_text(xcb_atom_t property, const std::string& text) {
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, root(), property, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
    xcb_flush(connection());
  }

  // Becomes the screen's XSETTINGS manager with these settings and announces it, as a desktop's
  // settings daemon does.
  void start_xsettings_manager(const std::vector<std::uint8_t>& settings) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const xcb_window_t owner = xcb_generate_id(connection());
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, owner, root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const xcb_atom_t property = platform::desktop::intern_atom(connection(), "_XSETTINGS_SETTINGS");
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, owner, property, property, 8,
                        static_cast<std::uint32_t>(settings.size()), settings.data());
    const xcb_atom_t selection = platform::desktop::intern_atom(connection(), "_XSETTINGS_S0");
    xcb_set_selection_owner(connection(), owner, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.window = root();
    message.format = 32;
    message.type = platform::desktop::intern_atom(connection(), "MANAGER");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = selection;
    message.data.data32[2] = owner;
    xcb_send_event(connection(), 0, root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection());
  }

  // Maps a managed window of "another program" (no _NET_WM_PID of the game).
  xcb_window_t map_other_window() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const xcb_window_t window = xcb_generate_id(connection());
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, root(), 0, 0, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection(), window);
    xcb_flush(connection());
    return window;
  }

  // The root's children from the bottom of the stack to its top.
  std::vector<xcb_window_t> stacking() {
    auto* tree = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), root()), nullptr);
    std::vector<xcb_window_t> children;
    if (tree != nullptr) {
      const xcb_window_t* first = xcb_query_tree_children(tree);
      children.assign(first, first + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return children;
  }

  // The root's child that holds `window`: its frame where the window manager reparented it.
  xcb_window_t top_level_of(xcb_window_t window) {
    for (;;) {
      auto* tree =
          xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr);
      const xcb_window_t parent = tree != nullptr ? tree->parent : root();
      std::free(tree);
      if (parent == root() || parent == XCB_WINDOW_NONE) {
        return window;
      }
      window = parent;
    }
  }

  // Whether the root's children hold `windows` in this order, bottom to top (others may lie
  // between them).
  bool stacked_bottom_to_top(const std::vector<xcb_window_t>& windows) {
    const std::vector<xcb_window_t> order = stacking();
    auto from = order.begin();
    for (const xcb_window_t window : windows) {
      from = std::find(from, order.end(), window);
      if (from == order.end()) {
        return false;
      }
    }
    return true;
  }

  // Maps a window of another program in one colour: a popup the window manager leaves alone
  // (override-redirect) or a managed window, at `box` of the screen.
  xcb_window_t map_coloured_window(const Box& box, std::uint32_t colour, bool popup) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    const xcb_window_t window = xcb_generate_id(connection());
    const std::uint32_t values[] = {colour, popup ? 1U : 0U};
    xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, root(),
                      static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y),
                      static_cast<std::uint16_t>(box.width), static_cast<std::uint16_t>(box.height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection(), window);
    xcb_flush(connection());
    return window;
  }

  // Asks for a managed window to be raised to the top, as a program does for its own window
  // without asking for the keyboard.
  void raise(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection());
  }

  // Names the process that owns the window, as a program does when it sets _NET_WM_PID.
  void set_pid(xcb_window_t window, pid_t pid) {
    const auto value = static_cast<std::uint32_t>(pid);
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window,
                        platform::desktop::intern_atom(connection(), "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection());
  }

  // The window's map and unmap notices come to this connection from now on.
  void watch_mapping(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection(), window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection());
  }

  // Whether an unmap notice has come since the watch began (it reads every waiting event).
  bool saw_unmap() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection())) {
      note(event);
    }
    return unmapped_;
  }

  // The game's key presses come to this connection from now on (any client may select them).
  void watch_keys(xcb_window_t window) {
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_change_window_attributes(connection(), window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection());
  }

  // Whether a key press reaches a watched window within the patience.
  bool key_pressed_on(xcb_window_t window) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection())) {
        const bool pressed = (event->response_type & 0x7F) == XCB_KEY_PRESS &&
                             reinterpret_cast<xcb_key_press_event_t*>(event)->event == window;
        note(event);
        if (pressed) {
          return true;
        }
      }
      pollfd fd{xcb_get_file_descriptor(connection()), POLLIN, 0};
      (void)poll(&fd, 1, 100);
    }
    return false;
  }

  // Locks the keyboard to its second layout, as a layout switch would.
  bool lock_second_layout() { return orlu::testing::lock_keyboard_layout(connection(), 1); }

  // The pixels of `drawable` inside `box` (the screen's for the root), or null; freed by the
  // caller.
  xcb_get_image_reply_t* image_of(xcb_drawable_t drawable, const Box& box) {
    return xcb_get_image_reply(
        connection(),
        xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                      static_cast<std::int16_t>(box.x), static_cast<std::int16_t>(box.y),
                      static_cast<std::uint16_t>(box.width), static_cast<std::uint16_t>(box.height),
                      ~0U),
        nullptr);
  }

  // Remembers an unmap notice among the events read, and frees the event.
  void note(xcb_generic_event_t* event) {
    unmapped_ = unmapped_ || (event->response_type & 0x7F) == XCB_UNMAP_NOTIFY;
    std::free(event);
  }

  static bool write_png(xcb_get_image_reply_t* image, const Box& box,
                        const std::filesystem::path& file) {
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        xcb_get_image_data(image), CAIRO_FORMAT_RGB24, box.width, box.height, box.width * 4);
    const bool written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
  }

  // What a screen without a compositor shows of `window` over the screen's pixels (the root's
  // own image of a window of another depth is undefined): inside the window's visible shape its
  // own pixels, alpha ignored, elsewhere the screen's.
  bool screenshot_without_compositor(xcb_window_t window, const Box& box,
                                     const std::filesystem::path& file) {
    auto* screen = image_of(root(), box);
    auto* own = image_of(window, Box{0, 0, box.width, box.height});
    bool written = false;
    if (screen != nullptr && own != nullptr) {
      auto* pixels = reinterpret_cast<std::uint32_t*>(xcb_get_image_data(screen));
      const auto* drawn = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(own));
      for (const Box& b : bounding_shape(window)) {
        for (int y = std::max(b.y, 0); y < std::min(b.y + b.height, box.height); ++y) {
          for (int x = std::max(b.x, 0); x < std::min(b.x + b.width, box.width); ++x) {
            const auto at = static_cast<std::size_t>(y * box.width + x);
            pixels[at] = drawn[at];
          }
        }
      }
      written = write_png(screen, box, file);
    }
    std::free(screen);
    std::free(own);
    return written;
  }

  // The screen's pixels inside `box` as a PNG file.
  bool screenshot(const Box& box, const std::filesystem::path& file) {
    auto* image = image_of(root(), box);
    const bool written = image != nullptr && write_png(image, box, file);
    std::free(image);
    return written;
  }

 private:
  bool unmapped_ = false;
};

class OverlayWindowTest : public ::testing::Test {
 protected:
  // Whether the desktop has a compositing manager (where xcompmgr is installed).
  virtual bool with_compositor() const { return true; }

  void SetUp() override {
    // Each test ends its display under the running overlay; a write the overlay thread makes
    // to the closed connection must come back as an error that ends its loop, not kill the run.
    std::signal(SIGPIPE, SIG_IGN);
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
      if (find_in_path(tool).empty()) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    server_ = orlu::testing::XvfbServer::start();
    ASSERT_NE(server_, nullptr);
    display_env_ = "DISPLAY=" + server_->display();
    openbox_ = TestChild::start({find_in_path("openbox"), "--sm-disable"}, {display_env_});
    ASSERT_TRUE(openbox_.has_value());
    orlu::testing::XQueries queries(server_->display());
    ASSERT_TRUE(eventually([&] { return queries.window_manager_ready(); }));
    probe_ = std::make_unique<XProbe>(server_->display());
    if (with_compositor() && !find_in_path("xcompmgr").empty()) {
      compositor_ = TestChild::start({find_in_path("xcompmgr")}, {display_env_});
      ASSERT_TRUE(compositor_.has_value());
      ASSERT_TRUE(eventually([&] { return probe_->compositor_running(); }));
    }
    auto desktop = platform::desktop::X11Desktop::connect(server_->display());
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    desktop_ = std::move(*desktop);

    ASSERT_NO_FATAL_FAILURE(start_game());

    // A compose table of the test's own, whatever the machine's locale.
    const std::filesystem::path table = compose_dir_.path() / "compose";
    std::FILE* out = std::fopen(table.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("<dead_acute> <e> : \"\xC3\xA9\"\n", out);
    std::fclose(out);
    keyboard_env_.values = {{"XCOMPOSEFILE", table.string()}, {"LANG", "C"}};

    controller_ = std::make_shared<NativeOverlayController>(
        true, x11_overlay_window_runner(server_->display(), keyboard_env_));
    controller_->attach_app_handle(sink_);
    ASSERT_TRUE(controller_->start(store_));
    ASSERT_TRUE(eventually([&] { return controller_->overlay_window() != 0; })) << lines_text();
    overlay_ = static_cast<xcb_window_t>(controller_->overlay_window());
  }

  void TearDown() override {
    game_.reset();
    compositor_.reset();
    openbox_.reset();
    probe_.reset();
    desktop_.reset();
    // The overlay's loop ends with the display; the thread then marks the window gone.
    server_.reset();
    if (controller_) {
      EXPECT_TRUE(eventually([&] { return !controller_->started(); })) << lines_text();
    }
  }

  // Starts the stand-in game (options: its window's size) and waits for its window to be the
  // active one.
  void start_game(std::vector<std::string> options = {}) {
    options.insert(options.begin(), ORLU_STAND_IN_GAME);
    game_ = TestChild::start(options, {display_env_});
    ASSERT_TRUE(game_.has_value());
    const auto active =
        orlu::testing::wait_for_active_window_of(*desktop_, game_->pid(), kPatience);
    ASSERT_TRUE(active.has_value());
    game_window_ = *active;
  }

  bool has_line(const std::string& line) {
    for (const std::string& written : lines_.lines()) {
      if (written == line) {
        return true;
      }
    }
    return false;
  }
  std::string lines_text() {
    std::string text;
    for (const std::string& line : lines_.lines()) {
      text += line + "\n";
    }
    return text;
  }

  std::string found_line() {
    return "NATIVE_DOTA_FOUND pid=" + std::to_string(game_->pid()) +
           " hwnd=" + window_handle_text(game_window_);
  }

  // The overlay shown exactly over the game's client area.
  bool over_the_game() {
    return probe_->viewable(overlay_) &&
           probe_->box_on_screen(overlay_) == probe_->box_on_screen(game_window_);
  }

  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return orlu::testing::run_program(argv, {display_env_});
  }

  // Whether the overlay's input region holds a point of its client area.
  bool takes_mouse_at(int x, int y) {
    for (const Box& b : probe_->input_region(overlay_)) {
      if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) {
        return true;
      }
    }
    return false;
  }

  // Clicks at a point of the overlay's client area.
  void click_at(int x, int y) {
    const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
    ASSERT_EQ(
        xdotool({"mousemove", std::to_string(box.x + x), std::to_string(box.y + y), "click", "1"}),
        0);
  }

  // A point of the first control of `kind` in the layout the overlay shows for `state` that a
  // click there hits (its centre where nothing drawn over it takes that): none when it has none.
  std::optional<std::pair<int, int>> centre_of(HitKind kind, const OverlayViewState& state,
                                               const NativeOverlayState* stored) {
    const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
    const std::optional<OverlayView> view = build_overlay_view(stored);
    // The layout's DIP are `scale` pixels where it is drawn smaller to fit the window.
    const double scale = layout_scale(box.width, box.height, 1);
    const HitList hits = overlay_hit_list(
        layout_input(state, layout_client(box.width, box.height, 1), view ? &*view : nullptr));
    const auto pixel = [scale](double x, double y) {
      return std::pair{static_cast<int>(x * scale), static_cast<int>(y * scale)};
    };
    const auto hits_kind = [&](double x, double y) {
      const std::optional<OverlayHitTarget> target = hit_test(hits, {x, y});
      return target && target->kind == kind;
    };
    for (const HitEntry& entry : hits) {
      if (entry.kind != kind) {
        continue;
      }
      const Rect& r = entry.rect;
      if (hits_kind((r.left + r.right) / 2, (r.top + r.bottom) / 2)) {
        return pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      }
      for (double y = std::ceil(r.top) + 1; y < r.bottom; y += 4) {
        for (double x = std::ceil(r.left) + 1; x < r.right; x += 4) {
          if (hits_kind(x, y)) {
            return pixel(x, y);
          }
        }
      }
    }
    return std::nullopt;
  }

  // Whether the window's input region is that of the layout for `state`: the overlay shows it.
  bool shows(const OverlayViewState& state, const NativeOverlayState* stored) {
    const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
    const std::optional<OverlayView> view = build_overlay_view(stored);
    const std::vector<PixelRect> expected = input_region_pixels(
        overlay_hit_list(
            layout_input(state, layout_client(box.width, box.height, 1), view ? &*view : nullptr)),
        box.width, box.height, layout_scale(box.width, box.height, 1));
    std::vector<Box> boxes;
    for (const PixelRect& r : expected) {
      boxes.push_back({r.x, r.y, r.width, r.height});
    }
    // The server keeps the region in rectangles of its own: compare the pixels.
    const auto pixels = [&](const std::vector<Box>& rects) {
      std::vector<bool> inside(static_cast<std::size_t>(box.width * box.height));
      for (const Box& r : rects) {
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, box.height); ++y) {
          for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, box.width); ++x) {
            inside[static_cast<std::size_t>(y * box.width + x)] = true;
          }
        }
      }
      return inside;
    };
    return pixels(probe_->input_region(overlay_)) == pixels(boxes);
  }

  // Offers `state` above the stored revision and tells the overlay.
  void publish(NativeOverlayState state) {
    if (const NativeOverlayStore::Snapshot stored = store_->snapshot()) {
      state.revision = stored->revision + 1;
    }
    ASSERT_TRUE(store_->offer(std::move(state)).ok());
    controller_->notify_overlay_state_changed();
  }

  // Opens the settings in the expanded overlay and starts the hotkey capture there, which takes
  // the keyboard (a capture whose row is not drawn takes none).
  void start_hotkey_capture() {
    NativeOverlayState capturing = testing::plain_match_state();
    capturing.settings = testing::full_native_state().settings;
    publish(capturing);
    if (!controller_->expanded()) {
      ASSERT_TRUE(controller_->toggle_expanded());
    }
    // The open settings take the mouse everywhere once they are drawn.
    ASSERT_TRUE(eventually([&] {
      const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
      return box.width > 1 && area(probe_->input_region(overlay_)) == box.width * box.height;
    }));
    capturing.settings.hotkey_capture = true;
    publish(capturing);
    ASSERT_TRUE(eventually([&] { return probe_->input_focus() == overlay_; })) << lines_text();
  }

  // Opens the search in an expanded overlay and clicks its field, which takes the keyboard.
  void focus_search_field() {
    NativeOverlayState searching = testing::plain_match_state();
    searching.search = testing::full_native_state().search;
    publish(searching);
    // The window has taken the search in (an expanded overlay's region may take the field's
    // point before), and an input that ended has handed the keyboard back to the game first.
    ASSERT_NO_FATAL_FAILURE(await_hit_report());
    ASSERT_TRUE(eventually([&] { return probe_->input_focus() != overlay_; }));
    if (!controller_->expanded()) {
      ASSERT_TRUE(controller_->toggle_expanded());
    }
    OverlayViewState expanded;
    expanded.expanded = true;
    const NativeOverlayStore::Snapshot stored = store_->snapshot();
    const auto field = centre_of(HitKind::kSearchField, expanded, stored.get());
    ASSERT_TRUE(field.has_value());
    // The expanded layout is in place once its region takes the field's point.
    ASSERT_TRUE(eventually([&] { return takes_mouse_at(field->first, field->second); }));
    click_at(field->first, field->second);
    ASSERT_TRUE(eventually([&] { return probe_->input_focus() == overlay_; })) << lines_text();
  }

  // Shows the ready match with the footer's feedback popover open and clicks into its field, which
  // then holds the keyboard; `writing` is the state shown.
  void click_into_the_feedback_field(NativeOverlayState& writing) {
    ASSERT_NO_FATAL_FAILURE(restart_game_taller());
    writing = testing::plain_match_state();
    writing.footer.popover = NativeFooterPopover::kFeedback;
    writing.footer.feedback_status = NativeFeedbackStatus::kEditing;
    publish(writing);
    ASSERT_TRUE(controller_->toggle_expanded());
    OverlayViewState view;
    view.expanded = true;
    view.session_view = false;
    view.tracked_match_id = writing.match_context->match_id;
    const NativeOverlayStore::Snapshot stored = store_->snapshot();
    const auto field = centre_of(HitKind::kFeedbackField, view, stored.get());
    ASSERT_TRUE(field.has_value());
    ASSERT_TRUE(eventually([&] { return shows(view, stored.get()); }));
    click_at(field->first, field->second);
    ASSERT_TRUE(eventually([&] { return probe_->input_focus() == overlay_; })) << lines_text();
  }

  // Ends the first game and starts one whose window is 1280 x 1000, with the overlay over it.
  void restart_game_taller() {
    ASSERT_TRUE(eventually([&] { return over_the_game(); }));
    game_.reset();
    ASSERT_TRUE(eventually([&] { return has_line("NATIVE_DOTA_LOST"); })) << lines_text();
    ASSERT_NO_FATAL_FAILURE(start_game({"-w", "1280", "-h", "1000"}));
    ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  }

  // The keyboard comes back to the game with the overlay never unmapped on the way (the mapping
  // is watched from before the input ended).
  void expect_keyboard_back_while_mapped() {
    bool unmapped = false;
    ASSERT_TRUE(eventually([&] {
      unmapped = unmapped || probe_->saw_unmap();
      return unmapped || probe_->input_focus() == game_window_;
    }));
    EXPECT_FALSE(unmapped);
    EXPECT_EQ(probe_->input_focus(), game_window_);
  }

  // A key the player types now goes to the game, not to a field of the overlay.
  void expect_keys_reach_the_game() {
    probe_->watch_keys(game_window_);
    const std::size_t sent = sink_->events().size();
    ASSERT_EQ(xdotool({"key", "w"}), 0);
    EXPECT_TRUE(probe_->key_pressed_on(game_window_));
    ASSERT_NO_FATAL_FAILURE(await_hit_report());
    EXPECT_EQ(sink_->events().size(), sent) << "the overlay sent an action for the game's key";
  }

  // The window's next tracking step keeps the overlay shown too.
  void expect_shown_after_next_step() {
    ASSERT_NO_FATAL_FAILURE(await_hit_report());
    EXPECT_FALSE(probe_->saw_unmap());
    EXPECT_TRUE(probe_->viewable(overlay_));
  }

  // Waits for the window's answer to a hit report asked now: it comes after the window's next
  // tracking step, so what that step decided is in place.
  void await_hit_report() {
    const std::size_t before = reports();
    ASSERT_TRUE(controller_->request_hit_report());
    controller_->notify_overlay_state_changed();
    ASSERT_TRUE(eventually([&] { return reports() > before; })) << lines_text();
  }
  std::size_t reports() {
    std::size_t count = 0;
    for (const std::string& line : lines_.lines()) {
      count += line.starts_with("TEST_OVERLAY_HITS ") ? 1U : 0U;
    }
    return count;
  }

  // The actions named `name` sent so far.
  std::vector<nlohmann::json> values_of_action(const std::string& name) {
    std::vector<nlohmann::json> found;
    for (const auto& [event, payload] : sink_->events()) {
      if (payload.at("action") == name) {
        found.push_back(payload);
      }
    }
    return found;
  }

  // The values of the actions named `name` sent so far.
  std::vector<std::string> values_of(const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [event, payload] : sink_->events()) {
      if (payload.at("action") == name && payload.at("value").is_string()) {
        values.push_back(payload.at("value").get<std::string>());
      }
    }
    return values;
  }

  orlu::testing::TempDir compose_dir_;
  orlu::testing::MapEnvironment keyboard_env_;
  testing::CapturedLines lines_;
  std::shared_ptr<testing::RecordingSink> sink_ = std::make_shared<testing::RecordingSink>();
  std::shared_ptr<NativeOverlayStore> store_ = std::make_shared<NativeOverlayStore>();
  std::unique_ptr<orlu::testing::XvfbServer> server_;
  std::string display_env_;
  std::optional<TestChild> openbox_;
  std::optional<TestChild> compositor_;
  std::unique_ptr<XProbe> probe_;
  std::unique_ptr<platform::desktop::X11Desktop> desktop_;
  std::optional<TestChild> game_;
  xcb_window_t game_window_ = 0;
  std::shared_ptr<NativeOverlayController> controller_;
  xcb_window_t overlay_ = 0;
};

TEST_F(OverlayWindowTest, LiesOverTheGameFollowsItAndHidesBehindAnotherProgram) {
  EXPECT_TRUE(has_line("NATIVE_HWND_CREATED hwnd=" + window_handle_text(overlay_)));
  ASSERT_TRUE(eventually([&] { return has_line(found_line()); })) << lines_text();
  ASSERT_TRUE(eventually([&] { return over_the_game(); }))
      << probe_->box_on_screen(overlay_).value_or(Box{}) << " over "
      << probe_->box_on_screen(game_window_).value_or(Box{});
  EXPECT_EQ(has_line("NATIVE_NO_COMPOSITOR the overlay's panels are drawn opaque; start a "
                     "compositing manager for transparency"),
            !compositor_.has_value());

  // The game moves: the overlay follows.
  const Box before = probe_->box_on_screen(game_window_).value_or(Box{});
  probe_->move(game_window_, before.x + 120, before.y + 70);
  ASSERT_TRUE(eventually([&] {
    return probe_->box_on_screen(game_window_) != before && over_the_game();
  })) << probe_->box_on_screen(overlay_).value_or(Box{});

  // Another program comes to the front: the overlay hides.
  const xcb_window_t other = probe_->map_other_window();
  ASSERT_TRUE(eventually([&] { return desktop_->active_window() == other; }));
  EXPECT_TRUE(eventually([&] { return !probe_->viewable(overlay_); }));

  // The game back in front: shown again.
  ASSERT_TRUE(desktop_->activate(game_window_).ok());
  EXPECT_TRUE(eventually([&] { return over_the_game(); }));

  // The game ends: lost once, hidden.
  const std::size_t found_count = lines_.lines().size();
  game_.reset();
  EXPECT_TRUE(eventually([&] { return has_line("NATIVE_DOTA_LOST"); })) << lines_text();
  EXPECT_TRUE(eventually([&] { return !probe_->viewable(overlay_); }));
  EXPECT_GE(lines_.lines().size(), found_count);
}

// The desktop's window list is read again only after it changes: a game that starts while the
// overlay searches is still found.
TEST_F(OverlayWindowTest, AGameStartedWhileSearchingIsFound) {
  ASSERT_TRUE(eventually([&] { return has_line(found_line()); })) << lines_text();
  game_.reset();
  ASSERT_TRUE(eventually([&] { return has_line("NATIVE_DOTA_LOST"); })) << lines_text();
  ASSERT_TRUE(eventually([&] { return !probe_->viewable(overlay_); }));

  ASSERT_NO_FATAL_FAILURE(start_game());
  EXPECT_TRUE(eventually([&] { return has_line(found_line()); })) << lines_text();
  EXPECT_TRUE(eventually([&] { return over_the_game(); }));
}

// The owners of the listed windows are remembered between searches, but a window that names its
// process after it was listed is seen: a game window that does so is found.
TEST_F(OverlayWindowTest, AWindowThatNamesItsProcessLateIsFound) {
  ASSERT_TRUE(eventually([&] { return has_line(found_line()); })) << lines_text();
  const xcb_window_t late = probe_->map_other_window();
  ASSERT_TRUE(eventually(
      [&] { return std::ranges::count(probe_->windows("_NET_CLIENT_LIST"), late) == 1; }));
  // The game's window goes while its process stays; the searches that follow read the listed
  // windows' owners, the late window's none.
  probe_->destroy(game_window_);
  ASSERT_TRUE(eventually([&] { return has_line("NATIVE_DOTA_LOST"); })) << lines_text();
  ASSERT_NO_FATAL_FAILURE(await_hit_report());
  ASSERT_NO_FATAL_FAILURE(await_hit_report());

  probe_->set_pid(late, game_->pid());
  EXPECT_TRUE(eventually([&] {
    return has_line("NATIVE_DOTA_FOUND pid=" + std::to_string(game_->pid()) +
                    " hwnd=" + window_handle_text(late));
  })) << lines_text();
}

TEST_F(OverlayWindowTest, ClicksOutsideTheControlsReachTheGameAndTheToggleExpands) {
  ASSERT_TRUE(store_->offer(testing::plain_match_state()).ok());
  controller_->notify_overlay_state_changed();
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  // Collapsed, only the toggle takes the mouse.
  ASSERT_TRUE(eventually([&] { return !probe_->input_region(overlay_).empty(); }));
  const int collapsed_area = area(probe_->input_region(overlay_));

  probe_->watch_presses(game_window_);
  const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
  click_at(box.width / 2, box.height / 2);
  EXPECT_EQ(probe_->next_press(), game_window_);

  OverlayViewState collapsed;
  const NativeOverlayStore::Snapshot stored = store_->snapshot();
  const auto toggle = centre_of(HitKind::kToggleExpanded, collapsed, stored.get());
  ASSERT_TRUE(toggle.has_value());
  click_at(toggle->first, toggle->second);
  ASSERT_TRUE(eventually([&] { return controller_->expanded(); }));
  ASSERT_TRUE(eventually([&] { return area(probe_->input_region(overlay_)) > collapsed_area; }));

  const std::filesystem::path folder = ORLU_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(probe_->screenshot(probe_->box_on_screen(game_window_).value_or(Box{}),
                                 folder / "overlay-expanded.png"));
}

TEST_F(OverlayWindowTest, AHitReportDescribesTheNextPaintsInputRegion) {
  ASSERT_TRUE(store_->offer(testing::plain_match_state()).ok());
  controller_->notify_overlay_state_changed();
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  ASSERT_TRUE(eventually([&] { return !probe_->input_region(overlay_).empty(); }));

  ASSERT_TRUE(controller_->request_hit_report());
  std::string report;
  ASSERT_TRUE(eventually([&] {
    for (const std::string& line : lines_.lines()) {
      if (line.starts_with("TEST_OVERLAY_HITS ")) {
        report = line.substr(18);
      }
    }
    return !report.empty();
  })) << lines_text();
  // Collapsed: the toggle square alone, in the pixels the window's input region takes.
  const std::vector<Box> region = probe_->input_region(overlay_);
  ASSERT_EQ(region.size(), 1u);
  const Box& b = region[0];
  EXPECT_EQ(report, "[{\"kind\":\"ToggleExpanded\",\"text\":null,\"box\":[" + std::to_string(b.x) +
                        "," + std::to_string(b.y) + "," + std::to_string(b.width) + "," +
                        std::to_string(b.height) + "]}]");
  EXPECT_FALSE(controller_->hit_report_pending());
}

TEST_F(OverlayWindowTest, TypingIntoTheFocusedSearchFieldSendsItsCharacters) {
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  focus_search_field();
  ASSERT_FALSE(HasFatalFailure());

  // The emoji lies outside the Basic Multilingual Plane: it arrives whole, as one character.
  // Its key is mapped for good first (xdotool's own mapping of a missing key is undone at once,
  // possibly before the overlay reads the keyboard's new map).
  ASSERT_TRUE(probe_->map_spare_key(0x101F600));
  ASSERT_EQ(xdotool({"type", "a"}), 0);
  ASSERT_EQ(xdotool({"key", "U1F600"}), 0);
  ASSERT_EQ(xdotool({"type", "b"}), 0);
  std::vector<std::string> typed;
  EXPECT_TRUE(eventually([&] {
    typed = values_of("search_append");
    return typed.size() >= 3;
  }));
  EXPECT_EQ(typed, (std::vector<std::string>{"a", "😀", "b"}));
  // The overlay stays over the game while it has the keyboard for typing.
  EXPECT_TRUE(over_the_game());
}

// When the last text input ends the keyboard goes straight back to the game, and the overlay
// stays shown while the window manager catches up (it took the game for inactive before and hid).
// The page's state ends the capture before the window hears of it, as when the tracking timer
// runs first: the tracking step then takes the state in before it judges what is in front.
TEST_F(OverlayWindowTest, AnEndedInputHandsTheKeyboardBackAndTheOverlayStaysShown) {
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  ASSERT_NO_FATAL_FAILURE(start_hotkey_capture());

  probe_->watch_mapping(overlay_);
  NativeOverlayState ended = testing::plain_match_state();
  ended.revision = store_->snapshot()->revision + 1;
  ASSERT_TRUE(store_->offer(std::move(ended)).ok());
  ASSERT_NO_FATAL_FAILURE(expect_keyboard_back_while_mapped());
  ASSERT_TRUE(eventually([&] {
    const std::vector<xcb_window_t> active = probe_->windows("_NET_ACTIVE_WINDOW");
    return !active.empty() && active.front() == game_window_;
  }));
  // The window's next step, after the window manager caught up, keeps it shown too.
  ASSERT_NO_FATAL_FAILURE(expect_shown_after_next_step());
}

// A note edit ended by the editor's save button gives the keyboard back to the game at once,
// before the page's answer; the overlay stays shown throughout.
TEST_F(OverlayWindowTest, ANoteSavedByItsButtonHandsTheKeyboardBackAtOnce) {
  // A game window with room for the whole details panel.
  ASSERT_NO_FATAL_FAILURE(restart_game_taller());
  NativeOverlayState editing = testing::plain_match_state();
  editing.radiant[0].note_editing = true;
  publish(editing);
  ASSERT_TRUE(controller_->toggle_expanded());
  // The ready match is shown: its rows take clicks.
  OverlayViewState view;
  view.expanded = true;
  view.session_view = false;
  view.tracked_match_id = editing.match_context->match_id;
  const NativeOverlayStore::Snapshot stored = store_->snapshot();
  const auto row = centre_of(HitKind::kOpenDetails, view, stored.get());
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(eventually([&] { return shows(view, stored.get()); }));
  click_at(row->first, row->second);

  view.details_key = editing.radiant[0].row_key;
  const auto field = centre_of(HitKind::kNoteField, view, stored.get());
  const auto save = centre_of(HitKind::kNoteSave, view, stored.get());
  ASSERT_TRUE(field.has_value());
  ASSERT_TRUE(save.has_value());
  ASSERT_TRUE(eventually([&] { return shows(view, stored.get()); }));
  click_at(field->first, field->second);
  ASSERT_TRUE(eventually([&] { return probe_->input_focus() == overlay_; })) << lines_text();

  probe_->watch_mapping(overlay_);
  click_at(save->first, save->second);
  ASSERT_NO_FATAL_FAILURE(expect_keyboard_back_while_mapped());
  EXPECT_TRUE(eventually([&] { return !values_of_action("details_note_save").empty(); }));
  ASSERT_NO_FATAL_FAILURE(expect_shown_after_next_step());
}

// A search result opened over the focused search shows its details where the search field was:
// the keyboard goes back to the game at once, and the overlay stays shown over it.
TEST_F(OverlayWindowTest, ASearchResultOpenedOverTheSearchHandsTheKeyboardBack) {
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  ASSERT_NO_FATAL_FAILURE(focus_search_field());
  OverlayViewState searching;
  searching.expanded = true;
  const NativeOverlayStore::Snapshot stored = store_->snapshot();
  const auto result = centre_of(HitKind::kSearchResult, searching, stored.get());
  ASSERT_TRUE(result.has_value());

  probe_->watch_mapping(overlay_);
  click_at(result->first, result->second);
  ASSERT_NO_FATAL_FAILURE(expect_keyboard_back_while_mapped());
  EXPECT_TRUE(eventually([&] { return !values_of("search_result").empty(); }));
  // The result's details are shown, as the layout has them.
  searching.details_key = "search:" + stored->search.results.front().key;
  EXPECT_TRUE(eventually([&] { return shows(searching, stored.get()); }));
  ASSERT_NO_FATAL_FAILURE(expect_keys_reach_the_game());
  ASSERT_NO_FATAL_FAILURE(expect_shown_after_next_step());
}

// A feedback the service took takes no more typing: the keyboard goes back to the game at once,
// and the overlay, with the popover's thanks, stays shown.
TEST_F(OverlayWindowTest, ASentFeedbackHandsTheKeyboardBack) {
  NativeOverlayState writing;
  ASSERT_NO_FATAL_FAILURE(click_into_the_feedback_field(writing));
  ASSERT_EQ(xdotool({"type", "ok"}), 0);
  EXPECT_TRUE(eventually([&] { return values_of("footer_feedback_append").size() >= 2; }));

  probe_->watch_mapping(overlay_);
  NativeOverlayState sent = writing;
  sent.footer.feedback_status = NativeFeedbackStatus::kSuccess;
  sent.footer.feedback_message = "Спасибо! Пожелание отправлено.";
  publish(sent);
  ASSERT_NO_FATAL_FAILURE(expect_keyboard_back_while_mapped());
  ASSERT_NO_FATAL_FAILURE(expect_keys_reach_the_game());
  ASSERT_NO_FATAL_FAILURE(expect_shown_after_next_step());
}

// A new match shows its status card where the feedback popover was: the feedback field that held
// the keyboard ends, the keyboard goes back to the game at once, and a "w" typed next reaches the
// game instead of the hidden field.
TEST_F(OverlayWindowTest, ANewMatchEndsTheFeedbackFieldAndKeysReachTheGame) {
  NativeOverlayState writing;
  ASSERT_NO_FATAL_FAILURE(click_into_the_feedback_field(writing));

  probe_->watch_mapping(overlay_);
  NativeOverlayState next = writing;
  next.match_context->match_id += 1;
  next.lifecycle.state = NativeOverlayLifecycleState::kMatchDetected;
  publish(next);
  ASSERT_NO_FATAL_FAILURE(expect_keyboard_back_while_mapped());
  ASSERT_NO_FATAL_FAILURE(expect_keys_reach_the_game());
  EXPECT_TRUE(values_of("footer_feedback_append").empty());
  ASSERT_NO_FATAL_FAILURE(expect_shown_after_next_step());
}

// The overlay lies directly above the game's frame, not above every window: a window of another
// program raised over the game without taking the keyboard, and another program's popup over
// the game, stay over the overlay through the window's tracking steps.
TEST_F(OverlayWindowTest, WhatLiesAboveTheGameLiesAboveTheOverlay) {
  ASSERT_NO_FATAL_FAILURE(restart_game_taller());
  publish(testing::plain_match_state());
  ASSERT_TRUE(controller_->toggle_expanded());
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  const xcb_window_t game_frame = probe_->top_level_of(game_window_);
  ASSERT_TRUE(eventually([&] { return probe_->stacked_bottom_to_top({game_frame, overlay_}); }));

  // Another program's window comes to the front, the game is brought back over it (the overlay
  // follows the game's frame up at once), then the other window is raised over the game
  // without the keyboard.
  const Box game = probe_->box_on_screen(game_window_).value_or(Box{});
  const Box middle{game.x + game.width / 4, game.y + game.height / 4, game.width / 2,
                   game.height / 3};
  const xcb_window_t other = probe_->map_coloured_window(middle, 0x3366cc, false);
  ASSERT_TRUE(eventually([&] { return desktop_->active_window() == other; }));
  const xcb_window_t other_frame = probe_->top_level_of(other);
  ASSERT_TRUE(desktop_->activate(game_window_).ok());
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  ASSERT_TRUE(eventually([&] {
    return probe_->stacked_bottom_to_top({other_frame, game_frame, overlay_});
  }));
  probe_->raise(other);
  ASSERT_TRUE(eventually([&] { return probe_->stacked_bottom_to_top({game_frame, other_frame}); }));
  EXPECT_EQ(desktop_->active_window(), game_window_);
  ASSERT_NO_FATAL_FAILURE(await_hit_report());  // a tracking step has placed the overlay again
  EXPECT_TRUE(probe_->stacked_bottom_to_top({game_frame, overlay_, other_frame}));
  EXPECT_TRUE(probe_->viewable(overlay_)) << "the game keeps the keyboard: the overlay is shown";

  // A popup of another program (a menu, a notification) over the game.
  const Box corner{game.x + game.width / 2, game.y + game.height / 2, game.width / 3,
                   game.height / 4};
  const xcb_window_t popup = probe_->map_coloured_window(corner, 0xcc6633, true);
  ASSERT_TRUE(eventually([&] { return probe_->viewable(popup); }));
  ASSERT_NO_FATAL_FAILURE(await_hit_report());
  EXPECT_TRUE(probe_->stacked_bottom_to_top({game_frame, overlay_, other_frame, popup}));
  EXPECT_TRUE(probe_->viewable(overlay_));

  const std::filesystem::path folder = ORLU_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(probe_->screenshot(game, folder / "overlay-under-other-windows.png"));
}

// A dead acute and then "e" type one "é" (the compose table is the test's own).
TEST_F(OverlayWindowTest, ADeadKeyAndALetterTypeOneComposedCharacter) {
  if (find_in_path("setxkbmap").empty()) {
    GTEST_SKIP() << "setxkbmap is not installed";
  }
  // The international US layout has the dead acute on its apostrophe key.
  ASSERT_EQ(orlu::testing::run_program({"setxkbmap", "-layout", "us", "-variant", "intl"},
                                       {display_env_}),
            0);
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  focus_search_field();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(xdotool({"key", "dead_acute", "e", "x"}), 0);
  EXPECT_TRUE(eventually([&] { return values_of("search_append").size() >= 2; }));
  EXPECT_EQ(values_of("search_append"), (std::vector<std::string>{"\xC3\xA9", "x"}));
}

TEST_F(OverlayWindowTest, UnderARussianLayoutKeysKeepTheirLatinNamesAndTypeCyrillic) {
  if (find_in_path("setxkbmap").empty()) {
    GTEST_SKIP() << "setxkbmap is not installed";
  }
  ASSERT_EQ(orlu::testing::run_program({"setxkbmap", "-layout", "us,ru"}, {display_env_}), 0);
  ASSERT_TRUE(probe_->lock_second_layout());
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));

  // Hotkey capture takes the keyboard; the key of Latin D is named D whatever the layout.
  ASSERT_NO_FATAL_FAILURE(start_hotkey_capture());
  ASSERT_EQ(xdotool({"key", "ctrl+Cyrillic_ve"}), 0);
  EXPECT_TRUE(eventually([&] {
    const std::vector<std::string> keys = values_of("settings_hotkey_key");
    return std::find(keys.begin(), keys.end(), "Ctrl+D") != keys.end();
  })) << values_of("settings_hotkey_key").size()
      << " keys named";

  // The search field gets what the Russian layout types.
  focus_search_field();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(xdotool({"key", "Cyrillic_ve"}), 0);
  EXPECT_TRUE(eventually([&] { return !values_of("search_append").empty(); }));
  EXPECT_EQ(values_of("search_append"), std::vector<std::string>{"в"});
}

// The desktop's DPI is followed as it changes: the screen's resource Xft.dpi, then an XSETTINGS
// manager's Xft/DPI, which comes first. The collapsed toggle's region shows the scale.
TEST_F(OverlayWindowTest, FollowsTheDesktopsDpi) {
  ASSERT_TRUE(store_->offer(testing::plain_match_state()).ok());
  controller_->notify_overlay_state_changed();
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
  const auto toggle_at = [&](double scale) {
    const std::vector<PixelRect> region = input_region_pixels(
        overlay_hit_list(
            layout_input(OverlayViewState{}, layout_client(box.width, box.height, scale), nullptr)),
        box.width, box.height, layout_scale(box.width, box.height, scale));
    std::vector<Box> boxes;
    for (const PixelRect& r : region) {
      boxes.push_back({r.x, r.y, r.width, r.height});
    }
    return boxes;
  };
  ASSERT_TRUE(eventually([&] { return probe_->input_region(overlay_) == toggle_at(1); }));

  probe_->set_root_text(XCB_ATOM_RESOURCE_MANAGER, "Xft.antialias:\t1\nXft.dpi:\t144\n");
  EXPECT_TRUE(eventually([&] { return probe_->input_region(overlay_) == toggle_at(1.5); }))
      << probe_->input_region(overlay_).size();

  // Xft/DPI = 192, in 1024ths, in a little-endian settings list of one integer.
  std::vector<std::uint8_t> settings = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 7, 0};
  for (const char c : std::string("Xft/DPI")) {
    settings.push_back(static_cast<std::uint8_t>(c));
  }
  settings.push_back(0);                          // the name padded to 8 bytes
  settings.insert(settings.end(), {1, 0, 0, 0});  // last change serial
  const std::uint32_t dpi = 192 * 1024;
  for (int i = 0; i < 4; ++i) {
    settings.push_back(static_cast<std::uint8_t>(dpi >> (8 * i)));
  }
  probe_->start_xsettings_manager(settings);
  EXPECT_TRUE(eventually([&] { return probe_->input_region(overlay_) == toggle_at(2); }))
      << probe_->input_region(overlay_).size();
}

// A placement the server refuses (here: the window is gone) is written, and the overlay goes on.
TEST_F(OverlayWindowTest, AFailedPlacementIsWritten) {
  ASSERT_TRUE(eventually([&] { return over_the_game(); }));
  probe_->destroy(overlay_);
  EXPECT_TRUE(eventually([&] {
    for (const std::string& line : lines_.lines()) {
      if (line.starts_with("NATIVE_SET_WINDOW_POS_FAILED error=") && line.size() > 35) {
        return true;
      }
    }
    return false;
  })) << lines_text();
}

class OverlayWindowWithoutCompositorTest : public OverlayWindowTest {
 protected:
  bool with_compositor() const override { return false; }
};

// Without a compositor only what is drawn shows: an open panel, whose outside takes the clicks
// that dismiss it, leaves the rest of the game visible instead of blacking it out.
TEST_F(OverlayWindowWithoutCompositorTest, OnlyTheDrawnPanelsShow) {
  ASSERT_NO_FATAL_FAILURE(restart_game_taller());
  NativeOverlayState settings = testing::plain_match_state();
  settings.settings = testing::full_native_state().settings;
  settings.settings.status = NativeSettingsStatus::kOpen;
  publish(settings);
  ASSERT_TRUE(controller_->toggle_expanded());
  const Box box = probe_->box_on_screen(overlay_).value_or(Box{});
  // The open settings take the mouse everywhere (a click beside them closes them).
  ASSERT_TRUE(
      eventually([&] { return area(probe_->input_region(overlay_)) == box.width * box.height; }));
  ASSERT_NO_FATAL_FAILURE(await_hit_report());

  const std::vector<Box> shape = probe_->bounding_shape(overlay_);
  const auto shows = [&](int x, int y) {
    return std::any_of(shape.begin(), shape.end(), [&](const Box& b) {
      return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
    });
  };
  // Where the layout is drawn smaller to fit the window, its DIP are `scale` pixels.
  const double scale = layout_scale(box.width, box.height, 1);
  const Rect panel = settings_panel_rect(layout_client(box.width, box.height, 1));
  EXPECT_TRUE(shows(static_cast<int>(scale * (panel.left + panel.right) / 2),
                    static_cast<int>(scale * (panel.top + panel.bottom) / 2)));
  EXPECT_TRUE(shows(static_cast<int>(scale * (kToggleSquare.left + kToggleSquare.right) / 2),
                    static_cast<int>(scale * (kToggleSquare.top + kToggleSquare.bottom) / 2)));
  EXPECT_FALSE(shows(box.width - 4, box.height - 4)) << "the game's corner is left visible";
  EXPECT_LT(area(shape), box.width * box.height);

  const std::filesystem::path folder = ORLU_SCREENSHOT_DIR;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(probe_->screenshot_without_compositor(
      overlay_, box, folder / "overlay-settings-without-compositor.png"));
}

}  // namespace
}  // namespace orlu::native_overlay
