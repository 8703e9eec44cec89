// What the overlay's logic asks of its window. The platform's overlay window implements it on the
// overlay thread (the only thread that calls it); tests use a recording fake.
#pragma once

namespace orlu::native_overlay {

class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;
  // Schedules a repaint of the whole window.
  virtual void repaint() = 0;
  // Whether clicking the window may activate it (give it the keyboard); written only on change.
  virtual void set_activatable(bool activatable) = 0;
  // Brings the overlay window to the foreground.
  virtual void focus_overlay() = 0;
  // Hands the foreground back to the game window, when one is known.
  virtual void focus_game() = 0;
  // Makes the window take mouse input again and re-places it over the game window now.
  virtual void follow_game_window() = 0;
};

}  // namespace orlu::native_overlay
