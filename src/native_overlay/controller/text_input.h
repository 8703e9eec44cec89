// Which of the overlay's text fields holds the keyboard: one value, none or one field. A click
// on a field begins its input, and the page begins the settings' own two (hotkey capture and the
// console path); the input ends when an action sent closes, finishes or covers its field, or
// whenever the overlay no longer draws its field taking characters (the state closed it, a new
// match's status card or a panel is drawn in its place, the overlay collapsed, ...). The window
// takes the keyboard when an input begins and hands it back to the game when none holds it any
// more.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "native_overlay/controller/overlay_action.h"
#include "native_overlay/state/records.h"

namespace orlu::native_overlay {

struct OverlayViewState;

enum class TextField : std::uint8_t {
  kNote,           // the open details' note; key: the details key
  kComplaint,      // a field of the complaint form; key: the field's name
  kSearch,         // the registry search's query
  kFeedback,       // the footer's feedback text
  kHotkeyCapture,  // the settings capture a new opening hotkey
  kConsolePath,    // the settings' console-log path
};

struct TextInput {
  TextInput(TextField field_value, std::string key_value = {}, bool awaiting = false)
      : field(field_value), key(std::move(key_value)), awaiting_page(awaiting) {}

  TextField field;
  std::string key;
  // A note edit asked for by a click that no state of the page has shown yet: the states the
  // page sent before it took the edit in do not end it.
  bool awaiting_page = false;
  friend bool operator==(const TextInput&, const TextInput&) = default;
};

// The settings' own text mode in a state: a hotkey being captured, or else the console path
// being edited; none while the settings are closed.
std::optional<TextField> settings_text_mode(const NativeOverlayState* snapshot);

// Whether the overlay, laid out for the view state over the state, draws the field of the input
// that holds the keyboard taking characters where a click would reach it: its control is in the
// hit map, inside the client, and not wholly under other controls drawn over it. False without
// an input or a state.
bool text_field_drawn(const OverlayViewState& state, const NativeOverlayState* snapshot);

// Whether sending `action` ends an input of `field`: it closes or finishes the field, or opens
// another panel (or a search result's details) over it.
bool action_ends_text_input(OverlayActionName action, TextField field);

// The one place where an input ends: the view state's input is cleared when one of the actions
// sent ends it or when its field is not drawn; a note edit the state shows is no longer awaited.
void settle_text_input(OverlayViewState& state, const NativeOverlayState* snapshot,
                       std::span<const NativeOverlayAction> sent = {});

}  // namespace orlu::native_overlay
