/*
 * Checks the text helpers that work on Unicode white space and on ASCII case. The splitting and
 * trimming tests use the same kind of characters that the membership test lists, among them
 * U+0085, U+00A0 and U+3000, and show that the zero-width space U+200B is kept as ordinary text.
 */
#include "support/unicode_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/utf8.h"

namespace orlu {
namespace {

TEST(WhiteSpace, MembershipMatchesTheUnicodeProperty) {
  const std::vector<char32_t> spaces = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                        0x85,   0xA0,   0x1680, 0x2000, 0x2005, 0x200A,
                                        0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t c : spaces)
    EXPECT_TRUE(is_white_space(c)) << std::hex << unsigned(c);
  // Many of these are direct neighbours of a white space character: 0x08 and 0x0E enclose the
  // range 0x09 to 0x0D, 0x84 and 0x86 enclose 0x85, and 0x200B follows 0x200A.
  const std::vector<char32_t> others = {0x00, 0x08, 0x0E,   0x1F,   0x21,   0x7F,   0x84,   0x86,
                                        0x9F, 0xA1, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x3001};
  for (char32_t c : others)
    EXPECT_FALSE(is_white_space(c)) << std::hex << unsigned(c);
}

std::vector<std::string> words_of(std::string_view text) {
  WhitespaceWords words(text);
  std::vector<std::string> out;
  while (auto word = next_whitespace_word(words))
    out.emplace_back(*word);
  // Exhausted iterators keep yielding nothing.
  EXPECT_FALSE(next_whitespace_word(words).has_value());
  return out;
}

TEST(WhitespaceWords, SplitsOnEveryWhiteSpaceCharacter) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // Runs of white space and white space at the ends make no empty words: the GET line has two
  // spaces in a row and one at the end, yet gives three words.
  const std::vector<Case> cases = {
      {"", {}},
      {" \t\r\n", {}},
      {"\u3000\u00a0", {}},
      {"one", {"one"}},
      {"\tGET  /gsi/\u00a0HTTP/1.1 ", {"GET", "/gsi/", "HTTP/1.1"}},
      {"a\u0085b\u2028c\u3000d", {"a", "b", "c", "d"}},
      {"zero\u200bwidth", {"zero\u200bwidth"}},
      {"Игрок  bot", {"Игрок", "bot"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(words_of(c.text), c.words) << c.text;
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtTheEndsOnly) {
  struct Case {
    std::string text, both, start, end;
  };
  // The field start holds the text with its start trimmed, and end the text with its end trimmed,
  // so " a b " gives "a b " and " a b".
  const std::vector<Case> cases = {
      {"", "", "", ""},
      {"  ", "", "", ""},
      {" a b ", "a b", "a b ", " a b"},
      {"\u0085note\u00a0", "note", "note\u00a0", "\u0085note"},
      {"\u3000Имя\u2029", "Имя", "Имя\u2029", "\u3000Имя"},
      {"\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b", "\u200bx\u200b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim(c.text), c.both) << c.text;
    EXPECT_EQ(trim_start(c.text), c.start) << c.text;
    EXPECT_EQ(trim_end(c.text), c.end) << c.text;
  }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equals_ignore_ascii_case("Content-Length", "content-length"));
  EXPECT_TRUE(equals_ignore_ascii_case("DOTA2.EXE", "dota2.exe"));
  // Letters outside ASCII are compared as they are, so the two cases of one Cyrillic letter
  // differ.
  EXPECT_FALSE(equals_ignore_ascii_case("Ж", "ж"));
  EXPECT_FALSE(equals_ignore_ascii_case("ab", "abc"));
  EXPECT_TRUE(starts_with_ignore_ascii_case("POST /gsi/", "post"));
  // A text shorter than the prefix does not match, though its letters agree as far as they go.
  EXPECT_FALSE(starts_with_ignore_ascii_case("PO", "post"));
  EXPECT_EQ(to_ascii_lower("GameRules ЖЖ"), "gamerules ЖЖ");
}

}  // namespace
}  // namespace orlu
