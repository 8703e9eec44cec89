/*
 * Turns the token stream of a KeyValues text into calls on a visitor, either strictly, where a
 * malformed text is an error, or leniently, where whatever can be paired is reported. Parsing a
 * document runs the strict reading twice over the same text: the first run counts blocks, entries
 * and bytes, the second fills buffers reserved from those counts. The finished document stores
 * offsets into one string and links each block to its parent, so key paths are put together on
 * lookup by walking up those links.
 */
#include "support/keyvalues.h"

#include <limits>

#include "support/keyvalues_tokens.h"
#include "support/unicode_text.h"

namespace orlu {
namespace {

using TokenKind = KeyValuesToken::Kind;
using Token = KeyValuesToken;

// A readable text has comments at most and nothing else outside quotes.
Status check_strict_tokens(std::string_view text) {
  // This pass goes over the whole text before read_strict calls its visitor, so stray characters
  // and unclosed strings are refused before anything is reported. Errors in the block structure
  // are found later, when the visitor may already have received calls.
  KeyValuesTokenizer tokenizer(text, KeyValuesComments::allowed);
  while (const std::optional<Token> token = tokenizer.next()) {
    if (token->kind == TokenKind::stray) {
      return error("unexpected character");
    }
  }
  // The tokenizer ends the same way at the end of the text and at an unclosed string; this flag
  // tells the two apart and is settled only once next() has returned nothing.
  if (tokenizer.unclosed_quote()) {
    return error("unterminated string");
  }
  return {};
}

// Blocks are read with a depth count instead of recursion, the tokens one at a time; the root
// block is depth 1.
Status read_strict(std::string_view text, KeyValuesVisitor& visitor) {
  if (Status checked = check_strict_tokens(text); !checked) {
    return checked;
  }
  KeyValuesTokenizer tokens(text, KeyValuesComments::allowed);
  const std::optional<Token> root = tokens.next();
  const std::optional<Token> open = root ? tokens.next() : std::nullopt;
  if (!root || !open || root->kind != TokenKind::text || open->kind != TokenKind::open) {
    return error("missing root block");
  }
  // A visitor that stops the reading gets success, here and below, and the structure of the
  // remaining text is not checked.
  if (!visitor.block(root->text)) {
    return {};
  }
  // The root's opening brace has been consumed, so the count starts at 1, and the root's own
  // closing brace brings it to 0 and ends the loop. That last brace is reported through block_end
  // like the others.
  std::size_t depth = 1;
  while (depth > 0) {
    const std::optional<Token> token = tokens.next();
    if (!token) {
      return error("unclosed block");
    }
    if (token->kind == TokenKind::close) {
      --depth;
      if (!visitor.block_end()) {
        return {};
      }
      continue;
    }
    if (token->kind == TokenKind::open) {
      return error("block without a key");
    }
    // A key is decided by the token after it: a string makes it a value, an opening brace a block.
    // Stray tokens can't turn up here, since the check at the start refused them.
    const std::optional<Token> after = tokens.next();
    if (!after) {
      return error("unclosed block");
    }
    if (after->kind == TokenKind::close) {
      return error("key without a value");
    }
    if (after->kind == TokenKind::open) {
      ++depth;
      if (!visitor.block(token->text)) {
        return {};
      }
    } else if (!visitor.value(token->text, after->text)) {
      return {};
    }
  }
  // Comments after the root block are no tokens, so they are still accepted.
  if (tokens.next()) {
    return error("text after the root block");
  }
  return {};
}

// Works on the whole token list because it looks one token ahead. For "a" "b" "c" } it reports
// value(a, b), loose(c) and block_end().
void read_lenient(std::string_view text, KeyValuesVisitor& visitor) {
  std::vector<Token> tokens = tokenize_keyvalues(text, KeyValuesComments::not_allowed).tokens;
  // Dropping stray runs first lets strings pair up across them: "a" x "b" is still value(a, b). It
  // also means that strings after a // are read, since only the slashes are stray.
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
    // The end of the text counts as a closing brace, so a last string without a partner is
    // reported as loose.
    const TokenKind next = i + 1 < tokens.size() ? tokens[i + 1].kind : TokenKind::close;
    bool go_on = true;
    if (next == TokenKind::open) {
      go_on = visitor.block(token.text);
      // The brace or value that was looked at is used up together with its key. The loose case
      // does not skip, so the closing brace after it is reported in the next round.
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

// How much a document needs: read once to count, so that the second reading fills buffers
// of exactly the right size.
class DocumentMeasure final : public KeyValuesVisitor {
 public:
  bool block(std::string_view key) override {
    // The root counts as depth 1, so the 33rd nested block fails. Returning false looks like an
    // ordinary stop to read_strict, which then reports success; the reason therefore has to travel
    // in `failure`.
    if (++depth > kMaxKeyValuesDepth) {
      failure = "blocks nested too deep";
      return false;
    }
    ++blocks;
    text_bytes += key.size();
    return true;
  }
  bool block_end() override {
    --depth;
    return true;
  }
  bool value(std::string_view key, std::string_view value) override {
    ++entries;
    // Matches what the builder appends: key and value bytes with no separators. Lower-casing ASCII
    // letters does not change the length.
    text_bytes += key.size() + value.size();
    return true;
  }

  std::size_t depth = 0;
  std::size_t blocks = 0;
  std::size_t entries = 0;
  std::size_t text_bytes = 0;
  std::optional<std::string> failure;
};

}  // namespace

// Fills a document from a strict reading that DocumentMeasure has found readable.
class KeyValuesDocumentBuilder final : public KeyValuesVisitor {
 public:
  // With the counts of the first reading reserved, filling the document does not have to grow its
  // buffers.
  explicit KeyValuesDocumentBuilder(const DocumentMeasure& measure) {
    document.texts_.reserve(measure.text_bytes);
    document.blocks_.reserve(measure.blocks);
    document.entries_.reserve(measure.entries);
  }

  bool block(std::string_view key) override {
    // The first block is the root. Its name keeps its case at the start of the buffer, and it is
    // its own parent, so closing it leaves current_ at 0.
    if (document.blocks_.empty()) {
      document.texts_.assign(key);
      document.root_name_length_ = static_cast<std::uint32_t>(key.size());
      document.blocks_.push_back({0, 0, 0, 0});
      return true;
    }
    const auto index = static_cast<std::uint32_t>(document.blocks_.size());
    // For "r" { "A" { "K" "V" } } the buffer becomes rakV. Block A is stored as {0, 1, 1, 1}, and
    // its entry as {1, 2, 1, 1}: block 1, key at offset 2, value right after it at 3.
    document.blocks_.push_back({current_, document.blocks_[current_].depth + 1, append_lower(key),
                                static_cast<std::uint32_t>(key.size())});
    current_ = index;
    return true;
  }
  bool block_end() override {
    current_ = document.blocks_[current_].parent;
    return true;
  }
  bool value(std::string_view key, std::string_view value) override {
    const std::uint32_t offset = append_lower(key);
    document.texts_.append(value);
    document.entries_.push_back({current_, offset, static_cast<std::uint32_t>(key.size()),
                                 static_cast<std::uint32_t>(value.size())});
    return true;
  }

  KeyValuesDocument document;

 private:
  std::uint32_t append_lower(std::string_view key) {
    // Taken before the append, so it is where the key starts. The size limit in parse_keyvalues
    // keeps it within 32 bits, as the buffer holds no more bytes than the text.
    const auto offset = static_cast<std::uint32_t>(document.texts_.size());
    for (const char c : key)
      document.texts_ += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return offset;
  }

  std::uint32_t current_ = 0;
};

std::size_t KeyValuesDocument::key_count(std::size_t index) const {
  // A block's depth is the number of block keys above the entry, and the entry's own key adds one:
  // an entry directly in the root has 1 key, one in a block of depth 2 has 3.
  return blocks_[entries_[index].block].depth + 1;
}

// `position` must be below key_count(index). The last position is the entry's own key; the others
// belong to the enclosing blocks.
std::string_view KeyValuesDocument::key(std::size_t index, std::size_t position) const {
  const Entry& entry = entries_[index];
  const Block* block = &blocks_[entry.block];
  if (position == block->depth) {
    return texts_view(entry.offset, entry.key_length);
  }
  // The key at `position` belongs to the ancestor of depth position + 1. From a block of depth 3,
  // position 0 climbs two parents to depth 1.
  while (block->depth > position + 1)
    block = &blocks_[block->parent];
  return texts_view(block->key_offset, block->key_length);
}

std::string_view KeyValuesDocument::value_text(std::size_t index) const {
  const Entry& entry = entries_[index];
  return texts_view(entry.offset + entry.key_length, entry.value_length);
}

// Copies the path and value into strings of their own, so the result does not depend on the
// document's lifetime.
KeyValuesEntry KeyValuesDocument::entry(std::size_t index) const {
  KeyValuesEntry plain;
  for (std::size_t position = 0; position < key_count(index); ++position)
    plain.key_path.emplace_back(key(index, position));
  plain.value_text = std::string(value_text(index));
  return plain;
}

std::vector<KeyValuesEntry> KeyValuesDocument::entries() const {
  std::vector<KeyValuesEntry> plain;
  plain.reserve(size());
  for (std::size_t index = 0; index < size(); ++index)
    plain.push_back(entry(index));
  return plain;
}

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
  // Offsets into the document's buffer are 32 bits wide.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    return error("document too large");
  }
  DocumentMeasure measure;
  if (const Status read = read_keyvalues(text, KeyValuesDialect::strict, measure); !read) {
    return error(read.error());
  }
  // Checked apart from the read status, because a text nested too deep stops the reading without
  // an error. Faults further on in such a text go unreported.
  if (measure.failure) {
    return error(*measure.failure);
  }
  // The second reading covers the same text that has just passed, and the builder never stops it,
  // so its status carries no news and is dropped.
  KeyValuesDocumentBuilder builder(measure);
  (void)read_keyvalues(text, KeyValuesDialect::strict, builder);
  return std::move(builder.document);
}

// Scans the entries in file order, so the first of repeated keys wins. `key_path` leaves out the
// root name, and the returned view points into the document, which must outlive it.
std::optional<std::string_view> find_keyvalue(const KeyValuesDocument& document,
                                              std::initializer_list<std::string_view> key_path) {
  for (std::size_t index = 0; index < document.size(); ++index) {
    // Equal counts keep each position passed to key() in range. An empty path matches nothing,
    // since an entry has at least one key.
    if (document.key_count(index) != key_path.size()) {
      continue;
    }
    bool same = true;
    std::size_t position = 0;
    for (const std::string_view key : key_path) {
      if (!equals_ignore_ascii_case(document.key(index, position++), key)) {
        same = false;
        break;
      }
    }
    if (same) {
      return document.value_text(index);
    }
  }
  return std::nullopt;
}

}  // namespace orlu
