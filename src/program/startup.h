// The program's start: the managed state objects, the compiled-in context, the shell with its
// services and commands, and the setup hook that starts the watcher, the receiver, the hotkey,
// the tray and the game-process monitor.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/environment.h"

namespace orlu::app {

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

}  // namespace orlu::app
