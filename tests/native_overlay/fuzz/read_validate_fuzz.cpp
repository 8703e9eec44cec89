// libFuzzer target: any bytes as the `snapshot` argument of the update command. Reading,
// validation and the store must answer every input with a reply or a message, never a crash;
// reading the bytes as text through simdjson's DOM must give what nlohmann's DOM gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "native_overlay/state/reading.h"
#include "native_overlay/state/update_command.h"

namespace {

class NullController : public orlu::native_overlay::OverlayController {
 public:
  void enqueue_avatar_request(std::string_view) override {}
  void record_applied_revision(std::uint64_t) override {}
  void notify_overlay_state_changed() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json snapshot = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  const auto from_text = orlu::native_overlay::deserialize_native_overlay_state_text(text);
  if (snapshot.is_discarded()) {
    if (from_text || from_text.error() != "malformed JSON")
      __builtin_trap();  // a text nlohmann refuses is no JSON for the other DOM either
    return 0;
  }
  const auto from_dom = orlu::native_overlay::deserialize_native_overlay_state(snapshot);
  if (from_dom.ok() != from_text.ok() ||
      (from_dom ? !(*from_dom == *from_text) : from_dom.error() != from_text.error()))
    __builtin_trap();  // the two DOMs read differently
  orlu::native_overlay::NativeOverlayStore store;
  NullController controller;
  nlohmann::json args = nlohmann::json::object();
  args["snapshot"] = std::move(snapshot);
  auto reply = orlu::native_overlay::update_native_overlay_state_command(store, controller, args);
  if (reply && !store.snapshot())
    __builtin_trap();  // an applied state must be in the store
  return 0;
}
