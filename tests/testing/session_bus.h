// A D-Bus session bus of the test's own (dbus-daemon), stopped with the object.
#pragma once

#include <memory>
#include <string>

#include "testing/xvfb_server.h"

namespace orlu::testing {

class SessionBus {
 public:
  // Starts dbus-daemon; nothing when it is not installed or does not come up.
  static std::unique_ptr<SessionBus> start() {
    const std::string program = find_in_path("dbus-daemon");
    if (program.empty()) {
      return nullptr;
    }
    std::optional<ReadyServer> started = start_ready_server(
        program, {"--session", "--nofork", "--nopidfile", "--nosyslog", "--print-address={fd}"});
    if (!started) {
      return nullptr;
    }
    std::unique_ptr<SessionBus> bus(new SessionBus(started->pid, started->line));
    if (started->line.empty()) {
      return nullptr;
    }
    return bus;
  }

  ~SessionBus() { stop_ready_server(pid_); }
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // The address clients connect to (DBUS_SESSION_BUS_ADDRESS).
  const std::string& address() const { return address_; }

 private:
  SessionBus(pid_t pid, std::string address) : pid_(pid), address_(std::move(address)) {}

  pid_t pid_;
  std::string address_;
};

}  // namespace orlu::testing
