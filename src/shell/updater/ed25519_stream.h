// Ed25519 verification of a message that arrives in pieces, so that a signature over a whole
// package (minisign's legacy "Ed" kind) is checked without holding the package in memory.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace orlu::shell::updater {

// Checks S·B = R + SHA-512(R ‖ A ‖ M)·A over libsodium's group operations, with the refusals of
// libsodium's own verification: S must be below the group order, and R and A must be valid
// points of the prime-order group (which also refuses small-order and non-canonical ones).
// Feed the message to `update` in order, then ask `finish` once.
class Ed25519StreamVerifier {
 public:
  Ed25519StreamVerifier(const std::array<std::uint8_t, 64>& signature,
                        const std::array<std::uint8_t, 32>& public_key);

  void update(std::string_view piece);
  bool finish();

 private:
  std::array<std::uint8_t, 64> signature_;
  std::array<std::uint8_t, 32> public_key_;
  crypto_hash_sha512_state hash_{};
};

}  // namespace orlu::shell::updater
