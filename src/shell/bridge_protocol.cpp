/*
 * Reads the calls the page posts, writes the replies and fills in the injected script.
 * read_bridge_message first tries a simdjson route that keeps the arguments as slices of the
 * message, and falls back to parse_bridge_message whenever that route declines, so the refusal
 * texts come from one place. Both routes check the token before they look at the command. An
 * answer made by written_json carries finished JSON text as tagged binary, which reply_envelope
 * recognises and copies in unchanged.
 */
#include "shell/bridge_protocol.h"

#include <cassert>
#include <cstdint>
#include <vector>

#include "orlu/bridge_script.h"
#include "shell/text_replace.h"
#include "support/json_reader.h"

namespace orlu::shell {
namespace {

// Compares without stopping at the first difference.
bool same_token(std::string_view a, std::string_view b) {
  // The loop indexes `b` by the length of `a`, so unequal lengths must be turned away first.
  if (a.size() != b.size()) {
    return false;
  }
  unsigned difference = 0;
  for (std::size_t index = 0; index < a.size(); ++index) {
    // Differing bits pile up and are never cleared: 'a' (0x61) against 'b' (0x62) leaves 0x03, and
    // later equal bytes add nothing, so the result stays nonzero.
    difference |= static_cast<unsigned>(static_cast<unsigned char>(a[index]) ^
                                        static_cast<unsigned char>(b[index]));
  }
  return difference == 0;
}

// Marks the byte strings that carry written JSON text (see written_json).
constexpr std::uint64_t kWrittenJsonSubtype = 0x4a53;

}  // namespace

Result<BridgeCall> parse_bridge_message(std::string_view message_json, std::string_view token) {
  nlohmann::json message = nlohmann::json::parse(message_json, nullptr, false);
  if (!message.is_object()) {
    return error("call refused: malformed message");
  }
  // Tested before the other members, so a JSON object with a bad token gets the same refusal
  // whatever else it holds.
  const auto sent_token = message.find("token");
  if (sent_token == message.end() || !sent_token->is_string() ||
      !same_token(sent_token->get_ref<const std::string&>(), token)) {
    return error("call refused: wrong token");
  }
  const auto command = message.find("cmd");
  if (command == message.end() || !command->is_string() ||
      command->get_ref<const std::string&>().empty()) {
    return error("call refused: malformed message");
  }
  BridgeCall call;
  call.command = command->get<std::string>();
  // A missing id becomes null and does not refuse the call.
  call.id = message.value("id", nlohmann::json());
  const auto args = message.find("args");
  // Missing and null arguments both become an empty object, so handlers can look up members
  // without testing the type; a list, text or number is refused.
  if (args == message.end() || args->is_null()) {
    call.args = nlohmann::json::object();
  } else if (args->is_object()) {
    call.args = std::move(*args);
  } else {
    return error("call refused: malformed message");
  }
  return call;
}

// Searches from the back so that the last of several equal keys wins, as in a parsed nlohmann
// object.
const ArgumentTexts::Member* ArgumentTexts::last_named(std::string_view key) const {
  for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
    if (member->key == key)
      return &*member;
  }
  return nullptr;
}

std::optional<std::string_view> ArgumentTexts::find(std::string_view key) const {
  const Member* member = last_named(key);
  if (member == nullptr)
    return std::nullopt;
  // The view points into message_, so it must not outlive this ArgumentTexts object.
  return std::string_view(message_).substr(member->offset, member->size);
}

std::optional<json_reader::SimdView> ArgumentTexts::parsed(std::string_view key) const {
  const Member* member = last_named(key);
  // The stored view is handed out only while its parse is still current; a caller that gets none
  // can still use the text from find.
  if (member == nullptr || !parse_.current())
    return std::nullopt;
  return member->value;
}

