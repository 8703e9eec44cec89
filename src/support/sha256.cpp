/*
 * Wraps libsodium's incremental SHA-256: the constructor starts the state, updates feed it, and
 * finish yields the digest.
 */
#include "support/sha256.h"

#include "support/hex.h"

namespace orlu {

Sha256::Sha256() : state_{} {
  crypto_hash_sha256_init(&state_);
}

void Sha256::update(std::string_view bytes) {
  crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size());
}

// Finalizing ends the state, so take the digest once and hash further data with a new object.
Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  crypto_hash_sha256_final(&state_, digest.data());
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish();
}

std::string to_hex(const Sha256Digest& digest) {
  return hex_encode_bytes(digest);
}

}  // namespace orlu
