#include "native_overlay/window/x11_overlay_runner.h"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dota_installation/dota_process.h"
#include "native_overlay/controller/overlay_window_logic.h"
#include "native_overlay/dota_window/dota_window.h"
#include "native_overlay/dota_window/tracking.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/window/paint_request.h"
#include "native_overlay/window/picture_presenter.h"
#include "platform/clock.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"
#include "platform/overlay_x11/x11_overlay_window.h"
#include "platform/processes.h"
#include "support/diagnostics.h"

namespace orlu::native_overlay {
namespace {

using platform::overlay_x11::OverlayMessage;
using platform::overlay_x11::X11OverlayWindow;

// The desktop's windows as the game-window search sees them: each window's facts read once per
// tracking step, those of the listed windows all at once.
class X11GameWindows final : public GameWindowSource {
 public:
  explicit X11GameWindows(X11OverlayWindow& window) : window_(window) {}

  // A new tracking step reads everything afresh but the windows' owners, which do not change.
  void forget() {
    facts_.clear();
    owners_.clear();
  }

  // The search asks each window's owner first and the rest only of the game's windows, so a
  // search that finds no game makes no round trip while the window list stays the same.
  std::vector<WindowHandle> top_level_windows() override {
    std::vector<WindowHandle> windows = window_.top_level_windows();
    const std::vector<std::optional<std::uint32_t>> pids = window_.windows_pids(windows);
    for (std::size_t i = 0; i < windows.size(); ++i) {
      owners_.emplace(windows[i], pids[i]);
    }
    return windows;
  }
  bool present(WindowHandle window) override {
    const Facts& f = facts(window);
    return f.exists && !f.minimised;
  }
  bool visible(WindowHandle window) override {
    const Facts& f = facts(window);
    return f.mapped && !f.minimised;
  }
  std::optional<std::uint32_t> window_pid(WindowHandle window) override {
    if (!facts_.contains(window)) {
      if (const auto listed = owners_.find(window); listed != owners_.end()) {
        return listed->second;
      }
    }
    return facts(window).pid;
  }
  bool is_game_process(std::uint32_t pid) override {
    return dota::is_dota_process(platform::real_process_table(), pid);
  }
  std::optional<PixelRect> client_rect_on_screen(WindowHandle window) override {
    return facts(window).client;
  }

 private:
  using Facts = X11OverlayWindow::WindowFacts;
  const Facts& facts(WindowHandle window) {
    auto found = facts_.find(window);
    if (found == facts_.end()) {
      found = facts_.emplace(window, window_.window_facts(window)).first;
    }
    return found->second;
  }

