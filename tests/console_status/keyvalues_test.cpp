/*
 * Checks a parser that flattens nested quoted keys and values into an ordered list of entries, and
 * a lookup over such a list. An entry pairs its value with a path of lower-cased keys; the root's
 * name stays apart. Malformed, too deep or too costly text must give a failed result.
 */
#include "console_status/keyvalues.h"

#include <gtest/gtest.h>

namespace orlu::console_status {
namespace {

using Entries = std::vector<KeyValuesEntry>;

TEST(ParseKeyValues, ReadsNestedBlocksWithLowerCaseKeys) {
  const auto document = parse_keyvalues(
      "\xEF\xBB\xBF// leading comment\n"
      "\"Root Name\" { \"URI\" \"Http://X\" // trailing\n"
      "  \"Data\" { \"Map\" \"1\" \"map\" \"0\" \"empty\" \"\" }\n"
      "  \"multi\" \"line\none\" }\n");
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document->root_name, "Root Name");
  // Only keys are folded to lower case: the root name and the values keep theirs. "Map" and "map"
  // thus give the same path twice, and both entries stay, in file order.
  EXPECT_EQ(document->entries, (Entries{{{"uri"}, "Http://X"},
                                        {{"data", "map"}, "1"},
                                        {{"data", "map"}, "0"},
                                        {{"data", "empty"}, ""},
                                        {{"multi"}, "line\none"}}));
}

TEST(ParseKeyValues, UnicodeSpacesSeparateTokens) {
  const auto document = parse_keyvalues("\"r\"\xE3\x80\x80{\xC2\xA0\"k\"\t\"v\"\v}\f");
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document->entries, (Entries{{{"k"}, "v"}}));
}

TEST(ParseKeyValues, RefusesUnreadableTexts) {
  const char* cases[] = {
      "",
      "\"r\"",
      "{ }",
      "\"r\" \"v\"",
      "\"r\" { \"k\" \"v\"",
      "\"r\" { \"k\" }",
      "\"r\" { { } }",
      "\"r\" { \"k\" \"v\" } \"extra\"",
      "\"r\" { } }",
      "\"r\" { word \"v\" }",
      "\"r\" { \"k\" \"v\" / }",
      "\"r\" { \"k\" \"unterminated }",
      "\"r\" { \"k\" \"v\" } \xFF",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse_keyvalues(text).ok()) << text;
  }
}

// The root's block counts as the first level, so the first loop starts at 1: depth 3 opens the
// root and two k blocks, and the leaf's path is k, k, leaf, three keys long.
std::string nested_blocks(std::size_t depth) {
  std::string text = "\"r\" {";
  for (std::size_t i = 1; i < depth; ++i) {
    text += " \"k\" {";
  }
  text += " \"leaf\" \"1\"";
  for (std::size_t i = 0; i < depth; ++i) {
    text += " }";
  }
  return text;
}

TEST(ParseKeyValues, BoundsTheNestingDepth) {
  const auto deepest = parse_keyvalues(nested_blocks(kMaxKeyValuesDepth));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  EXPECT_EQ(deepest->entries.at(0).key_path.size(), kMaxKeyValuesDepth);
  EXPECT_FALSE(parse_keyvalues(nested_blocks(kMaxKeyValuesDepth + 1)).ok());
  // A hostile file of the largest accepted size nests about twenty thousand deep.
  EXPECT_FALSE(parse_keyvalues(nested_blocks(20000)).ok());
}

TEST(ParseKeyValues, BoundsWhatLongKeyPathsCopy) {
  // Long keys deep down, then many entries that would each copy the whole path.
  std::string text = "\"r\" {";
  // Stays at the allowed depth, so the depth limit cannot be what refuses the text. With 20000
  // entries, each k level alone would cost about 40 MB of copied keys.
  for (std::size_t i = 1; i < kMaxKeyValuesDepth; ++i) {
    text += " \"" + std::string(2000, 'k') + "\" {";
  }
  for (int i = 0; i < 20000; ++i) {
    text += "\"a\"\"b\"";
  }
  for (std::size_t i = 0; i < kMaxKeyValuesDepth; ++i) {
    text += "}";
  }
  EXPECT_FALSE(parse_keyvalues(text).ok());
}

TEST(FindKeyValue, MatchesTheWholePathIgnoringCase) {
  const Entries entries = {{{"uri"}, "a"},
                           {{"data", "map"}, "1"},
                           {{"data", "map"}, "0"},
                           {{"data", "player", "x"}, "2"}};
  EXPECT_EQ(find_keyvalue(entries, {"URI"}), "a");
  // Of two entries with the same path the first wins. The next lookups show that neither the start
  // nor the tail of a path matches.
  EXPECT_EQ(find_keyvalue(entries, {"Data", "MAP"}), "1");
  EXPECT_EQ(find_keyvalue(entries, {"data", "player"}), std::nullopt);
  EXPECT_EQ(find_keyvalue(entries, {"map"}), std::nullopt);
}

}  // namespace
}  // namespace orlu::console_status
