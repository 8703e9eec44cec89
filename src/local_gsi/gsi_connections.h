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
  // Shortest silence after which a connection may be dropped to make room for a new one, so
  // that a client always has this long to send its first bytes however many others connect.
  std::chrono::milliseconds drop_grace{0};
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

// The connection to drop at `now` when the table is full and another waits: the one whose last
// input is oldest (the first of equals), if it has been silent at least the drop grace; none
// while every one has had input more recently, and the newcomer then waits for a place.
std::optional<std::size_t> connection_to_drop(std::span<const GsiConnectionTimes> open,
                                              SteadyTime now, const GsiConnectionLimits& limits);

// The moment the first open connection may be dropped to make room; none without any.
std::optional<SteadyTime> earliest_drop_moment(std::span<const GsiConnectionTimes> open,
                                               const GsiConnectionLimits& limits);

}  // namespace orlu::local_gsi
