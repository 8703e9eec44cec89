/*
 * Checks that a verifier fed with a message in pieces reaches the same verdict as libsodium's
 * one-call check. Keys come from a fixed seed, a patterned message is signed with them, and the
 * cases then vary the signature, the key or the message. Each case first passes through the
 * one-call check, which confirms the expected verdict itself, and then through the streamed one at
 * three piece sizes.
 */
#include "shell/updater/ed25519_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::shell::updater {
namespace {

using Signature = std::array<std::uint8_t, 64>;
using PublicKey = std::array<std::uint8_t, 32>;

struct Keys {
  PublicKey public_key{};
  std::array<std::uint8_t, 64> secret_key{};
};

// A fixed key, so every run signs the same bytes.
Keys fixed_keys(std::uint8_t seed_byte) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure and a second key pair may call it again.
  EXPECT_GE(sodium_init(), 0);
  std::array<std::uint8_t, 32> seed{};
  seed.fill(seed_byte);
  Keys keys;
  crypto_sign_seed_keypair(keys.public_key.data(), keys.secret_key.data(), seed.data());
  return keys;
}

Signature sign(const Keys& keys, const std::string& message) {
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       keys.secret_key.data());
  return signature;
}

bool whole_verdict(const Signature& signature, const PublicKey& key, const std::string& message) {
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

bool streamed_verdict(const Signature& signature, const PublicKey& key, const std::string& message,
                      std::size_t piece) {
  Ed25519StreamVerifier verifier(signature, key);
  // An empty message makes no update call, so finish must work with nothing fed. The last piece
  // may be short: 70001 bytes in pieces of 4096 give 17 full ones and one of 369. A piece of 0
  // would never advance.
  for (std::size_t at = 0; at < message.size(); at += piece) {
    verifier.update(std::string_view(message).substr(at, piece));
  }
  return verifier.finish();
}

std::string package_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
  }
  return bytes;
}

// S + L, the same signature in a form the group cannot tell apart but the check must refuse.
Signature with_order_added(Signature signature) {
  static constexpr std::array<std::uint8_t, 32> kOrder = {
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
      0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
  unsigned carry = 0;
  // S is the second half of the signature, lowest byte first, so the carry runs upwards: 0x20 +
  // 0xed = 0x10d stores 0x0d and carries 1.
  for (std::size_t i = 0; i < 32; ++i) {
    const unsigned sum = signature[32 + i] + kOrder[i] + carry;
    signature[32 + i] = static_cast<std::uint8_t>(sum & 0xff);
    carry = sum >> 8;
  }
  return signature;
}

TEST(Ed25519Stream, AgreesWithTheWholeMessageCheckHoweverTheMessageIsCut) {
  const Keys keys = fixed_keys(7);
  const Keys other = fixed_keys(9);
  const std::string message = package_bytes(70'001);
  const Signature good = sign(keys, message);
  std::string altered = message;
  altered[40'000] ^= 0x01;
  // Bytes 0 to 31 hold R and 32 to 63 hold S, so index 3 changes the one and index 40 the other.
  Signature bad_r = good;
  bad_r[3] ^= 0x40;
  Signature bad_s = good;
  bad_s[40] ^= 0x01;
  PublicKey small_order{};
  small_order[0] = 0x01;  // the neutral element

  struct Case {
    const char* what;
    Signature signature;
    PublicKey key;
    std::string message;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"the signed package", good, keys.public_key, message, true},
      {"an empty package", sign(keys, ""), keys.public_key, "", true},
      {"one byte altered", good, keys.public_key, altered, false},
      {"one byte short", good, keys.public_key, message.substr(1), false},
      {"R altered", bad_r, keys.public_key, message, false},
      {"S altered", bad_s, keys.public_key, message, false},
      {"S plus the group order", with_order_added(good), keys.public_key, message, false},
      {"another key", good, other.public_key, message, false},
      {"a small-order key", good, small_order, message, false},
      {"all zeros", Signature{}, keys.public_key, message, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_verdict(c.signature, c.key, c.message), c.valid) << c.what;
    // The first size exceeds the message, so it arrives whole; pieces of 7 end in a single byte,
    // as 70001 = 7 * 10000 + 1.
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{7}}) {
      EXPECT_EQ(streamed_verdict(c.signature, c.key, c.message, piece), c.valid)
          << c.what << ", pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace orlu::shell::updater
