/*
 * Turns KeyValues text into a flat list of entries, each with its full lower-case key path below
 * the root and its value, and looks values up in such a list. Parsing first splits the whole text
 * into tokens, refusing stray characters and an unclosed quote, then makes one pass over them
 * while a stack of open block keys supplies each entry's path. A failure returns an error and no
 * partial document.
 */
#include "console_status/keyvalues.h"

#include "support/keyvalues_tokens.h"
#include "support/unicode_text.h"

namespace orlu::console_status {
namespace {

// The key paths copied into the entries may not take more than this in all, so a file of deep
// blocks with long keys and many entries cannot exhaust memory.
constexpr std::size_t kMaxStoredKeyBytes = 4 * 1024 * 1024;

using TokenKind = KeyValuesToken::Kind;
using Token = KeyValuesToken;

// The tokens of a readable text: comments allowed, anything else outside quotes refused.
Result<std::vector<Token>> tokenise(std::string_view text) {
  KeyValuesTokens tokenised = tokenize_keyvalues(text, KeyValuesComments::allowed);
  for (const Token& token : tokenised.tokens) {
    if (token.kind == TokenKind::stray) {
      return error("unexpected character");
    }
  }
  if (tokenised.unclosed_quote) {
    return error("unterminated string");
  }
  // A member of a local object is not moved implicitly on return, so without std::move the token
  // vector would be copied.
  return std::move(tokenised.tokens);
}

}  // namespace

Result<KeyValuesDocument> parse_keyvalues(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  Result<std::vector<Token>> tokenised = tokenise(text);
  if (!tokenised) {
    return error(tokenised.error());
  }
  const std::vector<Token>& tokens = *tokenised;
  if (tokens.size() < 2 || tokens[0].kind != TokenKind::text || tokens[1].kind != TokenKind::open) {
    return error("missing root block");
  }
  KeyValuesDocument document{std::string(tokens[0].text), {}};
  // Blocks are read with an explicit path instead of recursion; the root block is depth 1.
  std::vector<std::string> path;
  std::size_t path_bytes = 0;
  std::size_t stored_bytes = 0;
  // depth counts the open blocks including the root, while path holds only the keys below it, so
  // path.size() stays depth - 1 until the root closes.
  std::size_t depth = 1;
  std::size_t i = 2;
  while (depth > 0) {
    if (i >= tokens.size()) {
      return error("unclosed block");
    }
    const Token& token = tokens[i];
    if (token.kind == TokenKind::close) {
      // The root's name was never pushed onto path, so closing the root must not pop.
      if (--depth > 0) {
        path_bytes -= path.back().size();
        path.pop_back();
      }
      ++i;
      continue;
    }
    if (token.kind == TokenKind::open || i + 1 >= tokens.size()) {
      return error(token.kind == TokenKind::open ? "block without a key" : "unclosed block");
    }
    const Token& after = tokens[i + 1];
    if (after.kind == TokenKind::close) {
      return error("key without a value");
    }
    std::string key = to_ascii_lower(token.text);
    if (after.kind == TokenKind::open) {
      if (depth + 1 > kMaxKeyValuesDepth) {
        return error("blocks nested too deep");
      }
      ++depth;
      path_bytes += key.size();
      path.push_back(std::move(key));
    } else {
      // Every entry stores its own copy of the open path, so those bytes are charged again each
      // time: a 10-byte path, a 4-byte key and a 6-byte value add 20.
      stored_bytes += path_bytes + key.size() + after.text.size();
      if (stored_bytes > kMaxStoredKeyBytes) {
        return error("document too large");
      }
      KeyValuesEntry entry{path, std::string(after.text)};
      entry.key_path.push_back(std::move(key));
      document.entries.push_back(std::move(entry));
    }
    // A key and the value or opening brace after it are consumed together.
    i += 2;
  }
  if (i != tokens.size()) {
    return error("text after the root block");
  }
  return document;
}

std::optional<std::string_view> find_keyvalue(const std::vector<KeyValuesEntry>& entries,
                                              std::initializer_list<std::string_view> key_path) {
  for (const KeyValuesEntry& entry : entries) {
    if (entry.key_path.size() != key_path.size()) {
      continue;
    }
    bool same = true;
    std::size_t index = 0;
    for (const std::string_view key : key_path) {
      if (!equals_ignore_ascii_case(entry.key_path[index++], key)) {
        same = false;
        break;
      }
    }
    if (same) {
      return entry.value_text;
    }
  }
  return std::nullopt;
}

}  // namespace orlu::console_status
