/*
 * Tests dispatch_command against a context built mostly from fakes and in-memory state. Each test
 * makes a DispatchWorld, sends a command name with JSON arguments, and checks the reply, the exact
 * error text or the state left behind. Two tests compare the command table itself with a written
 * list and with the JSON configuration. Most checks go through call() for a reply or failure() for
 * a single string; the browser test also passes a callback to see when the answer arrives.
 */
#include "app/command_dispatcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../console_status/console_log_fake_system.h"
#include "../native_overlay/fixture_support.h"
#include "../stores/store_fixture.h"
#include "fakes.h"
#include "native_overlay/state/store.h"
#include "orlu/app_config.h"

namespace orlu::app {
namespace {

using nlohmann::json;
using testing::DesktopRecorder;
using testing::FakeShortcutService;

// The context points at this object's own members and open_link captures this, so a world must
// stay where it was built. Tests change the context or the flags after construction to reach the
// failing paths.
struct DispatchWorld {
  DispatchWorld() {
    context.overlay = &overlay;
    context.hotkey_state = &hotkey;
    context.controller = &controller;
    context.store = &store;
    context.main_window = &main;
    context.shortcuts = &shortcuts;
    context.receiver = &receiver;
    context.watcher = &watcher;
    context.console_host = &console.host;
    context.notes = &notes;
    context.installation_id = &installation_id;
    context.store_context = &store_context;
    // Stands in for starting a browser. It records the link before anything else, so tests can
    // tell a refused link (nothing recorded) from one whose opening failed.
    context.open_link = [this](std::string_view url, std::function<void(Status)> done) {
      opened.emplace_back(url);
      // This flag is looked at first: when it is set the callback is kept and browser_fails is not
      // consulted, leaving the test to choose the outcome.
      if (browser_answers_later) {
        pending_open = std::move(done);
        return;
      }
      done(browser_fails ? Status(error("xdg-open exited with status 4")) : Status());
    };
  }
  // An empty optional means that the name matched no command, which differs from a command that
  // ran and failed.
  std::optional<CommandReply> call(std::string_view name, const json& args) {
    return dispatch_command(context, name, CommandArguments{&args});
  }
  // The error text of a handled call that failed.
  std::string failure(std::string_view name, const json& args) {
    // Folds the three outcomes into one string so that a table of cases can expect success or
    // failure alike. A success with a null value reads "<ok null>", an unknown name "<not
    // handled>", and an error appears as its bare text.
    auto answer = call(name, args);
    if (!answer) {
      return "<not handled>";
    }
    return answer->ok() ? "<ok " + answer->value().dump() + ">" : answer->error();
  }

