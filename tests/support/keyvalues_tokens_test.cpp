/*
 * Checks how tokenize_keyvalues cuts a text into quoted strings, braces and stray runs, with
 * comments allowed or not. The helper shown flattens each result to strings, so a case compares
 * all its tokens and their order at once.
 */
#include "support/keyvalues_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu {
namespace {

// Each token as a short text: "s:<text>", "{", "}" or "x:<stray run>".
std::vector<std::string> shown(const KeyValuesTokens& tokenised) {
  std::vector<std::string> out;
  for (const KeyValuesToken& token : tokenised.tokens) {
    switch (token.kind) {
      case KeyValuesToken::Kind::text:
        out.push_back("s:" + std::string(token.text));
        break;
      case KeyValuesToken::Kind::open:
        out.emplace_back("{");
        break;
      case KeyValuesToken::Kind::close:
        out.emplace_back("}");
        break;
      case KeyValuesToken::Kind::stray:
        out.push_back("x:" + std::string(token.text));
        break;
    }
  }
  // The unclosed quote is a flag on the result and not a token. The text after that quote is
  // dropped: "a" "b without its last quote gives "s:a" and then "unclosed".
  if (tokenised.unclosed_quote)
    out.emplace_back("unclosed");
  return out;
}

TEST(KeyValuesTokens, StringsBracesStrayRunsAndComments) {
  struct Case {
    std::string text;
    KeyValuesComments comments;
    std::vector<std::string> tokens;
  };
  const auto allowed = KeyValuesComments::allowed;
  const auto not_allowed = KeyValuesComments::not_allowed;
  // A quote ends a stray run, so word"a" gives two tokens. A single slash is stray even where
  // comments are allowed.
  const std::vector<Case> cases = {
      {"\"a\"{\"\"\n\"b c\"}", allowed, {"s:a", "{", "s:", "s:b c", "}"}},
      {"\"a\\\\\" \"b\"", allowed, {"s:a\\\\", "s:b"}},  // no escape character
      {"  \u00A0\u3000\"a\"\t", allowed, {"s:a"}},
      {"// \"x\"\n\"a\" // c", allowed, {"s:a"}},
      {"// \"x\"\n\"a\"", not_allowed, {"x://", "s:x", "s:a"}},
      {"word\"a\" / {", allowed, {"x:word", "s:a", "x:/", "{"}},
      {"\xFF\xFE\"a\"", not_allowed, {"x:\xFF\xFE", "s:a"}},
      {"\"a\" \"b", allowed, {"s:a", "unclosed"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown(tokenize_keyvalues(c.text, c.comments)), c.tokens) << c.text;
}

}  // namespace
}  // namespace orlu
