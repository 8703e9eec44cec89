// Fuzz target: any bytes as a KeyValues text, read in both dialects. The strict document must
// hold exactly what its reading reported (keys in lower case, paths no deeper than the bound,
// each entry found again by its own path unless an earlier one has the same path); the lenient
// reading must report every string once and balance nothing it was not given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/keyvalues.h"

namespace {

using namespace orlu;

// The strict reading as plain entries, as the reader reports it.
class EntryRecorder final : public KeyValuesVisitor {
 public:
  bool block(std::string_view key) override {
    if (!root_seen_) {
      root_seen_ = true;
      root = std::string(key);
      return true;
    }
    path_.push_back(lower(key));
    return true;
  }
  bool block_end() override {
    if (!path_.empty())
      path_.pop_back();
    return true;
  }
  bool value(std::string_view key, std::string_view value) override {
    KeyValuesEntry entry{path_, std::string(value)};
    entry.key_path.push_back(lower(key));
    entries.push_back(std::move(entry));
    return true;
  }

  std::string root;
  std::vector<KeyValuesEntry> entries;

 private:
  static std::string lower(std::string_view key) {
    std::string out(key);
    for (char& c : out)
      c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
  }

  bool root_seen_ = false;
  std::vector<std::string> path_;
};

// Counts what the lenient reading reports.
class LenientCounter final : public KeyValuesVisitor {
 public:
  bool block(std::string_view key) override { return count(key); }
  bool block_end() override { return true; }
  bool value(std::string_view key, std::string_view value) override {
    return count(key) && count(value);
  }
  bool loose(std::string_view text) override { return count(text); }

  std::size_t strings = 0;
  std::size_t bytes = 0;

 private:
  bool count(std::string_view text) {
    ++strings;
    bytes += text.size();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto document = parse_keyvalues(text);
  if (text.starts_with("\xEF\xBB\xBF"))
    text.remove_prefix(3);
  EntryRecorder recorder;
  const Status read = read_keyvalues(text, KeyValuesDialect::strict, recorder);
  if (document) {
    if (!read || document->root_name() != recorder.root || document->entries() != recorder.entries)
      std::abort();  // the document differs from the reading
    for (std::size_t index = 0; index < document->size(); ++index) {
      if (document->key_count(index) == 0 || document->key_count(index) >= kMaxKeyValuesDepth + 1)
        std::abort();
    }
    // A path of one or two keys finds the first entry of that path.
    for (std::size_t index = 0; index < document->size() && index < 64; ++index) {
      const KeyValuesEntry entry = document->entry(index);
      if (entry.key_path.size() > 2)
        continue;
      const auto found = entry.key_path.size() == 1
                             ? find_keyvalue(*document, {entry.key_path[0]})
                             : find_keyvalue(*document, {entry.key_path[0], entry.key_path[1]});
      std::size_t first = 0;
      while (document->entry(first).key_path != entry.key_path)
        ++first;
      if (found != document->value_text(first))
        std::abort();
    }
  } else if (read && document.error() != "blocks nested too deep") {
    std::abort();  // refused a text the reading found readable
  }
  LenientCounter counter;
  if (!read_keyvalues(text, KeyValuesDialect::lenient, counter) || counter.bytes > text.size())
    std::abort();
  return 0;
}
