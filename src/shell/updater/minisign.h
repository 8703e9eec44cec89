// minisign public keys and signatures (Ed25519 through libsodium), read and checked.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::shell::updater {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 of the file
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// The key id as minisign prints it: 16 upper-case hex digits of the little-endian number.
std::string key_id_text(const MinisignKeyId& id);

// A public key given as the Base64 of the key file (the form of the updater setting), as the
// key file itself, or as its Base64 key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// A signature given as the text of a .minisig file or as the Base64 of that text.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Hands the signed message to `piece` in order, one part after another; fails when it cannot.
using MessageSource = std::function<Status(const std::function<void(std::string_view)>& piece)>;

// Checks, in this order, the key id, the signature over the message (legacy "Ed" or pre-hashed
// "ED") and the global signature over the trusted comment. Both kinds are checked as the
// message streams by, so a package of any size is never held in memory.
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       const MessageSource& message);
Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                       std::string_view message);

}  // namespace orlu::shell::updater
