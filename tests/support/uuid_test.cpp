/*
 * Checks parsing, formatting, reading the version and making version 4 values. Parsed texts are
 * formatted again and compared with one canonical text, which shows that case, braces, prefix and
 * missing hyphens do not change the value.
 */
#include "support/uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu {
namespace {

TEST(Uuid, ParsesTheStandardFormsAndRefusesTheRest) {
  const std::string canonical = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  struct Case {
    std::string text;
    bool parses;
  };
  // The whole text must fit one form: a digit too few or too many, an opening brace without its
  // partner or a leading space is refused.
  const std::vector<Case> cases = {
      {canonical, true},
      {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", true},
      {"{3f2504e0-4f89-41d3-9a0c-0305e82c3301}", true},
      {"urn:uuid:3f2504e0-4f89-41d3-9a0c-0305e82c3301", true},
      {"3f2504e04f8941d39a0c0305e82c3301", true},
      {"", false},
      {"3f2504e0-4f89-41d3-9a0c-0305e82c330", false},
      {"3f2504e0-4f89-41d3-9a0c-0305e82c33011", false},
      {"3f2504e0+4f89-41d3-9a0c-0305e82c3301", false},
      {"3f2504e0-4f89-41d3-9a0c-0305e82c330g", false},
      {"{3f2504e0-4f89-41d3-9a0c-0305e82c3301", false},
      {" 3f2504e0-4f89-41d3-9a0c-0305e82c3301", false},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_uuid(c.text);
    EXPECT_EQ(parsed.has_value(), c.parses) << c.text;
    if (parsed) {
      EXPECT_EQ(format_uuid(*parsed), canonical) << c.text;
    }
  }
}

TEST(Uuid, VersionIsTheHighNibbleOfByteSix) {
  for (int version : {0, 1, 4, 5, 6, 7, 8, 15}) {
    // Six bytes come before the third group, so its first digit is the high half of byte 6.
    const std::string text =
        "00000000-0000-" + std::string(1, "0123456789abcdef"[version]) + "000-8000-000000000000";
    EXPECT_EQ(uuid_version(*parse_uuid(text)), version) << text;
  }
}

TEST(Uuid, Version4SetsVersionAndVariantOnly) {
  std::array<std::uint8_t, 16> all_ones{};
  all_ones.fill(0xFF);
  // Byte 6 goes from FF to 4F, and byte 8 from FF to BF, as its top two bits become 10. From zeros
  // the same bytes become 40 and 80.
  EXPECT_EQ(format_uuid(make_uuid_v4(all_ones)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(format_uuid(make_uuid_v4({})), "00000000-0000-4000-8000-000000000000");
}

}  // namespace
}  // namespace orlu
