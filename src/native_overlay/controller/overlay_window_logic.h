// The portable half of the overlay window's procedure: for each message the platform window
// receives, the view state, the store's snapshot, the view model and the hit map decide what
// happens; the effects go out through the window seam and the controller. Lives with its window
// on the overlay thread; every call is made there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/controller/overlay_input.h"
#include "native_overlay/controller/overlay_view_state.h"
#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/state/store.h"
#include "platform/overlay_window.h"

namespace orlu::native_overlay {

using platform::OverlayWindow;

// The client area in pixels and its scale, max(DPI, 96) / 96 pixels per DIP.
struct ClientPixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double scale = 1;
  // Pixels per DIP of the layout, which the overlay draws and hit-tests at: smaller than `scale`
  // where the whole layout would not fit otherwise (layout_scale).
  double layout() const { return layout_scale(width, height, std::max(scale, 1.0)); }
  ClientSize dips() const { return {width / layout(), height / layout()}; }
};

// The targets of a hit list as one JSON array, in hit order: {"kind", "text" (null for the
// controls that carry none), "box": [x, y, width, height] in the client's pixels}; entries that
// cover no pixel are left out. For the end-to-end test, which clicks them as a user would.
std::string hit_report_json(const HitList& hits, ClientPixels client);

class OverlayWindowLogic {
 public:
  OverlayWindowLogic(OverlayThreadSide controller, std::shared_ptr<NativeOverlayStore> store,
                     OverlayWindow& window);

  // A newer state or image: reconcile, follow the game, repaint.
  void on_state_changed();
  // The controller's `expanded` has flipped.
  void on_toggle();
  // Before each paint of a client of `client`: the view state brought in line with the store.
  void reconcile(ClientPixels client);
  // The same, only when the store holds another state than the last reconcile saw: a tracking
  // step that runs before the window hears of a new state first takes in what it changed.
  void reconcile_if_changed();

  // The calls given a client lay the overlay out in it: the text inputs' fields are looked for
  // there until the next such call.

  // Whether a point (client pixels) is the overlay's; elsewhere the click goes to the game.
  bool hit(ClientPixels client, std::int32_t x, std::int32_t y);
  // The pixels that take the mouse, for click-through windows: the same hit list as `hit`.
  std::vector<PixelRect> input_region(ClientPixels client);
  // The hit map of the current view state and store, as hit_report_json.
  std::string hit_report(ClientPixels client);
  // A click may activate the window only while a text input is active.
  bool activates_on_click();
  // The text-input test over the state last taken in (also used by the window's tracking to
  // stay shown while typing).
  bool text_input_active();

  // A released left click at a client pixel.
  void on_click(ClientPixels client, std::int32_t x, std::int32_t y);
  // Key events; false: the window's default handling gets the key.
  bool on_key_down(OverlayKey key, platform::ModifierSet held);
  bool on_key_up(OverlayKey key, platform::ModifierSet held);
  // One typed character, a whole code point.
  void on_char(char32_t character);

  const OverlayViewState& view_state() const { return state_; }

 private:
  // The view state brought in line with the store, in the client it is laid out in.
  void reconcile();
  // The layout of the view state over `snapshot` in `client`, which it is laid out in from now.
  HitList hits_in(const NativeOverlayState* snapshot, ClientPixels client,
                  std::optional<OverlayView>& view);
  std::optional<OverlayHitTarget> target_at(const NativeOverlayState* snapshot, ClientPixels client,
                                            std::int32_t x, std::int32_t y);
  void apply(InputOutcome outcome);
  // The keyboard follows the input that holds it: taken when one begins (`take_keyboard`),
  // handed back to the game at once when none holds it any more, however it ended (a click, a
  // key, collapsing or the page), so the overlay is never left in front with nothing to type
  // into. The window may be activated exactly while an input holds the keyboard.
  void follow_text_input(bool take_keyboard);

  OverlayThreadSide controller_;
  std::shared_ptr<NativeOverlayStore> store_;
  OverlayWindow& window_;
  OverlayViewState state_;
  // The overlay took the keyboard and has not handed it back since.
  bool keyboard_held_ = false;
  NativeOverlayStore::Snapshot reconciled_;
};

}  // namespace orlu::native_overlay
