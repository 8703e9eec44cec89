/*
 * Finds a command by name, decodes its arguments and passes the outcome to a reply sink. A static
 * table pairs each name with its argument kinds, a thread and either an immediate body or a
 * deferred one that receives the sink itself. Arguments are handled in table order: injected kinds
 * are only checked for presence in the context, and page-sent kinds are read and stored under
 * their key. The first failure is answered and the body does not run. Bodies therefore rely on
 * their table entry: it must list the state they dereference and the keys they fetch.
 */
#include "app/command_dispatcher.h"

#include <memory>
#include <mutex>

#include "console_status/console_log_commands.h"
#include "native_overlay/state/reading.h"
#include "native_overlay/state/update_command.h"
#include "orlu/app_config.h"
#include "shell/bridge_protocol.h"
#include "shell/commands.generated.h"
#include "stores/device_fingerprint.h"
#include "support/json_reader.h"

namespace orlu::app {
namespace {

using nlohmann::json;
using Reply = CommandReply;
using ReplyJson = nlohmann::ordered_json;

// A command with nothing to return answers JSON null on success, so the page can tell it from an
// error.
Reply from_status(const Status& status) {
  if (!status) {
    return error(status.error());
  }
  return ReplyJson(nullptr);
}

Reply from_json(const Result<nlohmann::json>& value) {
  if (!value) {
    return error(value.error());
  }
  return ReplyJson(*value);
}

Reply from_text(const Result<std::string>& text) {
  if (!text) {
    return error(text.error());
  }
  return ReplyJson(*text);
}

Reply main_window_unavailable() {
  return error(std::string(kMainWindowUnavailable));
}

// No argument kind stands for the main window, so is_managed cannot vouch for it and each window
// command tests the pointer itself.
Reply hide_window_body(CommandContext& context, DecodedArgs&) {
  if (context.main_window == nullptr) {
    return main_window_unavailable();
  }
  return from_status(hide_window_command(*context.main_window));
}

Reply begin_search_input_body(CommandContext& context, DecodedArgs&) {
  if (context.main_window == nullptr) {
    return main_window_unavailable();
  }
  return from_status(begin_search_input(*context.main_window));
}

Reply finish_search_input_body(CommandContext& context, DecodedArgs&) {
  if (context.main_window == nullptr) {
    return main_window_unavailable();
  }
  return from_status(finish_search_input(*context.main_window));
}

Reply get_opening_hotkey_body(CommandContext& context, DecodedArgs&) {
  return from_text(read_opening_hotkey(*context.hotkey_state));
}

// The shortcut service has no argument kind either and is tested here; the hotkey state is
// dereferenced untested and must be listed in the command's entry.
Reply set_opening_hotkey_body(CommandContext& context, DecodedArgs& args) {
  if (context.shortcuts == nullptr) {
    return error("global shortcut service unavailable");
  }
  return from_text(apply_opening_hotkey(*context.hotkey_state, *context.shortcuts,
                                        args.get<std::string>("hotkey")));
}

Reply diagnose_live_roster_body(CommandContext&, DecodedArgs&) {
  return error(std::string(kDiagnoseOnlyInDevelopment));
}

// Answers once the browser helper has ended, so that its failure reaches the page; the main
// thread does not wait for it.
void open_product_link_body(CommandContext& context, DecodedArgs& args, ReplySink answer) {
  const std::string& url = args.get<std::string>("url");
  // The text must equal the one product link exactly; even an added trailing slash is refused
  // before anything is opened.
  if (url != config::kProductChannelLink) {
    answer(error(std::string(kUnsupportedProductLink)));
    return;
  }
  if (!context.open_link) {
    answer(error(std::string(kFailedToOpenBrowser)));
    return;
  }
  // The callback holds its own copy of the sink and nothing from args, because it may run after
  // the dispatcher's decoded arguments are gone. The page gets a fixed text instead of the
  // status's own error.
  context.open_link(url, [answer](const Status& opened) {
    answer(opened ? Reply(ReplyJson(nullptr)) : Reply(error(std::string(kFailedToOpenBrowser))));
  });
}

Reply update_native_overlay_state_body(CommandContext& context, DecodedArgs& args) {
  Result<native_overlay::OverlayStateReply> reply = native_overlay::update_native_overlay_state(
      *context.store, *context.controller,
      args.take<native_overlay::NativeOverlayState>("snapshot"));
  if (!reply) {
    return error(reply.error());
  }
  return native_overlay::overlay_state_reply_json(*reply);
}

Reply get_local_gsi_snapshot_body(CommandContext& context, DecodedArgs&) {
  // The stored snapshot's text goes to the page as it is: a post of up to 256 KiB is not
  // parsed again on the UI thread.
  const std::optional<std::string> snapshot =
      local_gsi::get_local_gsi_snapshot_text(*context.receiver);
  // Having no stored snapshot is a normal answer of null, not an error.
  if (!snapshot) {
    return ReplyJson(nullptr);
  }
  return ReplyJson(shell::written_json(*snapshot));
}

Reply reread_last_status_body(CommandContext& context, DecodedArgs&) {
  return from_json(console_status::reread_console_status(*context.console_host, *context.watcher));
}

Reply set_console_log_path_body(CommandContext& context, DecodedArgs& args) {
  return from_json(console_status::apply_console_log_path(args.get<std::string>("path"),
                                                          *context.console_host, *context.watcher));
}

Reply get_current_match_context_body(CommandContext& context, DecodedArgs&) {
  return from_json(console_status::current_match_context(*context.watcher));
}

Reply get_console_status_snapshot_body(CommandContext& context, DecodedArgs&) {
  return from_json(console_status::console_status_snapshot(*context.watcher));
}

Reply get_console_log_config_body(CommandContext& context, DecodedArgs&) {
  return from_json(console_status::read_console_log_config(*context.watcher));
}

Reply delete_player_note_body(CommandContext& context, DecodedArgs& args) {
  return from_status(stores::delete_player_note(*context.store_context, *context.notes,
                                                args.get<std::uint32_t>("dotaId")));
}

Reply save_player_note_body(CommandContext& context, DecodedArgs& args) {
  return from_status(stores::save_player_note(*context.store_context, *context.notes,
                                              args.get<std::uint32_t>("dotaId"),
                                              args.get<std::string>("text")));
}

Reply load_player_notes_body(CommandContext& context, DecodedArgs& args) {
  using TextMap = std::map<std::string, std::string>;
  // The type named here must match what read_page_argument stores for the key's kind. An absent or
  // null key leaves legacy empty, while an empty object yields a present map with no notes.
  const auto& sent = args.get<std::optional<TextMap>>("legacyNotes");
  std::optional<stores::LegacyNotes> legacy;
  if (sent) {
    legacy.emplace(sent->begin(), sent->end());
  }
  return from_json(stores::load_player_notes(*context.store_context, *context.notes, legacy));
}

Reply initialize_installation_id_body(CommandContext& context, DecodedArgs& args) {
  return from_text(
      stores::initialize_installation_id(*context.store_context, *context.installation_id,
                                         args.get<std::optional<std::string>>("legacyId")));
}

// Missing firmware access and a hash that could not be had both answer null, so the page sees no
// error in either case.
Reply get_device_fingerprint_hash_body(CommandContext& context, DecodedArgs&) {
  if (context.firmware == nullptr) {
    return ReplyJson(nullptr);
  }
  const std::optional<std::string> hash = stores::get_device_fingerprint_hash(*context.firmware);
  return hash ? ReplyJson(*hash) : ReplyJson(nullptr);
}

using K = ArgKind;

// Copies the arguments into the entry's slots and records how many were given. Loops over an entry
// must stop at arg_count, since the slots after it are not filled.
CommandEntry command_entry(std::string_view name, std::initializer_list<ArgumentEntry> args,
                           CommandThread thread, CommandBody body,
                           DeferredCommandBody deferred_body = nullptr) {
  CommandEntry command{name, {}, args.size(), body, deferred_body, thread};
  std::size_t i = 0;
  for (const ArgumentEntry& arg : args) {
    command.args.at(i++) = arg;
  }
  return command;
}

// The signature of the body picks the overload: a function that takes a ReplySink lands here and
// is stored as the deferred body, with the immediate one left null. The table's macro can thus
// treat both sorts alike.
CommandEntry command_entry(std::string_view name, std::initializer_list<ArgumentEntry> args,
                           CommandThread thread, DeferredCommandBody body) {
  return command_entry(name, args, thread, nullptr, body);
}

// Tells whether the context holds everything that bodies listing this kind dereference. Some kinds
// cover two pointers: watcher also needs the console host, and both store kinds also need the
// store context. A new injected kind needs its own case, or the default makes its commands answer
// "state not managed".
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
    case K::store:
      return context.store != nullptr;
    case K::receiver:
      return context.receiver != nullptr;
    case K::watcher:
      return context.watcher != nullptr && context.console_host != nullptr;
    case K::notes_state:
      return context.notes != nullptr && context.store_context != nullptr;
    case K::installation_state:
      return context.installation_id != nullptr && context.store_context != nullptr;
    default:
      return false;
  }
}

