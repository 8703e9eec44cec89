// The control lines a test writes to the running program (the pipe named by
// ORLU_TEST_CONTROL_FD), and the lines it answers with on standard error.
#pragma once

#include <string>

#include "desktop/tray_icon.h"
#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/state/store.h"
#include "shell/shell.h"

namespace orlu::program {

// What the control lines read back or act on; alive while lines may come.
struct TestControlTargets {
  shell::Shell& shell;
  native_overlay::NativeOverlayStore& store;
  native_overlay::NativeOverlayController& controller;
  // The tray icon, once the setup hook made it.
  desktop::TrayIcon* tray = nullptr;
};

// The overlay state the store holds, as the end-to-end test reads it back: its revision and
// lifecycle, its rows, how many of them carry a verified identity and how many a note, and the
// draft of the note being edited (a JSON text, null when none is).
std::string overlay_state_line(const native_overlay::NativeOverlayStore::Snapshot& state);

// Main thread. Reads back the game state through the page's own bridge, the overlay state the
// store holds and the overlay's hit map (answered by the overlay thread after its next paint),
// or chooses a tray menu item as a click would.
void on_test_control_line(const TestControlTargets& targets, const std::string& line);

}  // namespace orlu::program