  X11OverlayWindow& window_;
  std::map<WindowHandle, Facts> facts_;
  std::map<WindowHandle, std::optional<std::uint32_t>> owners_;
};

// One overlay window on the overlay thread: answers the logic's requests and feeds it the
// window's events; follows the game window on the tracking timer.
class OverlaySession final : public platform::OverlayWindow,
                             public platform::overlay_x11::OverlayEvents {
 public:
  OverlaySession(X11OverlayWindow& window, const OverlayThreadSide& controller,
                 std::shared_ptr<NativeOverlayStore> store)
      : window_(window),
        controller_(controller),
        store_(store),
        logic_(controller, std::move(store), *this),
        renderer_(
            [](std::uint32_t width, std::uint32_t height,
               double scale) -> Result<std::unique_ptr<platform::PictureCanvas>> {
              auto canvas = platform::CairoCanvas::create(width, height, scale);
              if (!canvas) {
                return Error{canvas.error()};
              }
              return std::unique_ptr<platform::PictureCanvas>(std::move(*canvas));
            },
            // The controller outlives the session: its thread holds a handle until the loop ends.
            platform::system_image_decoder(), &controller.controller().avatars()),
        games_(window),
        created_at_(platform::real_clock().steady_now()) {}

  // The first tracking step, right after the window exists.
  void start() {
    window_.set_timer_period(period_);
    tick();
  }

  void repaint() override { window_.request_paint(); }
  void set_activatable(bool activatable) override { activatable_ = activatable; }
  void focus_overlay() override { window_.take_focus(); }
  void focus_game() override {
    if (cached_) {
      window_.activate(cached_->window);
    }
  }
  void follow_game_window() override { tick(); }

  void on_message(OverlayMessage message) override {
    if (message == OverlayMessage::kStateChanged) {
      logic_.on_state_changed();
    } else {
      logic_.on_toggle();
    }
    update_input_region();
    // A hidden window paints nothing: a report asked of it is answered at once.
    if (!window_.shown() && controller_.take_hit_report_request()) {
      write_diagnostic_line("TEST_OVERLAY_HITS hidden");
    }
  }
  void on_timer() override { tick(); }
  void on_paint() override { paint(); }
  void on_left_press(std::int32_t, std::int32_t) override {
    // The keyboard comes with a click only while a text input is active.
    if (activatable_ && logic_.activates_on_click()) {
      window_.take_focus();
    }
  }
  void on_left_release(std::int32_t x, std::int32_t y) override {
    logic_.on_click(client(), x, y);
    update_input_region();
  }
  void on_key_press(platform::OverlayKey key, platform::ModifierSet held,
                    std::u32string_view text) override {
    (void)logic_.on_key_down(key, held);
    // With Alt held a key is a command, not typing (AltGr, for third-level letters, is not Alt).
    if (!held.has(platform::Modifier::alt)) {
      for (const char32_t character : text) {
        logic_.on_char(character);
      }
    }
    update_input_region();
  }
  void on_key_release(platform::OverlayKey key, platform::ModifierSet held) override {
    (void)logic_.on_key_up(key, held);
  }

 private:
  ClientPixels client() const { return {window_.width(), window_.height(), window_.scale()}; }

  void tick() {
    // A state the page stored before the window heard of it (its message is on the way) is
    // taken in first: an input it ended hands the keyboard back before the overlay's place in
    // front is judged.
    logic_.reconcile_if_changed();
    games_.forget();
    const std::optional<DotaWindow> found = find_dota_window(cached_, games_);
    if (const std::optional<std::string> line = tracking_line(cached_, found)) {
      write_diagnostic_line(*line);
    }
    if (const auto period = tracking_period(found.has_value()); period != period_) {
      period_ = period;
      window_.set_timer_period(period);
    }
    ForegroundFacts foreground;
    if (found) {
      foreground.active_window = window_.active_window();
      if (!foreground.active_window) {
        // No managed window is active, as while the window manager has not yet caught up with
        // a keyboard handed back to the game: the window holding the keyboard stands in.
        foreground.active_window = window_.focus_window();
      }
      if (foreground.active_window) {
        foreground.active_pid = games_.window_pid(*foreground.active_window);
      }
      foreground.overlay_in_front = logic_.text_input_active() && window_.has_focus();
    }
    const TrackingStep step = tracking_step(cached_, found, window_.shown(), foreground);
    cached_ = found;
    if (step.show && step.place) {
      if (const Status placed = window_.place(*step.place, found->window); !placed) {
        write_diagnostic_line("NATIVE_SET_WINDOW_POS_FAILED error=" + placed.error());
      }
      if (!window_.shown()) {
        window_.show();
        report_missing_compositor();
      }
      if (step.repaint) {
        window_.request_paint();
      }
    } else if (window_.shown()) {
      window_.hide();
      // A hidden window keeps no picture: the window-sized buffer (8 MiB at 1920x1080) goes,
      // and the next show draws afresh.
      renderer_.release();
      presenter_.forget();
    }
  }

  void paint() {
    if (!window_.shown()) {
      return;
    }
    const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
    logic_.reconcile(client());
    const PaintRequest request =
        overlay_paint_request(logic_.view_state(), client(), build_overlay_view(snapshot.get()),
                              platform::real_clock().steady_now() - created_at_);
    Result<std::span<const std::uint8_t>> pixels = renderer_.paint(request);
    const Status presented = pixels ? presenter_.present(window_, *pixels, request.width,
                                                         request.height, renderer_.changed_area())
                                    : Status(Error{pixels.error()});
    if (!presented) {
      write_diagnostic_line("NATIVE_PAINT_FAILED error=" + presented.error());
      renderer_.release();
      presenter_.forget();
    }
    update_input_region();
    if (controller_.take_hit_report_request()) {
      // The report comes once the picture and both shapes are with the server.
      window_.flush();
      write_diagnostic_line("TEST_OVERLAY_HITS " + logic_.hit_report(client()));
    }
  }

  // Clicks outside the overlay's controls reach the game.
  void update_input_region() { window_.set_input_region(logic_.input_region(client())); }

  // Without a compositor the window's alpha cannot blend: said once, the panels show opaque.
  void report_missing_compositor() {
    if (!compositor_reported_ && !window_.compositor_running()) {
      compositor_reported_ = true;
      write_diagnostic_line(
          "NATIVE_NO_COMPOSITOR the overlay's panels are drawn opaque; start a compositing "
          "manager for transparency");
    }
  }

  X11OverlayWindow& window_;
  OverlayThreadSide controller_;
  std::shared_ptr<NativeOverlayStore> store_;
  OverlayWindowLogic logic_;
  OverlayRenderer renderer_;
  PicturePresenter presenter_;
  X11GameWindows games_;
  const std::chrono::steady_clock::time_point created_at_;
  std::optional<DotaWindow> cached_;
  std::chrono::milliseconds period_ = kTrackingPeriodFound;
  bool activatable_ = false;
  bool compositor_reported_ = false;
};

Status run_overlay_window(const std::string& display, const platform::Environment& env,
                          const OverlayThreadSide& controller,
                          std::shared_ptr<NativeOverlayStore> store) {
  Result<std::unique_ptr<X11OverlayWindow>> window = X11OverlayWindow::create(display, env);
  if (!window) {
    return Error{window.error()};
  }
  OverlaySession session(**window, controller, std::move(store));
  write_diagnostic_line("NATIVE_HWND_CREATED hwnd=" + window_handle_text((*window)->handle()));
  controller.publish_window((*window)->handle(), (*window)->poster());
  session.start();
  return (*window)->run(session);
}

}  // namespace

OverlayWindowRunner x11_overlay_window_runner(std::string display,
                                              const platform::Environment& env) {
  return [display = std::move(display), &env](const OverlayThreadSide& controller,
                                              std::shared_ptr<NativeOverlayStore> store) {
    return run_overlay_window(display, env, controller, std::move(store));
  };
}

}  // namespace orlu::native_overlay
