// The command dispatcher: the commands the page calls (named, with their arguments and thread,
// in config/commands.json), matched by exact name, their arguments decoded in table order
// (injected objects and page-sent keys), the body run, and exactly one answer per handled call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/main_window_over_game.h"
#include "app/opening_hotkey.h"
#include "console_status/console_log_watcher.h"
#include "local_gsi/receiver.h"
#include "native_overlay/controller/native_overlay_controller.h"
#include "native_overlay/state/records.h"
#include "native_overlay/state/store.h"
#include "platform/firmware.h"
#include "platform/global_shortcut.h"
#include "shell/bridge_protocol.h"
#include "stores/installation_id.h"
#include "stores/player_notes.h"
#include "stores/store_context.h"
#include "support/result.h"

namespace orlu::app {

// What a command's argument is: an object the shell manages (found by type), or a page-sent key
// read as one JSON type.
enum class ArgKind : std::uint8_t {
  app,
  overlay,
  hotkey_state,
  receiver,
  store,
  controller,
  watcher,
  notes_state,         // key "state" of the three note commands
  installation_state,  // key "state" of initialize_installation_id
  text,                // string
  dota_id,             // integer 0..4294967295
  optional_text,       // string, absent or null
  optional_text_map,   // object of strings, absent or null
  optional_any,        // any value, absent or null
  overlay_snapshot,    // the overlay view-model document
};

// A call's arguments: the JSON object, or the texts of its members as the bridge kept them, or
// neither when the page sent raw bytes.
struct CommandArguments {
  const nlohmann::json* object = nullptr;
  const shell::ArgumentTexts* texts = nullptr;
};

struct ArgumentEntry {
  std::string_view key;
  ArgKind kind;
};

using ArgValue =
    std::variant<std::monostate, std::string, std::uint32_t, std::optional<std::string>,
                 std::optional<std::map<std::string, std::string>>, std::optional<nlohmann::json>,
                 native_overlay::NativeOverlayState>;

class DecodedArgs {
 public:
  void add(std::string_view key, ArgValue value) { values_.emplace_back(key, std::move(value)); }
  template <class T>
  const T& get(std::string_view key) const {
    for (const auto& [name, value] : values_) {
      if (name == key) {
        return std::get<T>(value);
      }
    }
    static const T kNone{};
    return kNone;
  }
  // Moves the value of `key` out, for a body that keeps it; a default value when it is absent.
  template <class T>
  T take(std::string_view key) {
    for (auto& [name, value] : values_) {
      if (name == key) {
        return std::move(std::get<T>(value));
      }
    }
    return T{};
  }

 private:
  std::vector<std::pair<std::string_view, ArgValue>> values_;
};

// The shell's application handle and managed objects, as the command bodies reach them.
struct CommandContext {
  MainWindowOverGameGuard* overlay = nullptr;
  OpeningHotkeyGuard* hotkey_state = nullptr;
  native_overlay::NativeOverlayController* controller = nullptr;
  native_overlay::NativeOverlayStore* store = nullptr;
  MainWindowDeps* main_window = nullptr;
  platform::GlobalShortcutService* shortcuts = nullptr;
  local_gsi::LocalGsiReceiver* receiver = nullptr;
  // The watcher counts as managed only together with the host its commands work through.
  console_status::ConsoleLogWatcherCell* watcher = nullptr;
  const console_status::ConsoleLogHost* console_host = nullptr;
  // The two stores count as managed only together with the file context they work through.
  stores::PlayerNotesState* notes = nullptr;
  stores::InstallationIdState* installation_id = nullptr;
  const stores::StoreContext* store_context = nullptr;
  platform::FirmwareSource* firmware = nullptr;
  // Opens a link in the user's default browser without waiting; `done` hears the outcome
  // once, possibly from another thread.
  std::function<void(std::string_view url, std::function<void(Status)> done)> open_link;
};

// Replies keep their keys in the order their records declare them.
using CommandReply = Result<nlohmann::ordered_json>;
using CommandBody = CommandReply (*)(CommandContext& context, DecodedArgs& args);
// Takes a call's one answer; a body that answers later calls it once, from any thread.
using ReplySink = std::function<void(CommandReply)>;
// A body that starts its work on the main thread and answers through the sink when it ends.
using DeferredCommandBody = void (*)(CommandContext& context, DecodedArgs& args, ReplySink answer);

// Where a command's body runs: on the main thread, or, for the bodies that read or write files,
// on the file worker, so that no file (a slow disk, a 16 MiB console log) stalls the window.
enum class CommandThread : std::uint8_t { main, file_worker };

struct CommandEntry {
  std::string_view name;
  std::array<ArgumentEntry, 4> args;
  std::size_t arg_count;
  CommandBody body;                             // answers at once, or
  DeferredCommandBody deferred_body = nullptr;  // answers through the sink
  CommandThread thread = CommandThread::main;
};

// The commands in the order the dispatcher knows them.
const std::vector<CommandEntry>& command_table();

// Whether the command's arguments are best kept as texts: it reads the overlay view-model,
// which its own reader reads from text faster than from a parsed copy.
bool reads_argument_texts(const CommandEntry& command);

inline constexpr std::string_view kUnsupportedProductLink = "unsupported product link";
inline constexpr std::string_view kFailedToOpenBrowser = "failed to open default browser";
inline constexpr std::string_view kDiagnoseOnlyInDevelopment =
    "diagnose_live_roster is available only in development builds";

// False when no command has this exact name; otherwise the call gets its one answer through
// `answer` (a JSON value or an error text), at once or, for a deferred body, later. Runs on the
// thread the command's entry names (the main thread or the file worker), one call at a time on
// each; a body locks every shared state it touches.
bool dispatch_command(CommandContext& context, std::string_view name, CommandArguments args,
                      ReplySink answer);

// As above for answers given at once. None when no command has this exact name; a deferred
// body that has not answered by the time it returns gives the error "command answers later".
std::optional<CommandReply> dispatch_command(CommandContext& context, std::string_view name,
                                             CommandArguments args);

}  // namespace orlu::app