namespace {

// The call when simdjson accepts the message, the call passes the checks and its command keeps
// its arguments as texts; otherwise none, and parse_bridge_message decides. Members are taken
// as nlohmann keeps them: the last of duplicate keys.
std::optional<BridgeCall> read_call_keeping_texts(
    std::string& message, std::string_view token,
    const std::function<bool(std::string_view)>& keeps_texts) {
  using json_reader::SimdView;
  using json_reader::ValueKind;
  const std::optional<SimdView> root = json_reader::parse_with_simdjson(message);
  if (!root || root->kind() != ValueKind::object)
    return std::nullopt;
  std::size_t count = 0;
  std::optional<SimdView> sent_token, command, id, args;
  std::size_t args_index = 0;
  // Later duplicates overwrite earlier ones. args_index remembers the position of the last "args"
  // among all members: for token, cmd, args it is 2 and count ends at 3.
  root->for_each_member([&](std::string_view key, const SimdView& value) {
    if (key == "token")
      sent_token = value;
    else if (key == "cmd")
      command = value;
    else if (key == "id")
      id = value;
    else if (key == "args") {
      args = value;
      args_index = count;
    }
    ++count;
  });
  // Each test guards the next, as string() is asked only of values known to be strings. A failure
  // gives no reason here, because the fallback parse produces the refusal.
  if (!sent_token || sent_token->kind() != ValueKind::string ||
      !same_token(sent_token->string(), token) || !command ||
      command->kind() != ValueKind::string || command->string().empty() ||
      !keeps_texts(command->string()))
    return std::nullopt;
  BridgeCall call;
  call.command = std::string(command->string());
  call.id = id ? id->to_json() : nlohmann::json();
  call.args = nlohmann::json::object();
  std::vector<ArgumentTexts::Member> members;
  if (args && args->kind() == ValueKind::object) {
    // simdjson's view gives the value but not its place in the text, so the raw texts are fetched
    // separately and matched by position. That needs the full member count, duplicates included.
    const std::string_view args_text = json_reader::member_value_texts(message, count)[args_index];
    args->for_each_member([&members](std::string_view key, const SimdView& value) {
      members.push_back({std::string(key), 0, 0, value});
    });
    const std::vector<std::string_view> values =
        json_reader::member_value_texts(args_text, members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Stored as an offset from the start of the message, not as a pointer: moving a short string
      // can relocate its characters, while offsets stay right.
      members[i].offset = static_cast<std::size_t>(values[i].data() - message.data());
      members[i].size = values[i].size();
    }
  } else if (args && args->kind() != ValueKind::null) {
    return std::nullopt;
  }
  // The message is moved only here, after the last return of nullopt, so the fallback still finds
  // it intact. The offsets must be computed before this point.
  call.arg_texts.emplace(std::move(message), std::move(members),
                         json_reader::SimdParseStamp::latest());
  return call;
}

}  // namespace

Result<BridgeCall> read_bridge_message(std::string message_json, std::string_view token,
                                       const std::function<bool(std::string_view)>& keeps_texts) {
  // An empty std::function throws when called, so without a predicate the ordinary parse is used
  // directly.
  if (keeps_texts) {
    if (std::optional<BridgeCall> call = read_call_keeping_texts(message_json, token, keeps_texts))
      return std::move(*call);
  }
  return parse_bridge_message(message_json, token);
}

std::string to_json_text(const nlohmann::json& value) {
  // Compact output with non-ASCII characters left as they are. The default error handler would
  // throw on invalid UTF-8; this one writes a replacement character.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string to_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json written_json(std::string_view json_text) {
  return nlohmann::ordered_json::binary(
      std::vector<std::uint8_t>(json_text.begin(), json_text.end()), kWrittenJsonSubtype);
}

std::string reply_envelope(const Result<nlohmann::ordered_json>& answer) {
  // The subtype is compared too, so that other binary values are not mistaken for JSON text. The
  // bytes are not checked here: invalid text would make the whole envelope invalid.
  if (answer.ok() && answer.value().is_binary() &&
      answer.value().get_binary().subtype() == kWrittenJsonSubtype) {
    const auto& bytes = answer.value().get_binary();
    std::string envelope = "{\"ok\":true,\"value\":";
    envelope.append(bytes.begin(), bytes.end());
    envelope += '}';
    return envelope;
  }
  nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
  envelope["ok"] = answer.ok();
  if (answer.ok()) {
    envelope["value"] = answer.value();
  } else {
    envelope["error"] = answer.error();
  }
  return to_json_text(envelope);
}

std::string bridge_script(std::string_view token) {
  // The token goes into the script without escaping, so its alphabet must exclude quotes and
  // backslashes. The assertion is absent when NDEBUG is defined, which leaves the duty with the
  // caller.
  assert(token.find_first_not_of("0123456789abcdef-") == std::string_view::npos);
  std::string script(kBridgeScriptTemplate);
  replace_all(script, "@HANDLER@", kMessageHandlerName);
  replace_all(script, "@TOKEN@", token);
  return script;
}

}  // namespace orlu::shell
