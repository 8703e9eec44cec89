// The overlay's X11 window: an override-redirect window with a 32-bit ARGB visual laid over the
// game, click-through outside its XShape input region, presenting BGRA pictures where they changed.
// Its event loop runs on the thread that calls run(), which is the only thread that may use the
// window; other threads reach it through the poster's two private messages, woken by an eventfd.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/global_shortcut.h"
#include "platform/overlay_window.h"
#include "support/geometry.h"
#include "support/result.h"

namespace orlu::platform::overlay_x11 {

inline constexpr std::string_view kOverlayWindowClass = "ORLUProductionNativeOverlay";
inline constexpr std::string_view kOverlayWindowTitle = "ORLU native game surface";

enum class OverlayMessage : std::uint8_t { kStateChanged, kToggle };

// What the loop reports, on the loop's thread.
class OverlayEvents {
 public:
  virtual ~OverlayEvents() = default;
  virtual void on_message(OverlayMessage message) = 0;
  // The tracking timer's period has passed.
  virtual void on_timer() = 0;
  // A repaint was asked for (or the server lost the picture) and no event is waiting.
  virtual void on_paint() = 0;
  // Left button, in window pixels.
  virtual void on_left_press(std::int32_t x, std::int32_t y) = 0;
  virtual void on_left_release(std::int32_t x, std::int32_t y) = 0;
  // `held`: the modifiers held after the press (before the release). `text`: the characters
  // the press types in the current layout, each a whole code point (empty for keys that type
  // nothing, such as a dead key that starts a sequence).
  virtual void on_key_press(OverlayKey key, ModifierSet held, std::u32string_view text) = 0;
  virtual void on_key_release(OverlayKey key, ModifierSet held) = 0;
};

class X11OverlayWindow {
 public:
  // Connects to `display` (empty: $DISPLAY) and creates the window hidden at 1 by 1 pixels.
  // `env` names the user's compose table (dead keys and compose sequences).
  static Result<std::unique_ptr<X11OverlayWindow>> create(const std::string& display,
                                                          const Environment& env);
  ~X11OverlayWindow();
  X11OverlayWindow(const X11OverlayWindow&) = delete;
  X11OverlayWindow& operator=(const X11OverlayWindow&) = delete;

  WindowHandle handle() const;
  // Posts the window's messages from any thread; outlives the window safely (posts then fail).
  std::shared_ptr<OverlayWindowMessages> poster() const;

  // Runs the loop until the X connection ends; the error says why it ended.
  Status run(OverlayEvents& events);

  // The timer's period; the next tick comes one period from now.
  void set_timer_period(std::chrono::milliseconds period);
  // Sends the requests made so far now instead of when the loop next waits.
  void flush();
  void request_paint();

  // Moves and sizes the window and stacks it directly above the top-level window that holds
  // `game` (its frame where the window manager reparents it), so that whatever lies above the
  // game (the window manager's switcher, other programs' popups and windows) lies above the
  // overlay too; the window follows the frame when the frame is restacked. The error when the
  // server refuses (the window keeps its place).
  Status place(const PixelRect& box, std::uint64_t game);
  void show();
  void hide();
  bool shown() const;
  // The window's size in pixels and its pixels per DIP: the desktop's DPI / 96, at least 1,
  // from the XSETTINGS value Xft/DPI, else the screen's resource Xft.dpi, followed as they
  // change (a change repaints the window).
  std::int32_t width() const;
  std::int32_t height() const;
  double scale() const;

  // Brings the window up to date with a picture of premultiplied BGRA pixels, `width` x
  // `height`, that changed only inside the boxes `changed` since the last present: it copies
  // those, and whatever the window lost since (all of it after a map, a resize or a picture of
  // another size; what the server exposed).
  Status present(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                 std::span<const PixelRect> changed);
  // Only these rectangles take the mouse. Sent only on change.
  void set_input_region(const std::vector<PixelRect>& boxes);
  // The drawn part of the picture: without a compositor the window's alpha cannot blend, so only
  // these rectangles show (and take the mouse); with one the whole window shows, blended, and
  // they are not asked for. Sent only on change.
  void set_drawn_region(const std::function<std::vector<PixelRect>()>& drawn_boxes);
  // Whether a compositing manager owns _NET_WM_CM_S<screen>; read again by each call.
  bool compositor_running();

  // Gives the window the keyboard; whether it has it.
  void take_focus();
  bool has_focus();
  // The window holding the keyboard, none when it is nowhere or follows the pointer.
  std::optional<std::uint64_t> focus_window();

  // The desktop as the tracking sees it (EWMH where a window manager provides it).
  std::optional<std::uint64_t> active_window();
  // Makes `window` the active one: the keyboard goes straight back to it when this window holds
  // it (the server moves it at once, where the window manager would act later, and a manager
  // that stamps its own focus request with an older time may not move it at all), and the
  // window manager is asked to activate it.
  void activate(std::uint64_t window);
  // _NET_CLIENT_LIST (read again only after it changed), or the root's children without a
  // window manager.
  std::vector<std::uint64_t> top_level_windows();

  // What the tracking asks of one window, read in one round trip.
  struct WindowFacts {
    bool exists = false;
    bool mapped = false;               // viewable
    bool minimised = false;            // _NET_WM_STATE_HIDDEN
    std::optional<std::uint32_t> pid;  // _NET_WM_PID, none when unset or 0
    std::optional<PixelRect> client;   // the window's area on screen
  };
  WindowFacts window_facts(std::uint64_t window);
  // The facts of every window in order, all read in one round trip.
  std::vector<WindowFacts> windows_facts(std::span<const std::uint64_t> windows);
  // The owner of every window in order (_NET_WM_PID, none when unset or 0): those not asked about
  // by the last call are read in one round trip, the others remembered.
  std::vector<std::optional<std::uint32_t>> windows_pids(std::span<const std::uint64_t> windows);

  struct Impl;

 private:
  explicit X11OverlayWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlu::platform::overlay_x11
