#include "local_gsi/canonical_json.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "local_gsi/json_check.h"

namespace orlu::local_gsi {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The escapes the JSON library writes: the short forms, other control bytes as \u00xx.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) {
    table[static_cast<std::size_t>(byte)] = true;
  }
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

void write_escaped(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default: {
      constexpr std::string_view kHex = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

void write_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (kNeedsEscape[static_cast<unsigned char>(text[i])]) {
      out.append(text, run_start, i - run_start);
      write_escaped(out, text[i]);
      run_start = i + 1;
    }
  }
  out.append(text, run_start, text.size() - run_start);
  out += '"';
}

template <typename Integer>
void write_integer(std::string& out, Integer value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

struct Member {
  std::string_view key;
  element value;
};

void write_value(std::string& out, element value, std::vector<Member>& scratch);

void write_object(std::string& out, simdjson::dom::object object, std::vector<Member>& scratch) {
  // The members of this object sit at the end of the shared scratch list while it is written;
  // nested objects use the list beyond them and leave it as they found it.
  const std::size_t first = scratch.size();
  for (const auto field : object) {
    scratch.push_back(Member{field.key, field.value});
  }
  const std::size_t last = scratch.size();
  // Stable: among repeated keys the document's order stays, so the last one is the last.
  std::stable_sort(scratch.begin() + static_cast<std::ptrdiff_t>(first), scratch.end(),
                   [](const Member& a, const Member& b) { return a.key < b.key; });
  out += '{';
  bool written = false;
  for (std::size_t i = first; i < last; ++i) {
    if (i + 1 < last && scratch[i + 1].key == scratch[i].key) {
      continue;  // a later value of the same key wins
    }
    if (written) {
      out += ',';
    }
    // A copy: a nested object's members go after `last` and may move the list.
    const Member member = scratch[i];
    write_string(out, member.key);
    out += ':';
    write_value(out, member.value, scratch);
    written = true;
  }
  scratch.resize(first);
  out += '}';
}

void write_value(std::string& out, element value, std::vector<Member>& scratch) {
  switch (value.type()) {
    case element_type::OBJECT: {
      const simdjson::dom::object object = value.get_object().value_unsafe();
      write_object(out, object, scratch);
      return;
    }
    case element_type::ARRAY: {
      out += '[';
      bool written = false;
      const simdjson::dom::array array = value.get_array().value_unsafe();
      for (const element item : array) {
        if (written) {
          out += ',';
        }
        write_value(out, item, scratch);
        written = true;
      }
      out += ']';
      return;
    }
    case element_type::STRING:
      write_string(out, value.get_string().value_unsafe());
      return;
    case element_type::INT64:
      write_integer(out, value.get_int64().value_unsafe());
      return;
    case element_type::UINT64:
      write_integer(out, value.get_uint64().value_unsafe());
      return;
    case element_type::DOUBLE:
      // The library's own spelling of a double (shortest round trip, "1.0", "1e+20").
      out += nlohmann::json(value.get_double().value_unsafe()).dump();
      return;
    case element_type::BOOL:
      out += value.get_bool().value_unsafe() ? "true" : "false";
      return;
    case element_type::NULL_VALUE:
      out += "null";
      return;
  }
}

}  // namespace

std::optional<std::string> canonical_object_text(std::string_view object_text, int max_depth) {
  if (object_text.starts_with(kUtf8ByteOrderMark)) {
    return std::nullopt;
  }
  simdjson::dom::parser parser;
  if (parser.allocate(object_text.size(), static_cast<std::size_t>(max_depth)) !=
      simdjson::SUCCESS) {
    return std::nullopt;
  }
  element root;
  const simdjson::error_code code =
      parser.parse(object_text.data(), object_text.size(), true).get(root);
  if (code != simdjson::SUCCESS) {
    // What only the JSON library reads (json_check.h) is written out by it: its objects keep
    // their members in byte order of the keys, the last of repeated keys winning.
    if (!needs_second_reading(code) || !second_reading_accepts(object_text, max_depth)) {
      return std::nullopt;
    }
    return nlohmann::json::parse(object_text).dump();
  }
  if (root.type() != element_type::OBJECT) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(object_text.size() + object_text.size() / 8);
  std::vector<Member> scratch;
  write_value(out, root, scratch);
  return out;
}

}  // namespace orlu::local_gsi
