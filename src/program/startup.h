// The back end's composition root: run() starts the managed state objects, the compiled-in
// context and the shell with its services, wires the hotkey handler and the command dispatcher,
// runs the shell's loop after the setup hook (the overlay, the watcher, the receiver, the hotkey,
// the tray and the game-process monitor) and tears down what must end before the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/environment.h"

namespace orlu::program {

inline constexpr int kStartupFailed = 101;

// Tests only: the receiver's port instead of 7800 (0 binds a free one, reported in the
// "LOCAL_GSI" line), and a file descriptor the test writes control lines to.
inline constexpr std::string_view kTestGsiPortVariable = "ORLU_TEST_GSI_PORT";
inline constexpr std::string_view kTestControlVariable = "ORLU_TEST_CONTROL_FD";

// The receiver's port: 7800 unless the test variable holds a decimal port.
std::uint16_t gsi_port_from(const platform::Environment& environment);

// Main thread. Runs the program; does not return: the process ends with the exit code ("quit"
// gives 0, a failed start 101).
[[noreturn]] void run();

}  // namespace orlu::program
