/*
 * Checks sha256 against two known digests, and checks that Sha256 fed in pieces gives the same
 * digest as the joined text.
 */
#include "support/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace orlu {
namespace {

TEST(Sha256, KnownVectors) {
  EXPECT_EQ(to_hex(sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(to_hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Sha256, IncrementalEqualsWhole) {
  const std::string text = std::string("prefix") + '\0' + "machine_guid=abc";
  Sha256 hasher;
  hasher.update("prefix");
  // The length is given because a view built from "\0" alone would be empty.
  hasher.update(std::string_view("\0", 1));
  hasher.update("machine_guid=abc");
  EXPECT_EQ(hasher.finish(), sha256(text));
}

}  // namespace
}  // namespace orlu