  // Members are initialized in declaration order, so desktop and overlay come before main, which
  // is built from them, and stores comes before store_context, which calls it.
  DesktopRecorder desktop;
  MainWindowOverGameGuard overlay;
  OpeningHotkeyGuard hotkey;
  native_overlay::NativeOverlayController controller{true};
  native_overlay::NativeOverlayStore store;
  MainWindowDeps main{overlay, desktop, desktop};
  FakeShortcutService shortcuts;
  // Port 0 lets the system choose a free port; the tests in this file do not start the receiver.
  local_gsi::LocalGsiReceiver receiver{local_gsi::GsiReceiverOptions{.port = 0}};
  console_status::testing::WatcherFixture console;
  console_status::ConsoleLogWatcherCell watcher;
  stores::testing::StoreFixture stores;
  stores::StoreContext store_context = stores.context();
  stores::PlayerNotesState notes;
  stores::InstallationIdState installation_id;
  CommandContext context;
  std::vector<std::string> opened;
  bool browser_fails = false;
  bool browser_answers_later = false;
  // Holds the callback of an unfinished open until the test calls it.
  std::function<void(Status)> pending_open;
};

TEST(CommandDispatcher, KnowsTheNineteenNamesInOrder) {
  std::vector<std::string_view> names;
  for (const CommandEntry& command : command_table()) {
    names.push_back(command.name);
  }
  // Comparing whole vectors checks the count and the order too, so adding, removing or moving a
  // command needs a matching change here.
  EXPECT_EQ(names,
            (std::vector<std::string_view>{
                "hide_window", "begin_search_input", "finish_search_input", "get_opening_hotkey",
                "set_opening_hotkey", "get_local_gsi_snapshot", "update_native_overlay_state",
                "diagnose_live_roster", "reread_last_status", "set_console_log_path",
                "get_current_match_context", "open_product_link", "get_console_status_snapshot",
                "get_console_log_config", "delete_player_note", "save_player_note",
                "load_player_notes", "initialize_installation_id", "get_device_fingerprint_hash"}));
}

// The table as config/commands.json names it: each command's name, its arguments' keys and kinds
// in decoding order, and its thread.
TEST(CommandDispatcher, TableIsTheConfiguredOne) {
  std::ifstream file(std::string(ORLU_CONFIG_DIR) + "/commands.json");
  std::stringstream text;
  text << file.rdbuf();
  // If the file cannot be read the text is empty and parse throws, so the test fails rather than
  // comparing with nothing.
  const json config = json::parse(text.str());
  // Translates the configuration's words into ArgKind. A word not listed here makes kinds.at()
  // throw below, so a new kind must be added to this map as well.
  const std::map<std::string, ArgKind> kinds = {
      {"app", ArgKind::app},
      {"overlay", ArgKind::overlay},
      {"hotkey_state", ArgKind::hotkey_state},
      {"receiver", ArgKind::receiver},
      {"store", ArgKind::store},
      {"controller", ArgKind::controller},
      {"watcher", ArgKind::watcher},
      {"notes_state", ArgKind::notes_state},
      {"installation_state", ArgKind::installation_state},
      {"text", ArgKind::text},
      {"dota_id", ArgKind::dota_id},
      {"optional_text", ArgKind::optional_text},
      {"optional_text_map", ArgKind::optional_text_map},
      {"optional_any", ArgKind::optional_any},
      {"overlay_snapshot", ArgKind::overlay_snapshot},
  };
  const std::vector<CommandEntry>& table = command_table();
  // Asserts rather than expects, because the loop uses the table's index on the configuration's
  // array.
  ASSERT_EQ(table.size(), config.at("commands").size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const json& expected = config.at("commands").at(i);
    const CommandEntry& command = table.at(i);
    EXPECT_EQ(command.name, expected.at("name").get<std::string>());
    // An entry without "thread" counts as a main-thread command.
    const CommandThread thread = expected.value("thread", "main") == "file_worker"
                                     ? CommandThread::file_worker
                                     : CommandThread::main;
    EXPECT_EQ(command.thread, thread) << command.name;
    // Stops here on a mismatch, since the inner loop reads as many configured arguments as the
    // table declares.
    ASSERT_EQ(command.arg_count, expected.at("args").size()) << command.name;
    for (std::size_t a = 0; a < command.arg_count; ++a) {
      // Each argument is a pair: the key at 0 and the kind's word at 1.
      const json& arg = expected.at("args").at(a);
      EXPECT_EQ(command.args.at(a).key, arg.at(0).get<std::string>()) << command.name;
      EXPECT_EQ(command.args.at(a).kind, kinds.at(arg.at(1).get<std::string>())) << command.name;
    }
    // Comparing the two null checks for inequality demands that exactly one of the bodies is set:
    // both set or both null would make the sides equal.
    EXPECT_NE(command.body == nullptr, command.deferred_body == nullptr) << command.name;
  }
}

TEST(CommandDispatcher, NamesMatchByExactBytes) {
  DispatchWorld world;
  // These near misses would match if names were trimmed, case-folded or had their hyphens and
  // underscores treated alike.
  for (const std::string_view name : {"Hide_window", "HIDE_WINDOW", "hide_window ", " hide_window",
                                      "hide-window", "", "plugin:window|hide"}) {
    EXPECT_FALSE(world.call(name, json::object()).has_value()) << name;
  }
  // "hide_window" has 11 characters, so length 12 takes in the zero byte after it. The length must
  // be given, as a view made from the plain literal would stop before that byte.
  EXPECT_FALSE(world.call(std::string_view("hide_window\0", 12), json::object()).has_value());
  // Shows that the exact name is found in the same world, so the refusals above come from the
  // spelling.
  EXPECT_TRUE(world.call("hide_window", json::object()).has_value());
}

// Fixes the full wording of decoding errors: the key as the page spells it, the command, then what
// was wrong.
TEST(CommandDispatcher, ArgumentErrorTexts) {
  struct Case {
    std::string command;
    json args;
    std::string expected;
  };
  // The dotaId cases sit around the u32 range: -1 is below it and 4294967296 is one past the
  // largest value. 5.0 is refused although it is whole, because its JSON type is floating point.
  // For a map, the error about a value, here the 5 under "13", still names the outer argument
  // legacyNotes.
  const std::vector<Case> cases = {
      {"save_player_note",
       {{"text", "x"}},
       "invalid args `dotaId` for command `save_player_note`: command save_player_note missing "
       "required key dotaId"},
      {"save_player_note",
       {{"dotaId", -1}, {"text", "x"}},
       "invalid args `dotaId` for command `save_player_note`: invalid value: integer `-1`, "
       "expected u32"},
      {"save_player_note",
       {{"dotaId", 4294967296}, {"text", "x"}},
       "invalid args `dotaId` for command `save_player_note`: invalid value: integer "
       "`4294967296`, expected u32"},
      {"save_player_note",
       {{"dotaId", 1.5}, {"text", "x"}},
       "invalid args `dotaId` for command `save_player_note`: invalid type: floating point "
       "`1.5`, expected u32"},
      {"save_player_note",
       {{"dotaId", "7"}, {"text", "x"}},
       "invalid args `dotaId` for command `save_player_note`: invalid type: string \"7\", "
       "expected u32"},
      {"save_player_note",
       {{"dotaId", 5.0}, {"text", "x"}},
       "invalid args `dotaId` for command `save_player_note`: invalid type: floating point "
       "`5.0`, expected u32"},
      {"save_player_note",
       {{"dotaId", 7}},
       "invalid args `text` for command `save_player_note`: command save_player_note missing "
       "required key text"},
      {"save_player_note",
       {{"dotaId", 7}, {"text", nullptr}},
       "invalid args `text` for command `save_player_note`: invalid type: null, expected a "
       "string"},
      {"delete_player_note",
       {{"dotaId", true}},
       "invalid args `dotaId` for command `delete_player_note`: invalid type: boolean `true`, "
       "expected u32"},
      {"open_product_link", json::object(),
       "invalid args `url` for command `open_product_link`: command open_product_link missing "
       "required key url"},
      {"open_product_link",
       {{"url", 5}},
       "invalid args `url` for command `open_product_link`: invalid type: integer `5`, "
       "expected a string"},
      {"set_opening_hotkey",
       {{"hotkey", json::array()}},
       "invalid args `hotkey` for command `set_opening_hotkey`: invalid type: sequence, "
       "expected a string"},
      {"set_console_log_path",
       {{"path", json::object()}},
       "invalid args `path` for command `set_console_log_path`: invalid type: map, expected a "
       "string"},
      {"load_player_notes",
       {{"legacyNotes", {{"12", "a"}, {"13", 5}}}},
       "invalid args `legacyNotes` for command `load_player_notes`: invalid type: integer `5`, "
       "expected a string"},
      {"load_player_notes",
       {{"legacyNotes", json::array()}},
       "invalid args `legacyNotes` for command `load_player_notes`: invalid type: sequence, "
       "expected a map"},
      {"initialize_installation_id",
       {{"legacyId", 3}},
       "invalid args `legacyId` for command `initialize_installation_id`: invalid type: "
       "integer `3`, expected a string"},
      {"update_native_overlay_state", json::object(),
       "invalid args `snapshot` for command `update_native_overlay_state`: command "
       "update_native_overlay_state missing required key snapshot"},
      {"update_native_overlay_state",
       {{"snapshot", "x"}},
       "invalid args `snapshot` for command `update_native_overlay_state`: invalid type: "
       "string \"x\", expected struct NativeOverlayState"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // A new world for each case keeps state left by one command from changing the next result.
    DispatchWorld world;
    EXPECT_EQ(world.failure(c.command, c.args), c.expected);
  }
}

TEST(CommandDispatcher, BytesPayloadFailsAtTheFirstPageKey) {
  DispatchWorld world;
  // A null pointer stands for a call whose payload was bytes instead of JSON, so there is no
  // object to look keys up in. The error names dotaId because it is the first argument that the
  // page has to send.
  auto answer = dispatch_command(world.context, "save_player_note", CommandArguments{nullptr});
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error(),
            "invalid args `dotaId` for command `save_player_note`: command save_player_note "
            "expected a value for key dotaId but the IPC call used a bytes payload");
  // A command without page-sent keys does not care.
  auto hotkey = dispatch_command(world.context, "get_opening_hotkey", CommandArguments{nullptr});
  // This command takes only managed state, so the missing object is never needed; the value is the
  // one a new guard starts with.
  ASSERT_TRUE(hotkey && hotkey->ok());
  EXPECT_EQ(hotkey->value(), "Ctrl+Shift+D");
}

TEST(CommandDispatcher, ValidArgumentsReachTheBody) {
  struct Case {
    std::string command;
    json args;
    std::string expected;
  };
  // Each answer shows that decoding passed and the body ran.
  const std::vector<Case> cases = {
      {"save_player_note", {{"dotaId", 0}, {"text", ""}, {"extra", 1}}, "invalid Dota ID"},
      {"save_player_note", {{"dotaId", 4294967295u}, {"text", "x"}}, "<ok null>"},
      {"load_player_notes", json::object(), "<ok {}>"},
      {"load_player_notes", {{"legacyNotes", nullptr}}, "<ok {}>"},
      {"initialize_installation_id",
       {{"legacyId", nullptr}},
       "<ok \"01020304-0506-4708-890a-0b0c0d0e0f10\">"},
      {"initialize_installation_id",
       {{"legacyId", "A1B2C3D4-0000-4000-8000-00000000000F"}},
       "<ok \"a1b2c3d4-0000-4000-8000-00000000000f\">"},
      {"diagnose_live_roster", json::object(),
       "diagnose_live_roster is available only in development builds"},
      {"diagnose_live_roster",
       {{"gsiPayload", {{"map", {{"matchid", "1"}}}}}},
       "diagnose_live_roster is available only in development builds"},
      {"get_local_gsi_snapshot", json::object(), "<ok null>"},
      {"get_current_match_context", json::object(), "<ok null>"},
      {"delete_player_note", {{"dotaId", 0}}, "invalid Dota ID"},
      {"delete_player_note", {{"dotaId", 5}}, "<ok null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    // Rebuilt for each case, so the note saved in the second one does not show up in the "{}"
    // expected from load_player_notes.
    DispatchWorld world;
    EXPECT_EQ(world.failure(c.command, c.args), c.expected);
  }
}

TEST(CommandDispatcher, StateNotManagedNamesKeyAndCommand) {
  DispatchWorld world;
  // Clearing a context pointer imitates state that was never registered. The error then gives the
  // argument's key and the command, not a type name.
  world.context.hotkey_state = nullptr;
  EXPECT_EQ(world.failure("get_opening_hotkey", json::object()),
            "state not managed for key `hotkeyState` of command `get_opening_hotkey`");
  // Both pointers are cleared to show the decoding order from two sides: set_console_log_path
  // still complains about its path, so path comes before the watcher, while save_player_note
  // complains about its state although dotaId is missing too.
  world.context.watcher = nullptr;
  world.context.notes = nullptr;
  // Decoding stops at the first failing argument, in table order.
  EXPECT_EQ(world.failure("set_console_log_path", json::object()),
            "invalid args `path` for command `set_console_log_path`: command "
            "set_console_log_path missing required key path");
  EXPECT_EQ(world.failure("save_player_note", json::object()),
            "state not managed for key `state` of command `save_player_note`");
}

TEST(CommandDispatcher, OpeningHotkeyCommands) {
  DispatchWorld world;
  auto set = world.call("set_opening_hotkey", {{"hotkey", "Alt+F5"}});
  ASSERT_TRUE(set && set->ok());
  EXPECT_EQ(set->value(), "Alt+F5");
  // Reads back through a second command, proving that the first one stored the new value in the
  // shared guard and did not merely echo it.
  auto get = world.call("get_opening_hotkey", json::object());
  ASSERT_TRUE(get && get->ok());
  EXPECT_EQ(get->value(), "Alt+F5");
  // The same keys as the initial "Ctrl+Shift+D" but in another order: the modifiers must come in
  // the expected sequence.
  EXPECT_EQ(world.failure("set_opening_hotkey", {{"hotkey", "Shift+Ctrl+D"}}),
            "invalid opening hotkey");
}

TEST(CommandDispatcher, OpenProductLinkOpensOnlyTheChannelLink) {
  const std::string link(config::kProductChannelLink);
  std::string changed_case = link;
  changed_case[8] = static_cast<char>(std::toupper(static_cast<unsigned char>(changed_case[8])));
  // A trailing slash, a changed letter, an empty string and a trailing blank: the link is compared
  // exactly, without normalizing.
  for (const std::string& url : {link + "/", changed_case, std::string(), link + " "}) {
    DispatchWorld world;
    EXPECT_EQ(world.failure("open_product_link", {{"url", url}}), "unsupported product link");
    // The refusal must come before the browser is asked, not after.
    EXPECT_TRUE(world.opened.empty());
  }
  DispatchWorld world;
  auto opened = world.call("open_product_link", {{"url", link}});
  ASSERT_TRUE(opened && opened->ok());
  EXPECT_TRUE(opened->value().is_null());
  EXPECT_EQ(world.opened, std::vector<std::string>{link});

  // The helper's own message, with its exit status, is replaced by a general one in the reply.
  DispatchWorld failing;
  failing.browser_fails = true;
  EXPECT_EQ(failing.failure("open_product_link", {{"url", link}}),
            "failed to open default browser");
}

// The browser helper's exit decides the answer, and the main thread does not wait for it.
TEST(CommandDispatcher, OpenProductLinkAnswersWhenTheHelperHasEnded) {
  const std::string link(config::kProductChannelLink);
  // Runs once for each way the helper can end.
  for (const bool helper_fails : {false, true}) {
    DispatchWorld world;
    world.browser_answers_later = true;
    const json args = {{"url", link}};
    std::vector<CommandReply> answers;
    // This form takes a callback for the reply; its return value says only that the name was
    // handled, not that the command has finished.
    ASSERT_TRUE(dispatch_command(world.context, "open_product_link", CommandArguments{&args},
                                 [&answers](CommandReply reply) { answers.push_back(reply); }));
    // No answer may exist yet, because the helper has not reported its end.
    EXPECT_TRUE(answers.empty());
    // Calling an empty std::function would throw, so the test stops here if no callback was kept.
    ASSERT_TRUE(world.pending_open);
    world.pending_open(helper_fails ? Status(error("xdg-open exited with status 3")) : Status());
    // Exactly one reply is expected: none would leave the page waiting, and a second would answer
    // the same call twice.
    ASSERT_EQ(answers.size(), 1u);
    if (helper_fails) {
      ASSERT_FALSE(answers[0].ok());
      EXPECT_EQ(answers[0].error(), "failed to open default browser");
    } else {
      ASSERT_TRUE(answers[0].ok());
      EXPECT_TRUE(answers[0]->is_null());
    }
  }
}

TEST(CommandDispatcher, OverlayStateUpdateReachesTheStoreAndTheController) {
  DispatchWorld world;
  json snapshot = native_overlay::testing::idle_state();
  // Starts above zero so that a lower revision can be sent afterwards.
  snapshot["revision"] = 7;
  auto applied = world.call("update_native_overlay_state", {{"snapshot", snapshot}});
  ASSERT_TRUE(applied && applied->ok()) << (applied ? applied->error() : "");
  // Comparing the text also fixes the key order: a sorted JSON object would put "revision" before
  // "status".
  EXPECT_EQ(applied->value().dump(), R"({"status":"applied","revision":7})");
  EXPECT_EQ(world.controller.last_applied_revision(), 7u);
  EXPECT_EQ(world.controller.state_changes(), 1u);
  ASSERT_NE(world.store.snapshot(), nullptr);

  // An older revision is not an error: the call succeeds, reports "stale" with the revision in
  // force (7, not the 6 that was sent) and leaves the controller's change count at 1.
  snapshot["revision"] = 6;
  auto stale = world.call("update_native_overlay_state", {{"snapshot", snapshot}});
  ASSERT_TRUE(stale && stale->ok());
  EXPECT_EQ(stale->value().dump(), R"({"status":"stale","revision":7})");
  EXPECT_EQ(world.controller.state_changes(), 1u);
}

TEST(CommandDispatcher, WindowCommandsReplyNull) {
  DispatchWorld world;
  for (const char* name : {"hide_window", "begin_search_input", "finish_search_input"}) {
    auto answer = world.call(name, json::object());
    ASSERT_TRUE(answer && answer->ok()) << name;
    EXPECT_TRUE(answer->value().is_null());
  }
  // Removes the window only after the successful calls, so the same world shows both outcomes.
  world.desktop.window_exists = false;
  EXPECT_EQ(world.failure("hide_window", json::object()), "main window unavailable");
}

}  // namespace
}  // namespace orlu::app
