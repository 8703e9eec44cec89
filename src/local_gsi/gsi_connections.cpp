#include "local_gsi/gsi_connections.h"

#include <algorithm>

namespace orlu::local_gsi {

SteadyTime gsi_connection_deadline(const GsiConnectionTimes& times,
                                   const GsiConnectionLimits& limits) {
  return std::min(times.last_input + limits.read_timeout, times.opened + limits.whole);
}

std::optional<SteadyTime> earliest_connection_deadline(std::span<const GsiConnectionTimes> open,
                                                       const GsiConnectionLimits& limits) {
  std::optional<SteadyTime> earliest;
  for (const GsiConnectionTimes& times : open) {
    const SteadyTime deadline = gsi_connection_deadline(times, limits);
    if (!earliest || deadline < *earliest) {
      earliest = deadline;
    }
  }
  return earliest;
}

std::optional<std::chrono::milliseconds> wait_before(std::optional<SteadyTime> deadline,
                                                     SteadyTime now) {
  if (!deadline) {
    return std::nullopt;
  }
  if (*deadline <= now) {
    return std::chrono::milliseconds(0);
  }
  return std::chrono::ceil<std::chrono::milliseconds>(*deadline - now);
}

namespace {

std::optional<std::size_t> oldest_input(std::span<const GsiConnectionTimes> open) {
  if (open.empty()) {
    return std::nullopt;
  }
  const auto oldest =
      std::ranges::min_element(open, [](const GsiConnectionTimes& a, const GsiConnectionTimes& b) {
        return a.last_input < b.last_input;
      });
  return static_cast<std::size_t>(oldest - open.begin());
}

}  // namespace

std::optional<std::size_t> connection_to_drop(std::span<const GsiConnectionTimes> open,
                                              SteadyTime now, const GsiConnectionLimits& limits) {
  const std::optional<std::size_t> oldest = oldest_input(open);
  if (!oldest || open[*oldest].last_input + limits.drop_grace > now) {
    return std::nullopt;
  }
  return oldest;
}

std::optional<SteadyTime> earliest_drop_moment(std::span<const GsiConnectionTimes> open,
                                               const GsiConnectionLimits& limits) {
  const std::optional<std::size_t> oldest = oldest_input(open);
  if (!oldest) {
    return std::nullopt;
  }
  return open[*oldest].last_input + limits.drop_grace;
}

}  // namespace orlu::local_gsi
