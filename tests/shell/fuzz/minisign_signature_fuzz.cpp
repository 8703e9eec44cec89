// Fuzz target: any bytes as a downloaded package signature (the file's text or its Base64).
// Reading must refuse or read every input; a signature read is checked against the test
// maker's key, over a message given whole and given in pieces, which must decide alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "shell/updater/minisign.h"

namespace {

// tests/shell_services/fixtures/minisign/maker.pub
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key 3AF503571C4C98B\n"
    "RWSLycRxNVCvA8Ic7I8xl4kLqK7EAL1FBCy2tSFGG4Z88dG9jhRiytW0\n";

constexpr std::string_view kMessage = "orlu package, signed in three pieces";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orlu::shell::updater;
  static const auto key = parse_minisign_public_key(kPublicKey);
  if (!key)
    std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto signature = parse_minisign_signature(text);
  if (!signature)
    return 0;
  const orlu::Status whole = verify_minisign(*key, *signature, kMessage);
  const orlu::Status pieces = verify_minisign(
      *key, *signature, [](const std::function<void(std::string_view)>& piece) -> orlu::Status {
        piece(kMessage.substr(0, 4));
        piece(kMessage.substr(4, 0));
        piece(kMessage.substr(4));
        return {};
      });
  if (whole.ok() != pieces.ok() || (!whole.ok() && whole.error() != pieces.error()))
    std::abort();
  return 0;
}
