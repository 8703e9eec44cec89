/*
 * Turns JSON values into typed C++ values, or into an error text saying what was found and what
 * was expected. A lookup has three outcomes: a pointer to the value, a null pointer when there is
 * nothing under the key, or an error for a call without JSON. The optional readers accept that
 * pointer as it is, while the plain readers take a reference, so a null pointer must be dealt with
 * before calling them. Readers give only the reason; the key and command are wrapped around it
 * separately.
 */
#include "app/command_args.h"

#include <limits>

namespace orlu::app {
namespace {

Error invalid_type(const nlohmann::json& value, std::string_view expected) {
  return error("invalid type: " + describe_json_value(value) + ", expected " +
               std::string(expected));
}

}  // namespace

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// The returned pointer points into the caller's JSON and is valid only while that JSON lives
// unchanged.
Result<const nlohmann::json*> find_argument(CommandArguments args, std::string_view command,
                                            std::string_view key) {
  if (args.object == nullptr) {
    return error("command " + std::string(command) + " expected a value for key " +
                 std::string(key) + " but the IPC call used a bytes payload");
  }
  // A payload that is JSON but not an object, such as an array, counts as having no keys rather
  // than as an error.
  if (!args.object->is_object()) {
    return static_cast<const nlohmann::json*>(nullptr);
  }
  const auto found = args.object->find(key);
  if (found == args.object->end()) {
    return static_cast<const nlohmann::json*>(nullptr);
  }
  return &*found;
}

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      // By default dump throws on invalid UTF-8; the replace handler puts in a replacement
      // character, so describing a bad value cannot itself fail that way.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "bytes";
  }
}

Result<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) {
    return invalid_type(value, "a string");
  }
  return value.get<std::string>();
}

// Accepts 0 to 4294967295. For example, 4294967296 and -1 are an "invalid value", while 7.0 is
// stored as a float and is an "invalid type".
Result<std::uint32_t> read_u32(const nlohmann::json& value) {
  constexpr std::string_view kExpected = "u32";
  // The library also answers true to is_number_integer for unsigned values, so these are taken
  // first and compared in their own 64-bit type. The signed branch below serves negative numbers
  // and values built in code from signed integers.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > std::numeric_limits<std::uint32_t>::max()) {
      return error("invalid value: integer `" + value.dump() + "`, expected " +
                   std::string(kExpected));
    }
    return static_cast<std::uint32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < 0 || number > std::numeric_limits<std::uint32_t>::max()) {
      return error("invalid value: integer `" + value.dump() + "`, expected " +
                   std::string(kExpected));
    }
    return static_cast<std::uint32_t>(number);
  }
  return invalid_type(value, kExpected);
}

Result<std::optional<std::string>> read_optional_string(const nlohmann::json* value) {
  if (value == nullptr || value->is_null()) {
    return std::optional<std::string>();
  }
  Result<std::string> text = read_string(*value);
  if (!text) {
    return error(text.error());
  }
  return std::optional<std::string>(std::move(*text));
}

// An empty object gives a present but empty map, unlike null. The first member that is not a
// string fails the whole map, and the reason does not name that member.
Result<std::optional<std::map<std::string, std::string>>> read_optional_string_map(
    const nlohmann::json* value) {
  using Map = std::map<std::string, std::string>;
  if (value == nullptr || value->is_null()) {
    return std::optional<Map>();
  }
  if (!value->is_object()) {
    return invalid_type(*value, "a map");
  }
  Map map;
  for (const auto& [key, member] : value->items()) {
    Result<std::string> text = read_string(member);
    if (!text) {
      return error(text.error());
    }
    map.emplace(key, std::move(*text));
  }
  return std::optional<Map>(std::move(map));
}

}  // namespace orlu::app
