// Reading the page-sent arguments of a command: one JSON object of camelCase keys (or raw bytes,
// which no command accepts), each key read as one JSON type. The reasons follow the JSON
// reader's wording so that the page sees one style of message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orlu::app {

// A call's arguments: the JSON object, or none when the page sent raw bytes.
struct CommandArguments {
  const nlohmann::json* object = nullptr;
};

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);

// The value under `key`, or none for an absent key; fails with the bytes-payload reason.
Result<const nlohmann::json*> find_argument(CommandArguments args, std::string_view command,
                                            std::string_view key);

// "command {command} missing required key {key}"
std::string missing_key_reason(std::string_view command, std::string_view key);

// What a value is, as the reading messages name it: null, boolean `true`, integer `7`,
// floating point `1.5`, string "abc", sequence or map.
std::string describe_json_value(const nlohmann::json& value);

// Readers of one value; each fails with the reading reason.
Result<std::string> read_string(const nlohmann::json& value);
Result<std::uint32_t> read_u32(const nlohmann::json& value);
// Absent or null is none.
Result<std::optional<std::string>> read_optional_string(const nlohmann::json* value);
Result<std::optional<std::map<std::string, std::string>>> read_optional_string_map(
    const nlohmann::json* value);

}  // namespace orlu::app
