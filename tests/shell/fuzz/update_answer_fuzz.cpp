// Fuzz target: any bytes as the update endpoint's answer body, the first byte choosing the HTTP
// status among those that matter. An offer must be strictly newer than the running version and
// carry a package address and a signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/semantic_version.h"
#include "shell/updater/update_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  constexpr int kStatuses[] = {200, 204, 200, 404, 500, 200, 301, 200};
  const int status = kStatuses[data[0] % 8];
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto current = orlu::shell::parse_semantic_version("1.2.3");
  if (!current)
    std::abort();
  const auto answer = orlu::shell::updater::read_update_answer(status, body, *current);
  if (!answer || !*answer)
    return 0;
  const auto& offer = **answer;
  const auto offered = orlu::shell::parse_semantic_version(offer.version);
  if (status != 200 || !offered || orlu::shell::compare_versions(*offered, *current) <= 0 ||
      offer.url.empty() || offer.signature.empty() || !offer.raw.is_object())
    std::abort();
  return 0;
}
