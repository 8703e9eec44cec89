/*
 * Turns the overlay window's messages into effects. The input handlers take a snapshot of the
 * store, let the overlay_* functions judge it together with the view state, and pass the resulting
 * InputOutcome to `apply`, which drives the window and the controller. Clicks, hit tests, the
 * input region and the hit report all get their targets from `hits_in`, so they agree on what is
 * where. Reconciling brings the view state up to the store and keeps the snapshot it used, which
 * `text_input_active` and `reconcile_if_changed` read later.
 */
#include "native_overlay/controller/overlay_window_logic.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "native_overlay/controller/reconcile.h"

namespace orlu::native_overlay {

std::string hit_report_json(const HitList& hits, ClientPixels client) {
  nlohmann::ordered_json targets = nlohmann::ordered_json::array();
  for (const HitEntry& entry : hits) {
    // Scaled by the same layout factor that `target_at` divides by, so a box given here and a
    // click on it are in the same pixels.
    const std::optional<PixelRect> box =
        rect_pixels(entry.rect, client.width, client.height, client.layout());
    if (!box) {
      continue;
    }
    nlohmann::ordered_json target;
    target["kind"] = hit_kind_name(entry.kind);
    target["text"] = entry.text.empty() ? nlohmann::ordered_json(nullptr)
                                        : nlohmann::ordered_json(std::string(entry.text));
    target["box"] = {box->x, box->y, box->width, box->height};
    targets.push_back(std::move(target));
  }
  // Text that is not valid UTF-8 gets replacement characters; the default error handler would make
  // `dump` throw.
  return targets.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

OverlayWindowLogic::OverlayWindowLogic(OverlayThreadSide controller,
                                       std::shared_ptr<NativeOverlayStore> store,
                                       OverlayWindow& window)
    : controller_(std::move(controller)), store_(std::move(store)), window_(window) {
  // Later changes arrive only through `on_toggle`, so without this an overlay created while
  // expanded would count as collapsed until the next toggle.
  state_.expanded = controller_.controller().expanded();
}

void OverlayWindowLogic::on_state_changed() {
  // Comes first, since it may take or hand back the keyboard, which decides whether the window
  // stays shown when it follows the game.
  reconcile();
  window_.follow_game_window();
  window_.repaint();
}

void OverlayWindowLogic::on_toggle() {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  apply(overlay_toggled(state_, snapshot.get(), controller_.controller().expanded()));
}

void OverlayWindowLogic::reconcile(ClientPixels client) {
  // Set before reconciling, which lays the overlay out in this client to see whether the input's
  // field is still drawn; a stale size could end an input that is visible.
  state_.client = client.dips();
  reconcile();
}

void OverlayWindowLogic::reconcile() {
  NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  follow_text_input(reconcile_overlay_state(state_, snapshot.get()).take_keyboard);
  // Keeps the snapshot just reconciled rather than reading the store again: a newer state stored
  // meanwhile would then pass for taken in, and `reconcile_if_changed` would skip it.
  reconciled_ = std::move(snapshot);
}

void OverlayWindowLogic::reconcile_if_changed() {
  if (store_->snapshot() != reconciled_) {
    reconcile();
  }
}

HitList OverlayWindowLogic::hits_in(const NativeOverlayState* snapshot, ClientPixels client,
                                    std::optional<OverlayView>& view) {
  // Outlasts this call: a reconcile without a client uses the size left here.
  state_.client = client.dips();
  view = build_overlay_view(snapshot);
  // The layout gets the view by address, so the caller owns it and keeps it alive while using the
  // hits.
  return overlay_hit_list(layout_input(state_, state_.client, view ? &*view : nullptr));
}

std::optional<OverlayHitTarget> OverlayWindowLogic::target_at(const NativeOverlayState* snapshot,
                                                              ClientPixels client, std::int32_t x,
                                                              std::int32_t y) {
  std::optional<OverlayView> view;
  // Pixels to layout DIP, without rounding: at a layout scale of 1.5, pixel (300, 150) tests the
  // point (200, 100).
  return hit_test(hits_in(snapshot, client, view), {x / client.layout(), y / client.layout()});
}

bool OverlayWindowLogic::hit(ClientPixels client, std::int32_t x, std::int32_t y) {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  return target_at(snapshot.get(), client, x, y).has_value();
}

std::vector<PixelRect> OverlayWindowLogic::input_region(ClientPixels client) {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  std::optional<OverlayView> view;
  return input_region_pixels(hits_in(snapshot.get(), client, view), client.width, client.height,
                             client.layout());
}

std::string OverlayWindowLogic::hit_report(ClientPixels client) {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  std::optional<OverlayView> view;
  return hit_report_json(hits_in(snapshot.get(), client, view), client);
}

bool OverlayWindowLogic::activates_on_click() {
  return text_input_active();
}

bool OverlayWindowLogic::text_input_active() {
  // Judged over the state last taken in, as the view state is: a state the page stored since,
  // which the next look takes in (handing the keyboard back), cannot count an input that still
  // holds the keyboard as ended before then.
  return native_overlay::text_input_active(state_, reconciled_.get());
}

void OverlayWindowLogic::on_click(ClientPixels client, std::int32_t x, std::int32_t y) {
  // One snapshot for both steps, so the target found and its handling refer to the same state.
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  const std::optional<OverlayHitTarget> target = target_at(snapshot.get(), client, x, y);
  apply(overlay_click(state_, snapshot.get(), target));
}

bool OverlayWindowLogic::on_key_down(OverlayKey key, platform::ModifierSet held) {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  InputOutcome outcome = overlay_key_down(state_, snapshot.get(), key, held);
  // Read before the outcome is moved into `apply`.
  const bool handled = outcome.handled;
  apply(std::move(outcome));
  return handled;
}

bool OverlayWindowLogic::on_key_up(OverlayKey key, platform::ModifierSet held) {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  InputOutcome outcome = overlay_key_up(state_, snapshot.get(), key, held);
  const bool handled = outcome.handled;
  apply(std::move(outcome));
  return handled;
}

void OverlayWindowLogic::on_char(char32_t character) {
  const NativeOverlayStore::Snapshot snapshot = store_->snapshot();
  apply(overlay_char(state_, snapshot.get(), character));
}

void OverlayWindowLogic::apply(InputOutcome outcome) {
  // Before the window follows the game again, which hides it unless the game or an active
  // input is in front.
  follow_text_input(outcome.take_keyboard);
  for (const NativeOverlayAction& action : outcome.actions) {
    controller_.emit_action(action);
  }
  // `state_.expanded` is left alone here; `on_toggle` takes the controller's value over.
  if (outcome.toggle_expanded) {
    (void)controller_.controller().toggle_expanded();
  }
  if (outcome.follow_game_window) {
    window_.follow_game_window();
  }
  if (outcome.repaint) {
    window_.repaint();
  }
}

void OverlayWindowLogic::follow_text_input(bool take_keyboard) {
  const bool holding = state_.text_input.has_value();
  if (holding && take_keyboard) {
    // Activation is allowed before the window is brought to the foreground.
    window_.set_activatable(true);
    window_.focus_overlay();
    keyboard_held_ = true;
  } else if (!holding && keyboard_held_) {
    // Reached once per taken keyboard: with `keyboard_held_` cleared, later calls without an input
    // do not pull the game to the front again.
    window_.focus_game();
    keyboard_held_ = false;
  }
  window_.set_activatable(holding);
}

}  // namespace orlu::native_overlay
