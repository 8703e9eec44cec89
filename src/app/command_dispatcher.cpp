#include "app/command_dispatcher.h"

#include "orlu/app_config.h"

namespace orlu::app {
namespace {

using nlohmann::json;

Result<json> from_status(const Status& status) {
  if (!status) {
    return error(status.error());
  }
  return json(nullptr);
}

Result<json> from_text(const Result<std::string>& text) {
  if (!text) {
    return error(text.error());
  }
  return json(*text);
}

Result<json> main_window_unavailable() {
  return error(std::string(kMainWindowUnavailable));
}

// Stub body of a command whose module is not merged yet: it answers an error and touches
// nothing. Replaced when the module's body is wired in.
template <std::string_view const& kName>
Result<json> not_wired(CommandContext&, const DecodedArgs&) {
  return error(std::string(kName) + " is not available in this build yet");
}

Result<json> hide_window_body(CommandContext& context, const DecodedArgs&) {
  if (context.main_window == nullptr) {
    return main_window_unavailable();
  }
  return from_status(hide_window_command(*context.main_window));
}

Result<json> begin_search_input_body(CommandContext& context, const DecodedArgs&) {
  if (context.main_window == nullptr) {
    return main_window_unavailable();
  }
  return from_status(begin_search_input(*context.main_window));
}

Result<json> finish_search_input_body(CommandContext& context, const DecodedArgs&) {
  if (context.main_window == nullptr) {
    return main_window_unavailable();
  }
  return from_status(finish_search_input(*context.main_window));
}

Result<json> get_opening_hotkey_body(CommandContext& context, const DecodedArgs&) {
  return from_text(read_opening_hotkey(*context.hotkey_state));
}

Result<json> set_opening_hotkey_body(CommandContext& context, const DecodedArgs& args) {
  if (context.shortcuts == nullptr) {
    return error("global shortcut service unavailable");
  }
  return from_text(apply_opening_hotkey(*context.hotkey_state, *context.shortcuts,
                                        args.get<std::string>("hotkey")));
}

Result<json> diagnose_live_roster_body(CommandContext&, const DecodedArgs&) {
  return error(std::string(kDiagnoseOnlyInDevelopment));
}

Result<json> open_product_link_body(CommandContext& context, const DecodedArgs& args) {
  const std::string& url = args.get<std::string>("url");
  if (url != config::kProductChannelLink) {
    return error(std::string(kUnsupportedProductLink));
  }
  if (!context.open_link || !context.open_link(url)) {
    return error(std::string(kFailedToOpenBrowser));
  }
  return json(nullptr);
}

// Names of the stubbed commands, for their error texts.
constexpr std::string_view kGetLocalGsiSnapshot = "get_local_gsi_snapshot";
constexpr std::string_view kUpdateNativeOverlayState = "update_native_overlay_state";
constexpr std::string_view kRereadLastStatus = "reread_last_status";
constexpr std::string_view kSetConsoleLogPath = "set_console_log_path";
constexpr std::string_view kGetCurrentMatchContext = "get_current_match_context";
constexpr std::string_view kGetConsoleStatusSnapshot = "get_console_status_snapshot";
constexpr std::string_view kGetConsoleLogConfig = "get_console_log_config";
constexpr std::string_view kDeletePlayerNote = "delete_player_note";
constexpr std::string_view kSavePlayerNote = "save_player_note";
constexpr std::string_view kLoadPlayerNotes = "load_player_notes";
constexpr std::string_view kInitializeInstallationId = "initialize_installation_id";
constexpr std::string_view kGetDeviceFingerprintHash = "get_device_fingerprint_hash";

using K = ArgKind;

CommandSpec spec(std::string_view name, std::initializer_list<ArgSpec> args, CommandBody body) {
  CommandSpec command{name, {}, args.size(), body};
  std::size_t i = 0;
  for (const ArgSpec& arg : args) {
    command.args.at(i++) = arg;
  }
  return command;
}

bool is_managed(const CommandContext& context, ArgKind kind) {
  switch (kind) {
    case K::app:
      return true;
    case K::overlay:
      return context.overlay != nullptr;
    case K::hotkey_state:
      return context.hotkey_state != nullptr;
    case K::controller:
      return context.controller != nullptr;
    case K::receiver:
    case K::store:
    case K::watcher:
    case K::state:
      return context.unwired_objects_managed;
    default:
      return false;
  }
}

bool is_injected(ArgKind kind) {
  return kind <= K::state;
}

// Reads one page-sent key; the error is the reason for the argument error.
Result<ArgValue> read_page_argument(CommandArguments args, std::string_view command,
                                    const ArgSpec& arg) {
  Result<const json*> found = find_argument(args, command, arg.key);
  if (!found) {
    return error(found.error());
  }
  const json* value = *found;
  const bool required = arg.kind == K::text || arg.kind == K::dota_id || arg.kind == K::document;
  if (required && value == nullptr) {
    return error(missing_key_reason(command, arg.key));
  }
  auto wrap = [](auto result) -> Result<ArgValue> {
    if (!result) {
      return error(result.error());
    }
    return ArgValue(std::move(*result));
  };
  switch (arg.kind) {
    case K::text:
      return wrap(read_string(*value));
    case K::dota_id:
      return wrap(read_u32(*value));
    case K::optional_text:
      return wrap(read_optional_string(value));
    case K::optional_text_map:
      return wrap(read_optional_string_map(value));
    case K::optional_any:
    case K::document:
      if (value == nullptr || value->is_null()) {
        return ArgValue(std::optional<json>());
      }
      return ArgValue(std::optional<json>(*value));
    default:
      return ArgValue(std::monostate{});
  }
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> kCommands = {
      spec("hide_window", {{"app", K::app}, {"overlay", K::overlay}}, hide_window_body),
      spec("begin_search_input", {{"app", K::app}, {"overlay", K::overlay}},
           begin_search_input_body),
      spec("finish_search_input", {{"app", K::app}, {"overlay", K::overlay}},
           finish_search_input_body),
      spec("get_opening_hotkey", {{"hotkeyState", K::hotkey_state}}, get_opening_hotkey_body),
      spec("set_opening_hotkey",
           {{"app", K::app}, {"hotkeyState", K::hotkey_state}, {"hotkey", K::text}},
           set_opening_hotkey_body),
      spec(kGetLocalGsiSnapshot, {{"receiver", K::receiver}}, not_wired<kGetLocalGsiSnapshot>),
      spec(kUpdateNativeOverlayState,
           {{"store", K::store}, {"controller", K::controller}, {"snapshot", K::document}},
           not_wired<kUpdateNativeOverlayState>),
      spec("diagnose_live_roster", {{"gsiPayload", K::optional_any}, {"watcher", K::watcher}},
           diagnose_live_roster_body),
      spec(kRereadLastStatus, {{"app", K::app}, {"watcher", K::watcher}},
           not_wired<kRereadLastStatus>),
      spec(kSetConsoleLogPath, {{"path", K::text}, {"app", K::app}, {"watcher", K::watcher}},
           not_wired<kSetConsoleLogPath>),
      spec(kGetCurrentMatchContext, {{"watcher", K::watcher}}, not_wired<kGetCurrentMatchContext>),
      spec("open_product_link", {{"url", K::text}}, open_product_link_body),
      spec(kGetConsoleStatusSnapshot, {{"watcher", K::watcher}},
           not_wired<kGetConsoleStatusSnapshot>),
      spec(kGetConsoleLogConfig, {{"watcher", K::watcher}}, not_wired<kGetConsoleLogConfig>),
      spec(kDeletePlayerNote, {{"app", K::app}, {"state", K::state}, {"dotaId", K::dota_id}},
           not_wired<kDeletePlayerNote>),
      spec(kSavePlayerNote,
           {{"app", K::app}, {"state", K::state}, {"dotaId", K::dota_id}, {"text", K::text}},
           not_wired<kSavePlayerNote>),
      spec(kLoadPlayerNotes,
           {{"app", K::app}, {"state", K::state}, {"legacyNotes", K::optional_text_map}},
           not_wired<kLoadPlayerNotes>),
      spec(kInitializeInstallationId,
           {{"app", K::app}, {"state", K::state}, {"legacyId", K::optional_text}},
           not_wired<kInitializeInstallationId>),
      spec(kGetDeviceFingerprintHash, {}, not_wired<kGetDeviceFingerprintHash>),
  };
  return kCommands;
}

std::optional<Result<json>> dispatch_command(CommandContext& context, std::string_view name,
                                             CommandArguments args) {
  const std::vector<CommandSpec>& table = command_table();
  const CommandSpec* command = nullptr;
  for (const CommandSpec& candidate : table) {
    if (candidate.name == name) {
      command = &candidate;
      break;
    }
  }
  if (command == nullptr) {
    return std::nullopt;
  }
  DecodedArgs decoded;
  for (std::size_t i = 0; i < command->arg_count; ++i) {
    const ArgSpec& arg = command->args.at(i);
    if (is_injected(arg.kind)) {
      if (!is_managed(context, arg.kind)) {
        return Result<json>(error("state not managed for key `" + std::string(arg.key) +
                                  "` of command `" + std::string(command->name) + "`"));
      }
      continue;
    }
    Result<ArgValue> value = read_page_argument(args, command->name, arg);
    if (!value) {
      return Result<json>(error(invalid_args_text(arg.key, command->name, value.error())));
    }
    decoded.add(arg.key, std::move(*value));
  }
  return command->body(context, decoded);
}

}  // namespace orlu::app
