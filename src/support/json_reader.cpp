#include "support/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace orlu::json_reader {
namespace {

std::string record_length_expected(const RecordFields& record) {
  return "struct " + std::string(record.name) + " with " + std::to_string(record.fields.size()) +
         " elements";
}

template <class Word>
Word load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Field names and enumeration texts are short: up to 16 bytes they are compared as two
// overlapping words from each end, faster than a call to compare memory or a byte loop.
[[gnu::always_inline]] inline bool same_name(std::string_view name, std::string_view key) {
  const std::size_t size = name.size();
  if (size != key.size())
    return false;
  const char* a = name.data();
  const char* b = key.data();
  if (size >= 8) {
    if (size > 16)
      return std::memcmp(a, b, size) == 0;
    return ((load<std::uint64_t>(a) ^ load<std::uint64_t>(b)) |
            (load<std::uint64_t>(a + size - 8) ^ load<std::uint64_t>(b + size - 8))) == 0;
  }
  if (size >= 4) {
    return ((load<std::uint32_t>(a) ^ load<std::uint32_t>(b)) |
            (load<std::uint32_t>(a + size - 4) ^ load<std::uint32_t>(b + size - 4))) == 0;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i])
      return false;
  }
  return true;
}

// Finds the fields of a record's members. It first tries the likely fields: the one declared
// after the last found (members in declared order, as the page writes them) and the one whose
// name follows the last found (members in key order, as nlohmann keeps them), then the few
// after that one (optional members left out); then it searches the names in byte order.
class FieldFinder {
 public:
  explicit FieldFinder(const RecordFields& record) : record_(record) {}

  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  // The index of the field named `key`, or kNone. The likely fields are tried inline, the
  // rest out of line, so that the common case costs no call.
  [[gnu::always_inline]] std::size_t find(std::string_view key) {
    const std::span<const Field> fields = record_.fields;
    const std::span<const std::uint8_t> order = record_.key_order;
    std::size_t found = kNone;
    if (next_declared_ < fields.size() && same_name(fields[next_declared_].name, key)) {
      found = next_declared_;
    } else if (next_in_order_ < order.size() &&
               same_name(fields[order[next_in_order_]].name, key)) {
      found = order[next_in_order_++];
    } else {
      found = find_elsewhere(key);
      if (found == kNone)
        return kNone;
    }
    next_declared_ = found + 1;
    return found;
  }

 private:
  // The field named `key` when it is not one of the two likely ones, or kNone; moves the key
  // order position past it.
  [[gnu::noinline]] std::size_t find_elsewhere(std::string_view key) {
    const std::span<const Field> fields = record_.fields;
    const std::span<const std::uint8_t> order = record_.key_order;
    if (const std::size_t ahead = find_ahead_in_key_order(key); ahead != kNone) {
      next_in_order_ = ahead + 1;
      return order[ahead];
    }
    const auto at = std::lower_bound(
        order.begin(), order.end(), key,
        [&fields](std::uint8_t index, std::string_view text) { return fields[index].name < text; });
    if (at == order.end() || fields[*at].name != key)
      return kNone;
    next_in_order_ = static_cast<std::size_t>(at - order.begin()) + 1;
    return *at;
  }

  // The position in key order of `key` among the few after the expected one (members in key
  // order with optional ones left out), or kNone.
  std::size_t find_ahead_in_key_order(std::string_view key) const {
    constexpr std::size_t kAhead = 3;
    const std::span<const std::uint8_t> order = record_.key_order;
    const std::size_t end = std::min(order.size(), next_in_order_ + 1 + kAhead);
    for (std::size_t at = next_in_order_ + 1; at < end; ++at) {
      if (same_name(record_.fields[order[at]].name, key))
        return at;
    }
    return kNone;
  }

  const RecordFields& record_;
  std::size_t next_declared_ = 0;
  std::size_t next_in_order_ = 0;
};

Status read_field(const Field& field, const JsonView& value, void* out) {
  return field.read_json(value, out);
}

Status read_field(const Field& field, const SimdView& value, void* out) {
  return field.read_simd(value, out);
}

template <class View>
Status read_record_from(const View& value, const RecordFields& record, void* out) {
  const std::span<const Field> fields = record.fields;
  if (value.kind() == ValueKind::object) {
    // The last member of each field's key, then the fields read in their keys' byte order.
    std::array<View, kMaxRecordFields> members;  // set where `seen` has the field's bit
    std::uint64_t seen = 0;
    FieldFinder finder(record);
    value.for_each_member([&](std::string_view key, const View& member) {
      if (const std::size_t index = finder.find(key); index != FieldFinder::kNone) {
        members[index] = member;
        seen |= std::uint64_t{1} << index;
      }
    });
    for (const std::uint8_t index : record.key_order) {
      if ((seen & (std::uint64_t{1} << index)) == 0)
        continue;
      if (Status status = read_field(fields[index], members[index], out); !status)
        return status;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if ((seen & (std::uint64_t{1} << i)) == 0 && !fields[i].optional)
        return error(missing_field(fields[i].name));
    }
    return {};
  }
  if (value.kind() == ValueKind::array) {
    // Elements beyond the fields are counted, not read.
    std::size_t length = 0;
    Status read = value.for_each_element([&](const View& element) -> Status {
      const std::size_t index = length++;
      return index < fields.size() ? read_field(fields[index], element, out) : Status{};
    });
    if (!read)
      return read;
    if (length < fields.size())
      return error(invalid_length(length, record_length_expected(record)));
    if (length > fields.size())
      return error(invalid_length(length, "fewer elements in array"));
    return {};
  }
  return error(invalid_type(value.describe(), "struct " + std::string(record.name)));
}

