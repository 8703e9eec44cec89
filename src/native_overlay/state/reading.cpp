/*
 * Turns a snapshot into a NativeOverlayState from any of three sources: an nlohmann value, a
 * simdjson value or plain JSON text. Each function fills a local state and returns it only if the
 * reader succeeded, so a half-filled one is dropped and the caller gets just the message.
 */
#include "native_overlay/state/reading.h"

namespace orlu::native_overlay {

Result<NativeOverlayState> deserialize_native_overlay_state(const nlohmann::json& snapshot) {
  NativeOverlayState state;
  Status status = json_reader::read(snapshot, state);
  if (!status)
    return error(status.error());
  return state;
}

Result<NativeOverlayState> deserialize_native_overlay_state(const json_reader::SimdView& snapshot) {
  NativeOverlayState state;
  Status status = json_reader::Reader<NativeOverlayState>::read(snapshot, state);
  if (!status)
    return error(status.error());
  return state;
}

Result<NativeOverlayState> deserialize_native_overlay_state_text(std::string_view snapshot) {
  NativeOverlayState state;
  Status status = json_reader::read_text(snapshot, state);
  if (!status)
    return error(status.error());
  return state;
}

}  // namespace orlu::native_overlay
