/*
 * Checks an Ed25519 signature over a message that arrives in pieces, without holding the message.
 * The constructor starts a SHA-512 hash with R and the public key, update() adds the message bytes
 * in order, and finish() tests whether S*B equals R + h*A. finish() finalizes the hash, so it is
 * called once, after the last piece.
 */
#include "shell/updater/ed25519_stream.h"

#include <algorithm>

namespace orlu::shell::updater {

namespace {

// True when the 32-byte little-endian scalar is below the group order: reducing it (widened to
// 64 bytes) leaves it unchanged.
bool is_canonical_scalar(const std::uint8_t* scalar) {
  std::array<std::uint8_t, 64> wide{};
  std::copy(scalar, scalar + 32, wide.begin());
  std::array<std::uint8_t, 32> reduced{};
  crypto_core_ed25519_scalar_reduce(reduced.data(), wide.data());
  return std::equal(reduced.begin(), reduced.end(), scalar);
}

}  // namespace

Ed25519StreamVerifier::Ed25519StreamVerifier(const std::array<std::uint8_t, 64>& signature,
                                             const std::array<std::uint8_t, 32>& public_key)
    : signature_(signature), public_key_(public_key) {
  crypto_hash_sha512_init(&hash_);
  crypto_hash_sha512_update(&hash_, signature_.data(), 32);  // R
  crypto_hash_sha512_update(&hash_, public_key_.data(), public_key_.size());
}

void Ed25519StreamVerifier::update(std::string_view piece) {
  crypto_hash_sha512_update(&hash_, reinterpret_cast<const unsigned char*>(piece.data()),
                            piece.size());
}

bool Ed25519StreamVerifier::finish() {
  const std::uint8_t* r = signature_.data();
  const std::uint8_t* s = signature_.data() + 32;
  // Without the range check, adding the group order to S would give a second signature that passes
  // for the same message.
  if (!is_canonical_scalar(s) || crypto_core_ed25519_is_valid_point(r) != 1 ||
      crypto_core_ed25519_is_valid_point(public_key_.data()) != 1) {
    return false;
  }
  std::array<std::uint8_t, 64> digest{};
  crypto_hash_sha512_final(&hash_, digest.data());
  std::array<std::uint8_t, 32> h{};
  // The 64-byte digest is reduced to a 32-byte scalar, the size the multiplication takes.
  crypto_core_ed25519_scalar_reduce(h.data(), digest.data());

  std::array<std::uint8_t, 32> s_b{};
  std::array<std::uint8_t, 32> h_a{};
  std::array<std::uint8_t, 32> r_plus_h_a{};
  // The variants without clamping are needed because clamping would change bits of S and h and
  // break the equation.
  if (crypto_scalarmult_ed25519_base_noclamp(s_b.data(), s) != 0 ||
      crypto_scalarmult_ed25519_noclamp(h_a.data(), h.data(), public_key_.data()) != 0 ||
      crypto_core_ed25519_add(r_plus_h_a.data(), r, h_a.data()) != 0) {
    return false;
  }
  return sodium_memcmp(s_b.data(), r_plus_h_a.data(), s_b.size()) == 0;
}

}  // namespace orlu::shell::updater