template <class View>
Result<std::size_t> read_variant_from(const View& value, std::span<const std::string_view> texts) {
  auto find = [&](std::string_view text) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (same_name(texts[i], text))
        return i;
    }
    return std::nullopt;
  };
  if (value.kind() == ValueKind::string) {
    const std::string_view text = value.string();
    if (auto index = find(text))
      return *index;
    return error(unknown_variant(text, texts));
  }
  if (value.kind() == ValueKind::object) {
    const auto members = members_in_key_order(value);
    if (members.size() != 1)
      return error(invalid_value("map", "map with a single key"));
    const auto& [key, member] = *members.begin();
    const auto index = find(key);
    if (!index)
      return error(unknown_variant(key, texts));
    if (member.kind() != ValueKind::null)
      return error(invalid_type(member.describe(), "unit"));
    return *index;
  }
  return error(invalid_type(value.describe(), "string or map"));
}

}  // namespace

float to_float(double value) {
  constexpr double max = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two: from here on, rounding
  // to nearest gives infinity.
  const double overflow = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
  if (std::fabs(value) >= overflow)
    return value < 0 ? -std::numeric_limits<float>::infinity()
                     : std::numeric_limits<float>::infinity();
  if (std::fabs(value) > max)
    return value < 0 ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

std::uint64_t JsonView::non_negative() const {
  if (value_->is_number_unsigned())
    return value_->get<std::uint64_t>();
  return static_cast<std::uint64_t>(value_->get<std::int64_t>());
}

std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "unit";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view name) {
  return "missing field `" + std::string(name) + "`";
}

std::string unknown_variant(std::string_view text, std::span<const std::string_view> variants) {
  std::string message = "unknown variant `";
  message.append(text).append("`, expected ");
  if (variants.empty())
    return message.append("nothing");
  auto append_quoted = [&message](std::string_view variant) {
    message.append("`").append(variant).append("`");
  };
  if (variants.size() == 1) {
    append_quoted(variants[0]);
    return message;
  }
  if (variants.size() == 2) {
    append_quoted(variants[0]);
    message.append(" or ");
    append_quoted(variants[1]);
    return message;
  }
  message.append("one of ");
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i > 0)
      message.append(", ");
    append_quoted(variants[i]);
  }
  return message;
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

Status read_record(const JsonView& value, const RecordFields& fields, void* record) {
  return read_record_from(value, fields, record);
}

Status read_record(const SimdView& value, const RecordFields& fields, void* record) {
  return read_record_from(value, fields, record);
}

Result<std::size_t> read_variant(const JsonView& value, std::span<const std::string_view> texts) {
  return read_variant_from(value, texts);
}

Result<std::size_t> read_variant(const SimdView& value, std::span<const std::string_view> texts) {
  return read_variant_from(value, texts);
}

namespace {

bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && is_json_space(text[at]))
    ++at;
  return at;
}

// Just past the closing quote of the string whose opening quote is at `at`: a quote closes
// the string when an even number of backslashes precedes it.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t from = at + 1; from < text.size();) {
    const void* found = std::memchr(text.data() + from, '"', text.size() - from);
    if (found == nullptr)
      break;
    const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::size_t backslashes = 0;
    while (text[quote - 1 - backslashes] == '\\')
      ++backslashes;
    if (backslashes % 2 == 0)
      return quote + 1;
    from = quote + 1;
  }
  return text.size();
}

// Just past the value that begins at `at`.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (text[at] == '"')
    return string_end(text, at);
  if (text[at] != '{' && text[at] != '[') {
    while (at < text.size() && !is_json_space(text[at]) && text[at] != ',' && text[at] != '}' &&
           text[at] != ']')
      ++at;
    return at;
  }
  std::size_t depth = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = string_end(text, at);
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0)
        return at + 1;
    }
    ++at;
  }
  return at;
}

}  // namespace

std::vector<std::string_view> member_value_texts(std::string_view object_text, std::size_t count) {
  std::vector<std::string_view> values;
  values.reserve(count);
  std::size_t at = skip_space(object_text, 0) + 1;  // past the opening brace
  for (std::size_t member = 0; member < count; ++member) {
    at = string_end(object_text, skip_space(object_text, at));                           // the key
    const std::size_t begin = skip_space(object_text, skip_space(object_text, at) + 1);  // past ':'
    std::size_t end = 0;
    if (member + 1 == count) {
      // The last value ends before the object's closing brace.
      end = object_text.find_last_of('}');
      while (end > begin && is_json_space(object_text[end - 1]))
        --end;
    } else {
      end = value_end(object_text, begin);
    }
    values.push_back(object_text.substr(begin, end - begin));
    at = skip_space(object_text, end) + 1;  // past the comma
  }
  return values;
}

}  // namespace orlu::json_reader
