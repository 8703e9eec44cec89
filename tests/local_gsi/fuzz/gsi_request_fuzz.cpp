// Fuzz target: any bytes as one game-state request, handed over in chunks whose sizes the first
// byte chooses. The reader must decide every request with one of its statuses; an accepted body
// must be what the JSON library reads as an object of at most the depth limit, and the snapshot's
// text must be written from it as the library writes it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "local_gsi/canonical_json.h"
#include "local_gsi/gsi_request.h"
#include "local_gsi/json_check.h"

namespace {

using namespace orlu::local_gsi;

// The bytes in chunks of 1 to 16 bytes, or whole reads when the size byte's low bits are 0;
// the end is a close, or a failed read when the size byte's high bit is set.
class FuzzChunks final : public ChunkSource {
 public:
  FuzzChunks(std::string_view bytes, std::uint8_t sizes) : bytes_(bytes), sizes_(sizes) {}

  orlu::Result<std::size_t> read(std::span<char> into) override {
    if (bytes_.empty()) {
      if (sizes_ & 0x80)
        return orlu::error("timed out");
      return std::size_t{0};
    }
    const std::size_t chunk = (sizes_ & 0x0F) == 0 ? into.size() : (sizes_ & 0x0F);
    const std::size_t n = std::min({into.size(), chunk, bytes_.size()});
    std::copy_n(bytes_.begin(), n, into.begin());
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::uint8_t sizes_;
};

bool reference_accepts(std::string_view text) {
  // The JSON library's own reading, which the check takes only for the rare texts simdjson
  // refuses; it skips a byte-order mark, which a JSON text may not hold.
  return !std::string_view(text).starts_with(kUtf8ByteOrderMark) &&
         second_reading_accepts(text, kGsiMaxJsonDepth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  FuzzChunks source(bytes, data[0]);
  const GsiRequestResult result = read_gsi_request(source);
  switch (result.status) {
    case 204:
    case 400:
    case 403:
    case 404:
    case 405:
    case 413:
      break;
    default:
      std::abort();
  }
  if ((result.status == 204) != result.payload.has_value())
    std::abort();
  if (result.payload) {
    const std::string_view body = result.payload->text();
    if (!reference_accepts(body))
      std::abort();  // accepted what the library refuses
    const auto canonical = canonical_object_text(body, kGsiMaxJsonDepth);
    if (!canonical || *canonical != nlohmann::json::parse(body).dump())
      std::abort();  // the snapshot would not read, or would read differently
  }
  // The check on its own agrees with the reference on the bytes read as a body.
  if (is_json_object_text(bytes, kGsiMaxJsonDepth) != reference_accepts(bytes))
    std::abort();
  return 0;
}