// Depends on the declared order of ArgKind: kinds up to and including installation_state come from
// the context, and later ones are read from the page. Where a new kind is placed in the enum
// decides how it is treated.
bool is_injected(ArgKind kind) {
  return kind <= K::installation_state;
}

// The value is stored as exactly T, which is the type a body must name when it fetches the
// argument; a dota_id, for instance, is stored and fetched as std::uint32_t.
template <class T>
Result<ArgValue> read_as(const json& value) {
  T out{};
  if (Status read = json_reader::read(value, out); !read) {
    return error(read.error());
  }
  return ArgValue(std::move(out));
}

Result<ArgValue> overlay_snapshot_value(Result<native_overlay::NativeOverlayState> state) {
  if (!state) {
    return error(state.error());
  }
  return ArgValue(std::move(*state));
}

// Reads one page-sent key; the error is the reason of the argument error.
Result<ArgValue> read_page_argument(CommandArguments args, std::string_view command,
                                    const ArgumentEntry& arg) {
  // With neither an object nor texts, the call carried raw bytes, so the reason says that instead
  // of reporting a missing key.
  if (args.object == nullptr && args.texts == nullptr) {
    return error(json_reader::bytes_payload_reason(command, arg.key));
  }
  const std::optional<std::string_view> text =
      args.texts != nullptr ? args.texts->find(arg.key) : std::nullopt;
  // The snapshot is read straight from its text without building an nlohmann tree, and a view that
  // is already parsed is used before the text is parsed again.
  if (text && arg.kind == K::overlay_snapshot) {
    if (const std::optional<json_reader::SimdView> parsed = args.texts->parsed(arg.key)) {
      return overlay_snapshot_value(native_overlay::deserialize_native_overlay_state(*parsed));
    }
    return overlay_snapshot_value(native_overlay::deserialize_native_overlay_state_text(*text));
  }
  json parsed;  // a member kept as text, parsed for the readers below
  const json* value = nullptr;
  if (text) {
    // The false argument turns exceptions off, so malformed text gives a discarded value instead
    // of throwing through the dispatcher.
    parsed = json::parse(*text, nullptr, false);
    value = &parsed;
  } else if (args.object != nullptr && args.object->is_object()) {
    if (const auto found = args.object->find(arg.key); found != args.object->end()) {
      value = &*found;
    }
  }
  const bool optional = arg.kind == K::optional_text || arg.kind == K::optional_text_map ||
                        arg.kind == K::optional_any;
  // For optional kinds an absent key is read as JSON null, so both take the same path through the
  // reader. For other kinds an absent key is an error, while an explicit null goes on to the
  // reader.
  if (value == nullptr) {
    if (!optional) {
      return error(json_reader::missing_key_reason(command, arg.key));
    }
    // Static, because value still points to it after this block ends.
    static const json kNull;
    value = &kNull;
  }
  switch (arg.kind) {
    case K::text:
      return read_as<std::string>(*value);
    case K::dota_id:
      return read_as<std::uint32_t>(*value);
    case K::optional_text:
      return read_as<std::optional<std::string>>(*value);
    case K::optional_text_map:
      return read_as<std::optional<std::map<std::string, std::string>>>(*value);
    case K::optional_any:
      return read_as<std::optional<json>>(*value);
    case K::overlay_snapshot:
      // Reached when the snapshot came as a member of the JSON object and not as text.
      return overlay_snapshot_value(native_overlay::deserialize_native_overlay_state(*value));
    default:
      return ArgValue(std::monostate{});
  }
}

}  // namespace

