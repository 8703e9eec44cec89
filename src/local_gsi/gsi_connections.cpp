/*
 * Works out from plain time points when connections expire and which one gives way to a newcomer.
 * One scan, earliest_of, takes the rule for a single connection as a function pointer, so both
 * "earliest" answers follow the same rules as the single-connection functions. No state is kept
 * between calls; wait_before turns such a moment into a wait length.
 */
#include "local_gsi/gsi_connections.h"

#include <algorithm>

namespace orlu::local_gsi {
namespace {

// The earliest of one moment of each open connection; none without any.
std::optional<SteadyTime> earliest_of(std::span<const GsiConnectionTimes> open,
                                      const GsiConnectionLimits& limits,
                                      SteadyTime (*moment_of)(const GsiConnectionTimes&,
                                                              const GsiConnectionLimits&)) {
  std::optional<SteadyTime> earliest;
  for (const GsiConnectionTimes& times : open) {
    const SteadyTime moment = moment_of(times, limits);
    if (!earliest || moment < *earliest) {
      earliest = moment;
    }
  }
  return earliest;
}

}  // namespace

SteadyTime gsi_connection_deadline(const GsiConnectionTimes& times,
                                   const GsiConnectionLimits& limits) {
  // With a read timeout of 5 s and a whole of 10 s, input at 8 s gives min(13, 10) = 10 s: late
  // bytes cannot extend the total.
  return std::min(times.last_input + limits.read_timeout, times.opened + limits.whole);
}

std::optional<SteadyTime> earliest_connection_deadline(std::span<const GsiConnectionTimes> open,
                                                       const GsiConnectionLimits& limits) {
  return earliest_of(open, limits, gsi_connection_deadline);
}

std::optional<std::chrono::milliseconds> wait_before(std::optional<SteadyTime> deadline,
                                                     SteadyTime now) {
  if (!deadline) {
    return std::nullopt;
  }
  if (*deadline <= now) {
    return std::chrono::milliseconds(0);
  }
  // Rounding down would end the wait early: 1.2 ms left must become 2, not 1.
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
}

SteadyTime drop_moment(const GsiConnectionTimes& times, const GsiConnectionLimits& limits) {
  return times.heard ? times.opened : times.opened + limits.drop_grace;
}

std::optional<std::size_t> connection_to_drop(std::span<const GsiConnectionTimes> open,
                                              SteadyTime now, const GsiConnectionLimits& limits) {
  std::optional<std::size_t> dropped;
  for (std::size_t i = 0; i < open.size(); ++i) {
    // The `!dropped` test comes first, so `*dropped` is read only once set.
    if (drop_moment(open[i], limits) <= now &&
        (!dropped || open[i].last_input < open[*dropped].last_input)) {
      dropped = i;
    }
  }
  return dropped;
}

std::optional<SteadyTime> earliest_drop_moment(std::span<const GsiConnectionTimes> open,
                                               const GsiConnectionLimits& limits) {
  // While connection_to_drop finds none, this is when the same connections first yield one.
  return earliest_of(open, limits, drop_moment);
}

}  // namespace orlu::local_gsi
