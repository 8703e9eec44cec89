/*
 * Decides whether a whole view-model may be stored, stopping at the first rule that fails. Numbers
 * on the state itself and its list sizes are checked first, then each section on its own, and last
 * the rules that tie sections together. Those depend on the match context: without one the state
 * must be idle, with one the rows, lifecycle counts and complaint target must agree with it. The
 * row checks fill a set of row keys that the complaint rule reads afterwards.
 */
#include <cmath>

#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {
namespace {

constexpr std::size_t kMaxTeamRows = Limits<NativeOverlayState>::radiant.max;
constexpr std::size_t kMaxPlayers = Limits<NativeOverlayLifecycle>::detected_players.max;
// Both teams full, 5 + 5 rows. If the team limit fell below 5, kReady could never be reached.
constexpr std::size_t kFullRoster = 10;
constexpr float kMinScale = 0.75f;
constexpr float kMaxScale = 2.0f;

// Without a match context nothing of a match may be shown.
bool is_idle(const NativeOverlayState& state) {
  // Search, settings, footer and own complaints are left out, so they may be open outside a match.
  return state.radiant.empty() && state.dire.empty() &&
         state.lifecycle.state == NativeOverlayLifecycleState::kNoMatch &&
         state.lifecycle.detected_players == 0 && state.lifecycle.identity_ready == 0 &&
         state.complaint.status == NativeComplaintStatus::kClosed;
}

Status validate_active_match(const NativeOverlayState& state, const NativeMatchContext& context) {
  const NativeOverlayLifecycle& lifecycle = state.lifecycle;
  if (context.match_id == 0 || (context.viewer_dota_id && *context.viewer_dota_id == 0))
    return error("native overlay context contains invalid id");
  const std::size_t verified = count_verified_rows(state.radiant, state.dire);
  // With 7 verified rows, the context and the lifecycle must both say 7, and detected_players must
  // be 7 or more.
  if (verified != context.identity_ready)
    return error("native overlay identity count does not match rows");
  if (lifecycle.identity_ready != context.identity_ready)
    return error("native overlay lifecycle identity count does not match context");
  if (lifecycle.state == NativeOverlayLifecycleState::kNoMatch ||
      lifecycle.detected_players < lifecycle.identity_ready)
    return error("native overlay lifecycle does not match active context");
  // The two tests below tie kReady to ten verified rows in both directions: 9 rows with kReady
  // fail, and so do 10 with kWaitingIdentity.
  const bool ready = lifecycle.state == NativeOverlayLifecycleState::kReady;
  if (ready && verified != kFullRoster)
    return error("native overlay ready lifecycle requires ten identities");
  if (verified == kFullRoster && !ready)
    return error("native overlay complete roster requires ready lifecycle");

  SeenRowKeys seen_row_keys;
  SeenDotaIds seen_dota_ids;
  if (Status s = validate_player_rows(state.radiant, seen_row_keys, seen_dota_ids); !s)
    return s;
  if (Status s = validate_player_rows(state.dire, seen_row_keys, seen_dota_ids); !s)
    return s;

  // Must follow both row checks: with seen_row_keys still empty, every open complaint would be
  // refused.
  const NativeComplaintState& complaint = state.complaint;
  if (complaint.status != NativeComplaintStatus::kClosed) {
    const bool belongs = complaint.target && complaint.match_id &&
                         *complaint.match_id == context.match_id &&
                         seen_row_keys.count(complaint.target->row_key) > 0;
    if (!belongs)
      return error("native complaint target does not belong to current match");
  }
  return {};
}

}  // namespace

Status validate_native_overlay_state(const NativeOverlayState& state) {
  if (state.schema_version != kNativeOverlaySchemaVersion)
    return error("unsupported native overlay schema version");
  if (state.revision == 0)
    return error("native overlay revision must be positive");
  const float scale = state.ui.scale;
  // NaN compares false with both bounds, so the isfinite test is what refuses it.
  if (!std::isfinite(scale) || scale < kMinScale || scale > kMaxScale)
    return error("native overlay scale is out of bounds");
  if (state.radiant.size() > kMaxTeamRows || state.dire.size() > kMaxTeamRows)
    return error("native overlay team exceeds five players");
  if (state.lifecycle.detected_players > kMaxPlayers ||
      state.lifecycle.identity_ready > kMaxPlayers)
    return error("native overlay lifecycle counts are invalid");
  if (Status s = validate_complaint_state(state.complaint); !s)
    return s;
  if (Status s = validate_search_state(state.search); !s)
    return s;
  if (Status s = validate_settings_state(state); !s)
    return s;
  if (Status s = validate_footer_state(state); !s)
    return s;
  if (Status s = validate_my_complaints_state(state); !s)
    return s;
  if (!state.match_context) {
    if (!is_idle(state))
      return error("native overlay players require match context");
    return {};
  }
  return validate_active_match(state, *state.match_context);
}

}  // namespace orlu::native_overlay
