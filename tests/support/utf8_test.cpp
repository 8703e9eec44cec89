/*
 * Checks UTF-8 validation, decoding with replacement, counting and encoding, with malformed input
 * written as raw bytes.
 */
#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu {
namespace {

TEST(Utf8, ValidationAndLossyDecoding) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const std::string r = "\xef\xbf\xbd";  // U+FFFD
  // The number of replacements depends on how far a sequence could still be valid. E2 82 begins a
  // real character and becomes one U+FFFD, but A0 cannot follow ED, so ED A0 80 becomes three.
  const std::vector<Case> cases = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"Привет", true, "Привет"},
      {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
      {"a\xffz", false, "a" + r + "z"},
      {"\xc0\xaf", false, r + r},                  // overlong form
      {"\xed\xa0\x80", false, r + r + r},          // surrogate
      {"\xe2\x82", false, r},                      // truncated at the end
      {"\xe2\x82x", false, r + "x"},               // truncated before ASCII
      {"\xf4\x90\x80\x80", false, r + r + r + r},  // above U+10FFFF
      {"\xf0\x9f\x98", false, r},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(utf8::decode_lossy(c.bytes), c.lossy) << c.bytes;
  }
}

TEST(Utf8, CountsScalarValuesNotBytes) {
  EXPECT_EQ(utf8::count_scalars(""), 0u);
  EXPECT_EQ(utf8::count_scalars("abc"), 3u);
  EXPECT_EQ(utf8::count_scalars("Жук"), 3u);
  // The first character takes four bytes but counts once, and "!" makes two.
  EXPECT_EQ(utf8::count_scalars("\xf0\x9f\x98\x80!"), 2u);
}

TEST(Utf8, AppendEncodesEveryLength) {
  std::string out;
  // These take one, two, three and four bytes in UTF-8, in this order.
  for (char32_t c : {U'A', U'Ж', U'\u3000', U'\U0001F600'})
    utf8::append(out, c);
  EXPECT_EQ(out, "AЖ\u3000\U0001F600");
}

}  // namespace
}  // namespace orlu
