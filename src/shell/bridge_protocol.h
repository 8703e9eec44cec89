// The wire form of the page <-> back end bridge: the script injected into the page, the call
// message it posts ({token, id, cmd, args}) and the reply envelope it unwraps.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orlu::shell {

// Name of the script message handler the injected script posts to.
inline constexpr std::string_view kMessageHandlerName = "orlu";

struct BridgeCall {
  nlohmann::json id;  // the page's call number, kept only for diagnostics
  std::string command;
  nlohmann::json args;  // always an object
};

// Reads one posted message. Fails with "call refused: wrong token" when the per-launch token
// is missing or differs, and "call refused: malformed message" when the shape is wrong.
Result<BridgeCall> parse_bridge_message(std::string_view message_json, std::string_view token);

// {"ok":true,"value":...} or {"ok":false,"error":"..."}, the value's members in their order;
// invalid UTF-8 in texts is replaced. A value made by written_json is spliced in as the text it
// carries.
std::string reply_envelope(const Result<nlohmann::ordered_json>& answer);

// An answer value that is JSON text already, written by the module that owns it (valid JSON and
// UTF-8), so that a large answer reaches the page without being parsed and written again.
nlohmann::ordered_json written_json(std::string_view json_text);

// JSON text of `value`, replacing invalid UTF-8 so that a stray byte never throws.
std::string to_json_text(const nlohmann::json& value);
std::string to_json_text(const nlohmann::ordered_json& value);

// The script run at document start in the top frame of our own page. `token` must consist of
// hex digits and hyphens.
std::string bridge_script(std::string_view token);

}  // namespace orlu::shell
