// libFuzzer target: any bytes as a message the page posts. Reading it with the arguments kept
// as texts must give the call that reading it into one parsed document gives: the same refusal,
// or the same command and call number, and member texts that parse to the same arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/bridge_protocol.h"

namespace {

constexpr std::string_view kToken = "0123abcd-0000-4000-8000-00000000beef";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);
  const auto parsed = orlu::shell::parse_bridge_message(message, kToken);
  const auto kept =
      orlu::shell::read_bridge_message(message, kToken, [](std::string_view) { return true; });
  if (parsed.ok() != kept.ok())
    __builtin_trap();
  if (!parsed) {
    if (parsed.error() != kept.error())
      __builtin_trap();
    return 0;
  }
  if (parsed->command != kept->command || parsed->id != kept->id)
    __builtin_trap();
  if (!kept->arg_texts) {
    if (parsed->args != kept->args)
      __builtin_trap();
    return 0;
  }
  for (const auto& [key, value] : parsed->args.items()) {
    const auto text = kept->arg_texts->find(key);
    if (!text || nlohmann::json::parse(*text, nullptr, false) != value)
      __builtin_trap();
    const auto view = kept->arg_texts->parsed(key);
    if (!view || view->to_json() != value)
      __builtin_trap();
  }
  return 0;
}
