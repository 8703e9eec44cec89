// What a paint knows of the overlay's session besides the stored state: the followed match,
// the earlier matches of this session, how long the overlay has been open, which view shows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace orlu::native_overlay {

struct OverlaySessionContext {
  std::optional<std::uint64_t> tracked_match_id;
  std::vector<std::uint64_t> session_match_ids;  // most recent first
  std::uint64_t minutes_open = 0;
  bool session_view = false;
  bool match_ready = false;
  friend bool operator==(const OverlaySessionContext&, const OverlaySessionContext&) = default;
};

}  // namespace orlu::native_overlay
