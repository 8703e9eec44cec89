/*
 * Checks two ways of reading one text format: read_keyvalues, which reports to a visitor as it
 * goes, and parse_keyvalues, which returns a whole document or an error. The visitor tests turn
 * each run into a flat list of strings through read, so the order of the calls and the final
 * failure are compared in one step. The document tests look at entries by index or through
 * find_keyvalue, and build large texts to reach the depth limit.
 */
#include "support/keyvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu {
namespace {

using Entries = std::vector<KeyValuesEntry>;

// What the reader reports, one short text per call: "<key {", "}", "key=value", "~loose", and
// the failure last as "! text". A call whose text holds "stop" stops the reading.
class RecordingVisitor final : public KeyValuesVisitor {
 public:
  bool block(std::string_view key) override { return record("<" + std::string(key) + " {"); }
  bool block_end() override { return record("}"); }
  bool value(std::string_view key, std::string_view value) override {
    return record(std::string(key) + "=" + std::string(value));
  }
  bool loose(std::string_view text) override { return record("~" + std::string(text)); }

  std::vector<std::string> calls;

 private:
  // The call is stored before the check, so the call that stops the reading still appears in the
  // list: value("stop", "1") leaves "stop=1", and the "k" "v" after it is not reported.
  bool record(std::string call) {
    calls.push_back(std::move(call));
    return calls.back().find("stop") == std::string::npos;
  }
};

std::vector<std::string> read(std::string_view text, KeyValuesDialect dialect) {
  RecordingVisitor visitor;
  // A stop asked for by the visitor is not an error: the expected lists of the two stopping cases
  // end in "stop=1" with no "!" text after it.
  const Status status = read_keyvalues(text, dialect, visitor);
  if (!status)
    visitor.calls.push_back("! " + status.error());
  return visitor.calls;
}

TEST(ReadKeyValues, ReportsWhatEachDialectReads) {
  using enum KeyValuesDialect;
  struct Case {
    const char* name;
    std::string text;
    KeyValuesDialect dialect;
    std::vector<std::string> calls;
  };
  // In the lenient dialect the ends of blocks need not match their starts: the case with one "<a
  // {" reports "}" three times, because the '{' without a key is dropped while its '}' is still
  // reported. That dialect also needs no root block, so "k" "v" at the top level is a plain value.
  const std::vector<Case> cases = {
      {"nesting",
       R"("r" { "a" { "b" { "k" "v" } } "x" "" })",
       strict,
       {"<r {", "<a {", "<b {", "k=v", "}", "}", "x=", "}"}},
      {"quoting: spaces, braces and line breaks inside strings",
       "\"r\" { \"a b\" \"{}\n\" }",
       strict,
       {"<r {", "a b={}\n", "}"}},
      {"no escape character: a backslash is kept and does not protect a quote",
       R"("r" { "p" "C:\\x\" })",
       strict,
       {"<r {", R"(p=C:\\x\)", "}"}},
      {"comments in the strict dialect", "// a\n\"r\" { // \"k\" \"v\"\n }", strict, {"<r {", "}"}},
      {"a comment is stray text in the lenient dialect", "// \"k\" \"v\"", lenient, {"k=v"}},
      {"conditionals such as [$WIN32] are not read",
       R"("r" { "k" "v" [$WIN32] })",
       strict,
       {"! unexpected character"}},
      {"the lenient dialect passes them over",
       R"("k" "v" [$WIN32] "l" "w")",
       lenient,
       {"k=v", "l=w"}},
      {"lenient: a key without a value is loose, a '{' without a key passed over",
       R"("a" { "b" } { "c" } } "d")",
       lenient,
       {"<a {", "~b", "}", "~c", "}", "}", "~d"}},
      {"lenient: an unclosed string ends the text", R"("k" "v" "w)", lenient, {"k=v"}},
      {"a visitor stops the reading", R"("r" { "stop" "1" "k" "v" })", strict, {"<r {", "stop=1"}},
      {"a visitor stops the lenient reading", R"("stop" "1" "k" "v")", lenient, {"stop=1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read(c.text, c.dialect), c.calls) << c.name;
}

TEST(ReadKeyValues, NamesWhatMakesAStrictTextUnreadable) {
  struct Case {
    std::string text;
    std::vector<std::string> calls;
  };
  // Bad characters and unclosed strings are reported before any call, however late they stand in
  // the text. Faults in the structure come after the calls for what was already read: "r" { "k"
  // "v" gives "<r {", "k=v" and then the failure. A key at the very end of the text counts as an
  // unclosed block, a key before '}' as one without a value.
  const std::vector<Case> cases = {
      {"", {"! missing root block"}},
      {"{ }", {"! missing root block"}},
      {R"("r" "v")", {"! missing root block"}},
      {R"("r" { word })", {"! unexpected character"}},
      {R"("r" { "k" "v)", {"! unterminated string"}},
      {R"("r" { "k" "v")", {"<r {", "k=v", "! unclosed block"}},
      {R"("r" { "k")", {"<r {", "! unclosed block"}},
      {R"("r" { { } })", {"<r {", "! block without a key"}},
      {R"("r" { "k" })", {"<r {", "! key without a value"}},
      {R"("r" { } "extra")", {"<r {", "}", "! text after the root block"}},
      {R"("r" { } })", {"<r {", "}", "! text after the root block"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read(c.text, KeyValuesDialect::strict), c.calls) << c.text;
}

TEST(ParseKeyValues, ReadsNestedBlocksWithLowerCaseKeys) {
  // The first three bytes are a UTF-8 byte order mark, which the parser accepts before the first
  // token.
  const auto document = parse_keyvalues(
      "\xEF\xBB\xBF// leading comment\n"
      "\"Root Name\" { \"URI\" \"Http://X\" // trailing\n"
      "  \"Data\" { \"Map\" \"1\" \"map\" \"0\" \"empty\" \"\" }\n"
      "  \"multi\" \"line\none\" }\n");
  // ASSERT leaves the test here on failure, since the lines below read through the document.
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document->root_name(), "Root Name");
  // Keys are lowered, but values and the root name keep their case, and the root name is not part
  // of any path. "Map" and "map" become the same key and stay two entries, in text order.
  EXPECT_EQ(document->entries(), (Entries{{{"uri"}, "Http://X"},
                                          {{"data", "map"}, "1"},
                                          {{"data", "map"}, "0"},
                                          {{"data", "empty"}, ""},
                                          {{"multi"}, "line\none"}}));
}

TEST(ParseKeyValues, UnicodeSpacesSeparateTokens) {
  // E3 80 80 is U+3000 and C2 A0 is U+00A0. The character after each hex escape must not be a hex
  // digit, or it would be read as part of the escape.
  const auto document = parse_keyvalues("\"r\"\xE3\x80\x80{\xC2\xA0\"k\"\t\"v\"\v}\f");
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document->entries(), (Entries{{{"k"}, "v"}}));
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

// The depth counts the root block, so nested_blocks(2) gives "r" { "k" { "leaf" "1" } }. It must
// be at least 1: with 0 the root would be opened and not closed.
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
  // The path leaves out the root, so it has depth - 1 times "k" and then "leaf".
  EXPECT_EQ(deepest->key_count(0), kMaxKeyValuesDepth);
  EXPECT_EQ(deepest->entry(0).key_path.back(), "leaf");
  // A hostile file of the largest accepted size nests about twenty thousand deep.
  for (const std::size_t depth : {kMaxKeyValuesDepth + 1, std::size_t{20000}}) {
    const auto deeper = parse_keyvalues(nested_blocks(depth));
    ASSERT_FALSE(deeper.ok()) << depth;
    // The exact text is compared, so a refusal for some other reason does not pass.
    EXPECT_EQ(deeper.error(), "blocks nested too deep") << depth;
  }
}

TEST(ParseKeyValues, EntriesShareTheirBlocksKeyPath) {
  // Long keys deep down, then many entries inside the deepest block and one beside each
  // enclosing block.
  const std::string long_key(2000, 'K');
  // The number at the end of each long key tells the levels apart. If each of the 20000 inner
  // entries held its own copy of the path, that alone would take 40 million characters per
  // enclosing level.
  std::string text = "\"r\" {";
  for (std::size_t i = 1; i < kMaxKeyValuesDepth; ++i) {
    text += " \"" + long_key + std::to_string(i) + "\" {";
  }
  for (int i = 0; i < 20000; ++i) {
    text += "\"a\"\"" + std::to_string(i) + "\"";
  }
  // Each pass closes one block and adds an entry to the block around it, so the last "after" lies
  // directly in the root, which the final brace closes.
  for (std::size_t i = 1; i < kMaxKeyValuesDepth; ++i) {
    text += "} \"after\" \"" + std::to_string(i) + "\"";
  }
  text += "}";
  const auto document = parse_keyvalues(text);
  ASSERT_TRUE(document.ok()) << document.error();
  ASSERT_EQ(document->size(), 20000u + kMaxKeyValuesDepth - 1);
  const std::string lower_key(2000, 'k');
  for (const std::size_t index : {std::size_t{0}, std::size_t{19999}}) {
    ASSERT_EQ(document->key_count(index), kMaxKeyValuesDepth);
    // Positions count from 0 and the numbers in the keys from 1, so position 0 holds the key
    // ending in 1. The last position is the entry's own key.
    for (std::size_t position = 0; position + 1 < kMaxKeyValuesDepth; ++position)
      EXPECT_EQ(document->key(index, position), lower_key + std::to_string(position + 1));
    EXPECT_EQ(document->key(index, kMaxKeyValuesDepth - 1), "a");
    EXPECT_EQ(document->value_text(index), std::to_string(index));
  }
  // After the deepest block closes, the entries sit one level further out each time.
  const KeyValuesEntry outermost = document->entry(document->size() - 1);
  EXPECT_EQ(outermost.key_path, (std::vector<std::string>{"after"}));
  EXPECT_EQ(outermost.value_text, std::to_string(kMaxKeyValuesDepth - 1));
  // Entry 20000 is the first "after", with kMaxKeyValuesDepth - 1 keys; this one is a level
  // further out and has one key fewer.
  const KeyValuesEntry second = document->entry(20001);
  EXPECT_EQ(second.key_path.size(), kMaxKeyValuesDepth - 2);
  EXPECT_EQ(second.key_path.back(), "after");
}

TEST(FindKeyValue, MatchesTheWholePathIgnoringCase) {
  const auto document = parse_keyvalues(R"("R" { "uri" "a" "Data" { "map" "1" "MAP" "0" )"
                                        R"("player" { "x" "2" } } "map" "3" })");
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(find_keyvalue(*document, {"URI"}), "a");
  // Two entries match this path, "1" and "0", and the first in the text is returned.
  EXPECT_EQ(find_keyvalue(*document, {"Data", "MAP"}), "1");
  EXPECT_EQ(find_keyvalue(*document, {"data", "player", "X"}), "2");
  // A path that names a block finds nothing, as a block has no value of its own.
  EXPECT_EQ(find_keyvalue(*document, {"data", "player"}), std::nullopt);
  EXPECT_EQ(find_keyvalue(*document, {"map"}), "3");
  EXPECT_EQ(find_keyvalue(*document, {"r", "uri"}), std::nullopt);
}

}  // namespace
}  // namespace orlu
