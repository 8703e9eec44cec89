#include "support/keyvalues.h"

#include "support/keyvalues_tokens.h"
#include "support/unicode_text.h"

namespace orlu {
namespace {

// The key paths copied into the entries may not take more than this in all, so a file of deep
// blocks with long keys and many entries cannot exhaust memory.
constexpr std::size_t kMaxStoredKeyBytes = 4 * 1024 * 1024;

using TokenKind = KeyValuesToken::Kind;
using Token = KeyValuesToken;

// The tokens of a readable text: comments allowed, anything else outside quotes refused.
Result<std::vector<Token>> strict_tokens(std::string_view text) {
  KeyValuesTokens tokenised = tokenize_keyvalues(text, KeyValuesComments::allowed);
  for (const Token& token : tokenised.tokens) {
    if (token.kind == TokenKind::stray) {
      return error("unexpected character");
    }
  }
  if (tokenised.unclosed_quote) {
    return error("unterminated string");
  }
  return std::move(tokenised.tokens);
}

// Blocks are read with a depth count instead of recursion; the root block is depth 1.
Status read_strict(std::string_view text, KeyValuesVisitor& visitor) {
  Result<std::vector<Token>> tokenised = strict_tokens(text);
  if (!tokenised) {
    return error(tokenised.error());
  }
  const std::vector<Token>& tokens = *tokenised;
  if (tokens.size() < 2 || tokens[0].kind != TokenKind::text || tokens[1].kind != TokenKind::open) {
    return error("missing root block");
  }
  if (!visitor.block(tokens[0].text)) {
    return {};
  }
  std::size_t depth = 1;
  std::size_t i = 2;
  while (depth > 0) {
    if (i >= tokens.size()) {
      return error("unclosed block");
    }
    const Token& token = tokens[i];
    if (token.kind == TokenKind::close) {
      --depth;
      ++i;
      if (!visitor.block_end()) {
        return {};
      }
      continue;
    }
    if (token.kind == TokenKind::open || i + 1 >= tokens.size()) {
      return error(token.kind == TokenKind::open ? "block without a key" : "unclosed block");
    }
    const Token& after = tokens[i + 1];
    if (after.kind == TokenKind::close) {
      return error("key without a value");
    }
    i += 2;
    if (after.kind == TokenKind::open) {
      ++depth;
      if (!visitor.block(token.text)) {
        return {};
      }
    } else if (!visitor.value(token.text, after.text)) {
      return {};
    }
  }
  if (i != tokens.size()) {
    return error("text after the root block");
  }
  return {};
}

void read_lenient(std::string_view text, KeyValuesVisitor& visitor) {
  std::vector<Token> tokens = tokenize_keyvalues(text, KeyValuesComments::not_allowed).tokens;
  std::erase_if(tokens, [](const Token& token) { return token.kind == TokenKind::stray; });
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == TokenKind::close) {
      if (!visitor.block_end())
        return;
      continue;
    }
    if (token.kind != TokenKind::text)
      continue;
    const TokenKind next = i + 1 < tokens.size() ? tokens[i + 1].kind : TokenKind::close;
    bool go_on = true;
    if (next == TokenKind::open) {
      go_on = visitor.block(token.text);
      ++i;
    } else if (next == TokenKind::text) {
      go_on = visitor.value(token.text, tokens[i + 1].text);
      ++i;
    } else {
      go_on = visitor.loose(token.text);
    }
    if (!go_on)
      return;
  }
}

// Keeps the strict reading as a document, within the depth and copy bounds.
class DocumentBuilder final : public KeyValuesVisitor {
 public:
  bool block(std::string_view key) override {
    if (!in_root_) {
      in_root_ = true;
      document.root_name = std::string(key);
      return true;
    }
    if (path_.size() + 2 > kMaxKeyValuesDepth)
      return fail("blocks nested too deep");
    std::string lower = to_ascii_lower(key);
    path_bytes_ += lower.size();
    path_.push_back(std::move(lower));
    return true;
  }
  bool block_end() override {
    if (!path_.empty()) {
      path_bytes_ -= path_.back().size();
      path_.pop_back();
    }
    return true;
  }
  bool value(std::string_view key, std::string_view value) override {
    std::string lower = to_ascii_lower(key);
    stored_bytes_ += path_bytes_ + lower.size() + value.size();
    if (stored_bytes_ > kMaxStoredKeyBytes)
      return fail("document too large");
    KeyValuesEntry entry{path_, std::string(value)};
    entry.key_path.push_back(std::move(lower));
    document.entries.push_back(std::move(entry));
    return true;
  }

  KeyValuesDocument document;
  std::optional<std::string> failure;

 private:
  bool fail(std::string text) {
    failure = std::move(text);
    return false;
  }

  bool in_root_ = false;
  std::vector<std::string> path_;  // the blocks below the root
  std::size_t path_bytes_ = 0;
  std::size_t stored_bytes_ = 0;
};

}  // namespace

Status read_keyvalues(std::string_view text, KeyValuesDialect dialect, KeyValuesVisitor& visitor) {
  if (dialect == KeyValuesDialect::strict)
    return read_strict(text, visitor);
  read_lenient(text, visitor);
  return {};
}

Result<KeyValuesDocument> parse_keyvalues(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
  }
  DocumentBuilder builder;
  const Status read = read_keyvalues(text, KeyValuesDialect::strict, builder);
  if (!read) {
    return error(read.error());
  }
  if (builder.failure) {
    return error(*builder.failure);
  }
  return std::move(builder.document);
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

}  // namespace orlu
