/*
 * Checks that is_json_object_text and a reference reading agree on whether a text is one JSON
 * object within a nesting limit. A hand-written table fixes the verdict for both, so a mistake
 * they share can still show. Seeded random edits of valid texts then compare the two with each
 * other alone, with no verdict known beforehand. Two builders make texts of an exact depth, for
 * the cases on either side of the limit.
 */
#include "local_gsi/json_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orlu::local_gsi {
namespace {

// The outermost object counts as level one, so it leaves room for 126 more levels inside it.
constexpr int kDepth = 127;

bool reference_accepts(const std::string& text) {
  // The JSON library's own reading, which the check takes only for the rare texts simdjson
  // refuses; it skips a byte-order mark, which a JSON text may not hold.
  return !std::string_view(text).starts_with(kUtf8ByteOrderMark) &&
         second_reading_accepts(text, kDepth);
}

// The object is the first level and the arrays are the rest: nested(3, "1") gives {"a":[[1]]}.
// `levels` must be at least 1, as 0 would turn -1 into a huge length, and at least 2 when
// `innermost` is empty, since {"a":} is no JSON.
std::string nested(int levels, const std::string& innermost = "") {
  return "{\"a\":" + std::string(static_cast<std::size_t>(levels - 1), '[') + innermost +
         std::string(static_cast<std::size_t>(levels - 1), ']') + "}";
}

// Objects nested `levels` deep, the innermost holding `innermost`'s members.
std::string nested_objects(int levels, const std::string& innermost) {
  std::string text = "{" + innermost + "}";
  // Starts at 1 because the innermost object is already a level: two levels around "x":1 give
  // {"o":{"x":1}}.
  for (int level = 1; level < levels; ++level)
    text = "{\"o\":" + text + "}";
  return text;
}

TEST(JsonObjectText, Cases) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"{}", true},
      {" \t\r\n{ } \n", true},
      {R"({"a":[1,-0,0.5,1e5,1E+5,-2.5e-3,true,false,null,"x",{}]})", true},
      {R"({"u":"\u0041\u00e9\ud83d\ude00 Ж \/ \b\f\n\r\t \" \\"})", true},
      {nested(127), true},
      {nested(128), false},
      // At the depth limit a value in the innermost level counts as no level of its own.
      {nested(127, "1"), true},
      {nested(127, "\"x\",true"), true},
      {nested(128, "1"), false},
      {nested_objects(127, R"("x":1)"), true},
      {nested_objects(127, ""), true},
      {nested_objects(128, R"("x":1)"), false},
      {nested_objects(128, ""), false},
      {nested_objects(126, R"("x":[1])"), true},
      {nested_objects(127, R"("x":[])"), false},
      {"", false},
      {"[]", false},
      {"1", false},
      {"\"{}\"", false},
      {"\xEF\xBB\xBF{}", false},
      {"{} x", false},
      {"{}{}", false},
      {"{\"a\":01}", false},
      {"{\"a\":1.}", false},
      {"{\"a\":.5}", false},
      {"{\"a\":+1}", false},
      {"{\"a\":1e}", false},
      {"{\"a\":tru}", false},
      {"{\"a\":1,}", false},
      {"{\"a\":[1,]}", false},
      {"{,}", false},
      {"{\"a\" 1}", false},
      {"{1:2}", false},
      {"{\"a\":\"\x01\"}", false},
      {"{\"a\":\"\\x\"}", false},
      {"{\"a\":\"\\ud800\"}", false},
      {"{\"a\":\"\\udc00\"}", false},
      {"{\"a\":\"\\ud800\\u0041\"}", false},
      {"{\"a\":\"\xff\"}", false},
      {"{\"a\":\"\xc3\"}", false},
      {"{\"a\":\"unterminated}", false},
      {"{\"a\":1\v}", false},
      // Numbers at and past the ends of the ranges.
      {R"({"a":1e400})", false},
      {R"({"a":-1e400})", false},
      {R"({"a":1.7976931348623157e309})", false},
      {R"({"a":1.7976931348623157e308})", true},
      {R"({"a":1e-400})", true},
      {"{\"a\":" + std::string(400, '9') + "}", false},
      {"{\"a\":" + std::string(300, '9') + "}", true},
      {"{\"a\":-" + std::string(400, '1') + "}", false},
      {"{\"a\":" + std::string(400, '1') + ".5}", false},
      {"{\"a\":0." + std::string(400, '1') + "}", true},
      {R"({"a":18446744073709551615})", true},
      {R"({"a":18446744073709551616})", true},
      {R"({"a":-9223372036854775808})", true},
      {R"({"a":-9223372036854775809})", true},
      {R"({"a":[18446744073709551616,1e400]})", false},
      // A zero byte ends no text early, also not one read a second time.
      {std::string("{}") + '\0', false},
      {R"({"a":18446744073709551616})" + std::string(1, '\0') + " x", false},
      {nested(127, "1") + '\0', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_json_object_text(c.text, kDepth), c.accepted) << c.text;
    // The prefix tells a wrong reference from a wrong check when the same text fails.
    EXPECT_EQ(reference_accepts(c.text), c.accepted) << "reference: " << c.text;
  }
}

// Mutated game-state-like texts: the check must agree with the library's parser on every one.
TEST(JsonObjectText, AgreesWithTheLibraryOnMutatedTexts) {
  // The seeds sit near the edges, so that few edits cross them: one '[' and one ']' more can bring
  // the nested text to the limit of 127, and one more digit turns 1e308 into 1e3080, past the
  // range of a double.
  const std::vector<std::string> seeds = {
      R"({"provider":{"name":"Dota 2","appid":570,"timestamp":1700000000},"player":{"steamid":"76561198000000000","name":"Игрок"},"map":{"clock_time":-90,"win_team":"none","ratio":0.25e1},"list":[[1],[2,[3]],{"x":null}],"esc":"\ud83d\ude00\n"})",
      nested(126),
      R"({"n":[1e308,9e307,-1.5e308,18446744073709551615,-9223372036854775808,123456789]})",
  };
  // The last bytes can break UTF-8 or put a control character in a string. A hex digit right after
  // \x01 would be read as part of that escape; the u is none.
  const std::string alphabet = "{}[],:\"\\/ \t\n0123456789.-+eEtrufalsn\xc3\xa9\xff\x01u";
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  int checked = 0;
  for (const std::string& seed : seeds) {
    for (int round = 0; round < 4000; ++round) {
      std::string text = seed;
      const int edits = 1 + static_cast<int>(random() % 3);
      // An empty text would make the remainder below divide by zero.
      for (int e = 0; e < edits && !text.empty(); ++e) {
        // At most the last index, so an insertion lands before some byte and never after the end.
        const std::size_t at = random() % text.size();
        const char c = alphabet[random() % alphabet.size()];
        switch (random() % 3) {
          case 0:
            text[at] = c;
            break;
          case 1:
            text.insert(at, 1, c);
            break;
          default:
            text.erase(at, 1);
            break;
        }
      }
      // Stops at the first disagreement and prints its text.
      ASSERT_EQ(is_json_object_text(text, kDepth), reference_accepts(text)) << text;
      ++checked;
    }
  }
  // Three seeds of 4000 rounds each; another seed or round count changes this number.
  EXPECT_EQ(checked, 12000);
}

}  // namespace
}  // namespace orlu::local_gsi
