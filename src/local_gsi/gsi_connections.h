// When the receiver gives up on a connection and which one it drops to make room: the accept
// loop's policy over plain times, apart from its sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

namespace orlu::local_gsi {

using SteadyTime = std::chrono::steady_clock::time_point;

struct GsiConnectionTimes {
  SteadyTime opened;
  SteadyTime last_input;  // the last read that brought bytes, else `opened`
};

struct GsiConnectionLimits {
  std::chrono::milliseconds read_timeout;  // longest wait for the next bytes
  std::chrono::milliseconds whole;         // longest time a connection may take in all
};

// The moment an undecided connection is answered 400: `read_timeout` after its last input, at
// the latest `whole` after it was opened.
SteadyTime gsi_connection_deadline(const GsiConnectionTimes& times,
                                   const GsiConnectionLimits& limits);

// The earliest deadline of the open connections; none without any, so an idle loop waits for
// input alone and never wakes on a time-out.
std::optional<SteadyTime> earliest_connection_deadline(std::span<const GsiConnectionTimes> open,
                                                       const GsiConnectionLimits& limits);

// How long the loop may wait at `now` for input before `deadline` comes (rounded up to whole
// milliseconds, 0 once it has passed); none without a deadline.
std::optional<std::chrono::milliseconds> wait_before(std::optional<SteadyTime> deadline,
                                                     SteadyTime now);

// The connection to drop when the table is full: the one whose last input is oldest (the first
// of equals). `open` must not be empty.
std::size_t oldest_idle_connection(std::span<const GsiConnectionTimes> open);

}  // namespace orlu::local_gsi