// The table's rows come from config/commands.json; each names its body <name>_body above, so
// a command without a body, or a body without a command, fails the build.
const std::vector<CommandEntry>& command_table() {
// ORLU_COMMANDS applies these two macros to its rows. A row named hide_window becomes an entry
// with the name "hide_window" and the function hide_window_body, and each of its arguments adds
// one ArgumentEntry to the braced list.
#define ORLU_COMMAND_ARG(key, kind) ArgumentEntry{key, K::kind},
#define ORLU_COMMAND_ENTRY(name, thread, args) \
  command_entry(#name, {args}, CommandThread::thread, name##_body),
  // Built once, on the first call, and constant from then on, so pointers to its entries stay
  // valid.
  static const std::vector<CommandEntry> kCommands = {
      ORLU_COMMANDS(ORLU_COMMAND_ENTRY, ORLU_COMMAND_ARG)};
#undef ORLU_COMMAND_ENTRY
#undef ORLU_COMMAND_ARG
  return kCommands;
}

// True when the command takes an overlay snapshot, the one kind that read_page_argument can read
// from text without an nlohmann parse.
bool reads_argument_texts(const CommandEntry& command) {
  for (std::size_t i = 0; i < command.arg_count; ++i) {
    if (command.args.at(i).kind == K::overlay_snapshot) {
      return true;
    }
  }
  return false;
}

// The result says whether the name is known, not whether the command succeeded: a failed argument
// is answered with an error and still returns true. On false the sink has not been called, so the
// caller must reply itself. The body is called on the calling thread; the entry's thread value is
// not consulted here.
bool dispatch_command(CommandContext& context, std::string_view name, CommandArguments args,
                      ReplySink answer) {
  const std::vector<CommandEntry>& table = command_table();
  const CommandEntry* command = nullptr;
  for (const CommandEntry& candidate : table) {
    if (candidate.name == name) {
      command = &candidate;
      break;
    }
  }
  if (command == nullptr) {
    return false;
  }
  DecodedArgs decoded;
  for (std::size_t i = 0; i < command->arg_count; ++i) {
    const ArgumentEntry& arg = command->args.at(i);
    if (is_injected(arg.kind)) {
      // Checked before any body runs, since bodies dereference these pointers without a test of
      // their own.
      if (!is_managed(context, arg.kind)) {
        answer(error("state not managed for key `" + std::string(arg.key) + "` of command `" +
                     std::string(command->name) + "`"));
        return true;
      }
      // Injected state is not added to the decoded arguments; bodies take it from the context.
      continue;
    }
    Result<ArgValue> value = read_page_argument(args, command->name, arg);
    if (!value) {
      answer(error(json_reader::invalid_args(arg.key, command->name, value.error())));
      return true;
    }
    decoded.add(arg.key, std::move(*value));
  }
  if (command->deferred_body != nullptr) {
    // The sink now belongs to the body, which has to answer through it. The decoded arguments are
    // local to this call, so whatever the body needs after returning must be copied.
    command->deferred_body(context, decoded, std::move(answer));
  } else {
    answer(command->body(context, decoded));
  }
  return true;
}

// Gives the reply as a return value: none for an unknown name, the reply if it came before the
// dispatch returned, and otherwise an error saying that the command answers later.
std::optional<Reply> dispatch_command(CommandContext& context, std::string_view name,
                                      CommandArguments args) {
  // A deferred answer may come from another thread after this returns.
  struct Slot {
    std::mutex mutex;
    std::optional<Reply> reply;
  };
  // Shared with the sink, so a late answer still finds a live mutex and slot after this function
  // has returned. That answer is stored but no longer read.
  auto slot = std::make_shared<Slot>();
  if (!dispatch_command(context, name, args, [slot](Reply reply) {
        const std::lock_guard lock(slot->mutex);
        slot->reply = std::move(reply);
      })) {
    return std::nullopt;
  }
  // The lock is needed even after the dispatch has returned, because a deferred body may be
  // writing its reply from another thread at this moment.
  const std::lock_guard lock(slot->mutex);
  if (!slot->reply) {
    return Reply(error("command answers later"));
  }
  return std::move(*slot->reply);
}

}  // namespace orlu::app
