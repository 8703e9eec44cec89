// Reading the view-model from the JSON value the page sent as `snapshot`.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "native_overlay/state/records.h"
#include "support/json_reader.h"
#include "support/result.h"

namespace orlu::native_overlay {

// Reads a whole state (object or array form) or gives the first reading error's bare text;
// only the form is checked here, values are judged by validate_native_overlay_state.
Result<NativeOverlayState> deserialize_native_overlay_state(const nlohmann::json& snapshot);

// The same from a value of simdjson's DOM (see json_reader::SimdView).
Result<NativeOverlayState> deserialize_native_overlay_state(const json_reader::SimdView& snapshot);

// The same from the JSON text of `snapshot`, read through simdjson's DOM: the same state and
// the same messages as reading nlohmann's DOM of that text; a text that is no JSON fails with
// "malformed JSON".
Result<NativeOverlayState> deserialize_native_overlay_state_text(std::string_view snapshot);

}  // namespace orlu::native_overlay
