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
  bool heard = false;     // some bytes have come
};

struct GsiConnectionLimits {
  std::chrono::milliseconds read_timeout;  // longest wait for the next bytes
  std::chrono::milliseconds whole;         // longest time a connection may take in all
  // How long a connection that has sent nothing is kept from being dropped to make room for a
  // new one, so that a client always has this long to send its first bytes however many others
  // connect. One that has sent bytes has no such shelter: sending a byte now and then keeps no
  // place from a newcomer.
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

// The moment from which a connection may be dropped to make room: its opening once it has sent
// bytes, else the end of its drop grace.
SteadyTime drop_moment(const GsiConnectionTimes& times, const GsiConnectionLimits& limits);

// The connection to drop at `now` when the table is full and another waits: of those past their
// drop moment, the one whose last input is oldest (the first of equals); none while every one is
// still silent within its grace, and the newcomer then waits for a place.
std::optional<std::size_t> connection_to_drop(std::span<const GsiConnectionTimes> open,
                                              SteadyTime now, const GsiConnectionLimits& limits);

// The earliest drop moment of the open connections; none without any.
std::optional<SteadyTime> earliest_drop_moment(std::span<const GsiConnectionTimes> open,
                                               const GsiConnectionLimits& limits);

}  // namespace orlu::local_gsi
