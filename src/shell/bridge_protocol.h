// The wire form of the page <-> back end bridge: the script injected into the page, the call
// message it posts ({token, id, cmd, args}) and the reply envelope it unwraps.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json_reader.h"
#include "support/result.h"

namespace orlu::shell {

// Name of the script message handler the injected script posts to.
inline constexpr std::string_view kMessageHandlerName = "orlu";

// A call's argument object kept as JSON text, for a command that reads a large argument with
// a reader of its own instead of a parsed copy: each member's key and its value's JSON text.
class ArgumentTexts {
 public:
  struct Member {
    std::string key;
    std::size_t offset;  // of the value's text in the message
    std::size_t size;
    json_reader::SimdView value;  // as parsed when the message was read
  };
  ArgumentTexts() = default;
  ArgumentTexts(std::string message, std::vector<Member> members, json_reader::SimdParseStamp parse)
      : message_(std::move(message)), members_(std::move(members)), parse_(parse) {}

  // The JSON text of the member `key`: of its last copy when the page sent it more than once,
  // as a parsed object keeps it. None when there is no such member.
  std::optional<std::string_view> find(std::string_view key) const;
  // The same member's value as parsed when the message was read, while that parse is still
  // the thread's latest (a command run at once on the thread that read the message), so that
  // it is not parsed again; none otherwise.
  std::optional<json_reader::SimdView> parsed(std::string_view key) const;

 private:
  const Member* last_named(std::string_view key) const;

  std::string message_;
  std::vector<Member> members_;
  json_reader::SimdParseStamp parse_;
};

struct BridgeCall {
  nlohmann::json id;  // the page's call number, kept only for diagnostics
  std::string command;
  nlohmann::json args;  // always an object; empty when the arguments are kept as texts
  std::optional<ArgumentTexts> arg_texts;
};

// Reads one posted message. Fails with "call refused: wrong token" when the per-launch token
// is missing or differs, and "call refused: malformed message" when the shape is wrong.
Result<BridgeCall> parse_bridge_message(std::string_view message_json, std::string_view token);

// As above, but the arguments of a call whose command `keeps_texts` names are kept as texts
// (arg_texts), read by simdjson's validating parse without building a parsed copy. The outcome
// is the same in every other respect: a message simdjson refuses, a refused call and a call of
// any other command are read by parse_bridge_message.
Result<BridgeCall> read_bridge_message(std::string message_json, std::string_view token,
                                       const std::function<bool(std::string_view)>& keeps_texts);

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
