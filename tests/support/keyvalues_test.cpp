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
  bool record(std::string call) {
    calls.push_back(std::move(call));
    return calls.back().find("stop") == std::string::npos;
  }
};

std::vector<std::string> read(std::string_view text, KeyValuesDialect dialect) {
  RecordingVisitor visitor;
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
  const auto document = parse_keyvalues(
      "\xEF\xBB\xBF// leading comment\n"
      "\"Root Name\" { \"URI\" \"Http://X\" // trailing\n"
      "  \"Data\" { \"Map\" \"1\" \"map\" \"0\" \"empty\" \"\" }\n"
      "  \"multi\" \"line\none\" }\n");
  ASSERT_TRUE(document.ok()) << document.error();
  EXPECT_EQ(document->root_name, "Root Name");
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
  EXPECT_EQ(find_keyvalue(entries, {"Data", "MAP"}), "1");
  EXPECT_EQ(find_keyvalue(entries, {"data", "player"}), std::nullopt);
  EXPECT_EQ(find_keyvalue(entries, {"map"}), std::nullopt);
}

}  // namespace
}  // namespace orlu
