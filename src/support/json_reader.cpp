#include "support/json_reader.h"

#include <cmath>
#include <limits>

namespace orlu::json_reader {
namespace {

// Rounds a double to the nearest float; magnitudes that round beyond the float range become
// infinite (a plain cast would be undefined there).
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

}  // namespace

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

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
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
  std::string message = "unknown variant `" + std::string(text) + "`, expected ";
  if (variants.empty())
    return message + "nothing";
  auto quoted = [](std::string_view variant) { return "`" + std::string(variant) + "`"; };
  if (variants.size() == 1)
    return message + quoted(variants[0]);
  if (variants.size() == 2)
    return message + quoted(variants[0]) + " or " + quoted(variants[1]);
  message += "one of ";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i > 0)
      message += ", ";
    message += quoted(variants[i]);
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

Status read_unsigned(const nlohmann::json& value, std::uint64_t max, std::string_view name,
                     std::uint64_t& out) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max)
      return error(invalid_value(describe(value), name));
    out = number;
    return {};
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || static_cast<std::uint64_t>(number) > max)
      return error(invalid_value(describe(value), name));
    out = static_cast<std::uint64_t>(number);
    return {};
  }
  return error(invalid_type(value, name));
}

Status Reader<bool>::read(const nlohmann::json& value, bool& out) {
  if (!value.is_boolean())
    return error(invalid_type(value, "a boolean"));
  out = value.get<bool>();
  return {};
}

Status Reader<float>::read(const nlohmann::json& value, float& out) {
  // Integers convert directly so that they are rounded once, not twice through a double.
  if (value.is_number_unsigned())
    out = static_cast<float>(value.get<std::uint64_t>());
  else if (value.is_number_integer())
    out = static_cast<float>(value.get<std::int64_t>());
  else if (value.is_number_float())
    out = to_float(value.get<double>());
  else
    return error(invalid_type(value, "f32"));
  return {};
}

Status Reader<double>::read(const nlohmann::json& value, double& out) {
  if (value.is_number_unsigned())
    out = static_cast<double>(value.get<std::uint64_t>());
  else if (value.is_number_integer())
    out = static_cast<double>(value.get<std::int64_t>());
  else if (value.is_number_float())
    out = value.get<double>();
  else
    return error(invalid_type(value, "f64"));
  return {};
}

Status Reader<std::string>::read(const nlohmann::json& value, std::string& out) {
  if (!value.is_string())
    return error(invalid_type(value, "a string"));
  out = value.get_ref<const std::string&>();
  return {};
}

Status read_record(const nlohmann::json& value, const RecordFields& record, void* out) {
  const std::span<const Field> fields = record.fields;
  if (value.is_object()) {
    // The DOM keeps object members in a std::map, so iteration is in ascending byte order.
    std::uint64_t seen = 0;  // a record has at most 64 fields (checked where it is declared)
    for (auto member = value.begin(); member != value.end(); ++member) {
      const std::string& key = member.key();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != key)
          continue;
        Status status = fields[i].read(*member, out);
        if (!status)
          return status;
        seen |= std::uint64_t{1} << i;
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if ((seen & (std::uint64_t{1} << i)) == 0 && !fields[i].optional)
        return error(missing_field(fields[i].name));
    }
    return {};
  }
  if (value.is_array()) {
    const std::size_t length = value.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= length)
        return error(invalid_length(length, "struct " + std::string(record.name) + " with " +
                                                std::to_string(fields.size()) + " elements"));
      Status status = fields[i].read(value[i], out);
      if (!status)
        return status;
    }
    if (length > fields.size())
      return error(invalid_length(length, "fewer elements in array"));
    return {};
  }
  return error(invalid_type(value, "struct " + std::string(record.name)));
}

Result<std::size_t> read_variant(const nlohmann::json& value,
                                 std::span<const std::string_view> texts) {
  auto find = [&](std::string_view text) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (texts[i] == text)
        return i;
    }
    return std::nullopt;
  };
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (auto index = find(text))
      return *index;
    return error(unknown_variant(text, texts));
  }
  if (value.is_object()) {
    if (value.size() != 1)
      return error(invalid_value("map", "map with a single key"));
    const auto member = value.begin();
    const auto index = find(member.key());
    if (!index)
      return error(unknown_variant(member.key(), texts));
    if (!member->is_null())
      return error(invalid_type(*member, "unit"));
    return *index;
  }
  return error(invalid_type(value, "string or map"));
}

}  // namespace orlu::json_reader
