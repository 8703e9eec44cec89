#include "local_gsi/canonical_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "local_gsi/json_check.h"

namespace orlu::local_gsi {
namespace {

constexpr int kDepth = 127;

// What the page got before: the posted text parsed into the library's document and written out.
std::string library_form(const std::string& text) {
  return nlohmann::json::parse(text).dump();
}

TEST(CanonicalObjectText, WritesWhatTheLibraryWrites) {
  const std::vector<std::string> texts = {
      "{}",
      R"( {"b":1, "a":{"z":1,"y":2}, "a":{"d":[3,1]}} )",
      R"({"n":[0,-0,1,-1,18446744073709551615,-9223372036854775808,1.5,2.50,1E5,1e20,1e21,1e-5,)"
      R"(1e-7,0.1,123456789.125,1e308,1e-400,4.9e-324,-2.5e-3,100000000000000000000.0]})",
      R"({"s":"\"\\\/\b\f\n\r\t\u0001\u001f\u007f\u00e9\ud83d\ude00 Ж","":""})",
      R"({"\u0062":1,"b":2,"a\u0000":3,"a":4})",
      "{\"raw\":\"\xC3\xA9\xF0\x9F\x98\x80\x7F\"}",
      R"({"deep":[[[{"k":[{"y":1,"x":2}]}]]],"t":true,"f":false,"z":null})",
      // Read a second time by the library: integers past the 64-bit range, and values at the
      // deepest level.
      R"({"n":[18446744073709551616,-9223372036854775809,-0,1.5],"b":{"y":1,"x":"\u0001"},"b":2})",
      "{\"a\":" + std::string(125, '[') + "{\"y\":1,\"x\":2}" + std::string(125, ']') + "}",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(canonical_object_text(text, kDepth), library_form(text)) << text;
  }
}

TEST(CanonicalObjectText, RefusesWhatTheCheckRefuses) {
  const std::vector<std::string> texts = {
      "",
      "[]",
      "1",
      "{",
      "\xEF\xBB\xBF{}",
      R"({"a":1e400})",
      "{\"a\":\"\xff\"}",
      "{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}",
      "{\"a\":" + std::string(127, '[') + "1" + std::string(127, ']') + "}",
      "{\"a\":[18446744073709551616,1e400]}",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(canonical_object_text(text, kDepth), std::nullopt) << text;
    EXPECT_FALSE(is_json_object_text(text, kDepth)) << text;
  }
}

// Mutated game-state-like texts: what the check accepts reads, and reads as the library wrote it.
TEST(CanonicalObjectText, AgreesWithTheCheckAndTheLibraryOnMutatedTexts) {
  const std::string seed =
      R"({"provider":{"name":"Dota 2","appid":570,"timestamp":1700000000},"player":{"b":1,"a":2,)"
      R"("b":3},"map":{"clock_time":-90,"ratio":0.25e1,"big":1e300},"list":[[1],{"x":null,"w":[]}],)"
      R"("esc":"\ud83d\ude00\n\u0007"})";
  const std::string alphabet = "{}[],:\"\\ \t0123456789.-+eEu\x01\xc3\xa9";
  std::mt19937 random(424242);
  int accepted = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = seed;
    for (int e = 0, edits = 1 + static_cast<int>(random() % 2); e < edits; ++e) {
      const std::size_t at = random() % text.size();
      const char c = alphabet[random() % alphabet.size()];
      if (random() % 2 == 0) {
        text[at] = c;
      } else {
        text.insert(at, 1, c);
      }
    }
    const std::optional<std::string> canonical = canonical_object_text(text, kDepth);
    ASSERT_EQ(canonical.has_value(), is_json_object_text(text, kDepth)) << text;
    if (canonical) {
      ASSERT_EQ(*canonical, library_form(text)) << text;
      ++accepted;
    }
  }
  // Enough of the mutations stay valid for the comparison to mean something.
  EXPECT_GT(accepted, 200);
}

}  // namespace
}  // namespace orlu::local_gsi
