// The dispatcher wired to the real modules as the program wires them: the real receiver on a
// loopback port, the real console system and file system, the stores in a temporary data folder
// and this machine's firmware source.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "../console_status/console_log_fake_system.h"
#include "../native_overlay/fixture_support.h"
#include "app/command_dispatcher.h"
#include "app/shell_command_table.h"
#include "platform/tcp.h"
#include "shell/bridge_protocol.h"
#include "testing/temp_dir.h"

namespace orlu::app {
namespace {

using nlohmann::json;

// Connects the context to real modules, with the environment, the event sink and the overlay state
// kept under the test's control. The context's main_window, shortcuts and open_link are not set
// here, so these tests call no window command, set_opening_hotkey or open_product_link. As the
// context holds pointers to members, a world must not be moved.
struct RealWorld {
  RealWorld() {
    // Both variables lead into the temporary folder, so the stores write below it, in "orlu",
    // rather than in the user's own data folder.
    environment.values["XDG_DATA_HOME"] = dir.path().string();
    environment.values["HOME"] = dir.path().string();
    context.overlay = &overlay;
    context.hotkey_state = &hotkey;
    context.controller = &controller;
    context.store = &store;
    context.receiver = &receiver;
    context.watcher = &watcher;
    context.console_host = &host;
    context.notes = &notes;
    context.installation_id = &installation_id;
    context.store_context = &store_context;
    // Reads the actual machine, so the fingerprint test has to accept different results on
    // different hosts.
    context.firmware = &platform::real_firmware_source();
  }

  // Turns an unknown name into an ordinary error, so callers have a single ok() to check and see
  // "<not handled>" in the failure output.
  CommandReply call(std::string_view name, const json& args = json::object()) {
    auto answer = dispatch_command(context, name, CommandArguments{&args});
    if (!answer) {
      return error("<not handled>");
    }
    return *answer;
  }

  // Posts `body` to the receiver and answers the status line.
  std::string post(const std::string& body) {
    // The receiver must be started first, because its port is chosen by the system and read from
    // bound_port(). Connection and write errors are returned as text in place of the status line,
    // so a failed comparison shows the cause.
    auto connection =
        platform::connect_to_loopback(receiver.bound_port(), std::chrono::seconds(60));
    if (!connection) {
      return connection.error();
    }
    // Content-Length has to equal the body's size in bytes, and the empty line after it ends the
    // headers.
    const std::string request =
        "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    if (Status sent = connection->write_all(request); !sent) {
      return sent.error();
    }
    std::string answer;
    std::array<char, 512> buffer{};
    // Set once before the loop, so the 60 seconds cover the reads together and do not start again
    // with each piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The status line may arrive in pieces. Searching the collected text, not just the latest
    // piece, also finds a line end split between two reads.
    while (answer.find("\r\n") == std::string::npos) {
      auto got = connection->read(buffer, deadline);
      // An error or a closed connection ends the loop; whatever had arrived is then returned, as
      // substr takes the whole text when no line end is found.
      if (!got || *got == 0) {
        break;
      }
      answer.append(buffer.data(), *got);
    }
    return answer.substr(0, answer.find("\r\n"));
  }

  // Declared first and therefore destroyed last, after the members that work with files inside it.
  orlu::testing::TempDir dir;
  console_status::testing::MapEnvironment environment;
  MainWindowOverGameGuard overlay;
  OpeningHotkeyGuard hotkey;
  native_overlay::NativeOverlayController controller{false};
  native_overlay::NativeOverlayStore store;
  local_gsi::LocalGsiReceiver receiver{local_gsi::GsiReceiverOptions{.port = 0}};
  console_status::testing::RecordingEvents events;
  // Built from environment and events, which must be declared before it.
  console_status::ConsoleLogHost host{console_status::real_console_watcher_system(), events,
                                      environment, platform::real_file_system()};
  console_status::ConsoleLogWatcherCell watcher;
  stores::StoreContext store_context{
      platform::real_file_system(),   environment,
      platform::real_random(),        platform::real_clock(),
      platform::current_process_id(), platform::real_process_table()};
  stores::PlayerNotesState notes;
  stores::InstallationIdState installation_id;
  CommandContext context;
};

TEST(CommandWiring, GameStatePostIsAnsweredBySnapshotCommand) {
  RealWorld world;
  // Taken before the receiver starts, to show that the command answers null, not an error, while
  // nothing has been received.
  auto before = world.call("get_local_gsi_snapshot");
  ASSERT_TRUE(before.ok());
  EXPECT_TRUE(before->is_null());

  // Has to come before post(), which connects to the port bound here.
  ASSERT_TRUE(local_gsi::start_gsi_receiver(world.receiver).ok());
  EXPECT_EQ(world.post(R"({"provider":{"name":"Dota 2"},"map":{"matchid":"8123"}})"),
            "HTTP/1.1 204 No Content");
  auto answer = world.call("get_local_gsi_snapshot");
  ASSERT_TRUE(answer.ok()) << answer.error();
  // What the page receives: the receiver's own JSON form, keys in its order.
  const auto after = nlohmann::ordered_json::parse(shell::reply_envelope(*answer))["value"];
  // Sorted keys would put "payload" first, so this shows that the record's own order survives the
  // envelope. Parsing into ordered_json is what keeps that order visible.
  EXPECT_EQ(after.begin().key(), "received_at_ms");
  EXPECT_GT(after.at("received_at_ms").get<std::uint64_t>(), 0U);
  // Inside the payload the keys are sorted: "map" comes first here although the request sent
  // "provider" first.
  EXPECT_EQ(after.at("payload").dump(),
            R"({"map":{"matchid":"8123"},"provider":{"name":"Dota 2"}})");
}

TEST(CommandWiring, ConsoleCommandsWorkOnTheConfiguredLog) {
  RealWorld world;
  const std::filesystem::path log = world.dir.path() / "game" / "console.log";
  std::filesystem::create_directories(log.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the whole log is on disk
  // before the next command reads it.
  std::ofstream(log, std::ios::binary)
      << "Lobby MatchID: 31\nGameMode: ranked\n---------players--------\n"
         "2 00:10 30 0 active 1 'Alpha'\n#end\n";

  // The blanks around the path check that it is trimmed; the answer and the saved configuration
  // must both hold the bare path.
  auto set = world.call("set_console_log_path", {{"path", "  " + log.string() + "  "}});
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_EQ(set->at("path"), log.string());
  EXPECT_TRUE(std::filesystem::exists(world.dir.path() / "orlu" / "console-log.json"));
  auto config = world.call("get_console_log_config");
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->at("path"), log.string());

  auto reread = world.call("reread_last_status");
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(reread->at("state"), "found");
  // Comes from the "Lobby MatchID: 31" line written above.
  EXPECT_EQ(reread->at("match_id"), 31);
  auto snapshot = world.call("get_console_status_snapshot");
  ASSERT_TRUE(snapshot.ok());
  // The re-read must also store its result, so that a later snapshot gives the same record.
  EXPECT_EQ(*snapshot, *reread);
  auto match = world.call("get_current_match_context");
  ASSERT_TRUE(match.ok());
  // Stays null although a status for match 31 was found: reading a status from the log does not by
  // itself give a match context.
  EXPECT_TRUE(match->is_null());
  // "console-status" after the path change and after the re-read.
  ASSERT_EQ(world.events.names(), (std::vector<std::string>{"console-status", "console-status"}));

  // Done last, because get_console_log_config succeeded above and must now fail. The poisoned
  // watcher has to give an error reply, not a crash or an old value.
  world.watcher.poison_for_test();
  auto poisoned = world.call("get_console_log_config");
  ASSERT_FALSE(poisoned.ok());
  EXPECT_EQ(poisoned.error(), "console watcher unavailable");
}

TEST(CommandWiring, StoresKeepTheirFilesInTheDataFolder) {
  RealWorld world;
  auto id = world.call("initialize_installation_id", {{"legacyId", nullptr}});
  ASSERT_TRUE(id.ok()) << id.error();
  const std::string text = id->get<std::string>();
  // The "4" opening the third group is the version and the [89ab] opening the fourth is the
  // variant, the bits that make_uuid_v4 sets. The rest is random, so only the shape can be
  // checked.
  EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                                "[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << text;
  std::ifstream id_file(world.dir.path() / "orlu" / "installation-id");
  std::string stored;
  // Reads the first line without its line end, so the comparison holds whether or not the file
  // ends with one.
  std::getline(id_file, stored);
  EXPECT_EQ(stored, text);

  // Saving comes before loading on purpose: it is the call that first loads the store. The blanks
  // around "calm" are trimmed before it is kept.
  ASSERT_TRUE(world.call("save_player_note", {{"dotaId", 77}, {"text", "  calm  "}}).ok());
  auto notes = world.call("load_player_notes", {{"legacyNotes", {{"78", "old"}}}});
  ASSERT_TRUE(notes.ok()) << notes.error();
  // The store was loaded by the save, so the later legacy notes are ignored.
  EXPECT_EQ(notes->size(), 1U);
  EXPECT_EQ(notes->at("77").at("text"), "calm");
  ASSERT_TRUE(world.call("delete_player_note", {{"dotaId", 77}}).ok());
  std::ifstream notes_file(world.dir.path() / "orlu" / "player-notes.v1.json");
  std::string content((std::istreambuf_iterator<char>(notes_file)), {});
  // Deleting the last note leaves a valid file with an empty map; the file itself is not removed.
  EXPECT_EQ(content, R"({"version":1,"notes":{}})");
}

TEST(CommandWiring, FingerprintIsHexOrNull) {
  RealWorld world;
  auto hash = world.call("get_device_fingerprint_hash");
  ASSERT_TRUE(hash.ok());
  // Null is a valid answer for a machine that yields no fingerprint. Otherwise the hash must be 64
  // lower-case hex digits, which is 32 bytes.
  if (!hash->is_null()) {
    EXPECT_TRUE(std::regex_match(hash->get<std::string>(), std::regex("[0-9a-f]{64}")));
    // Computed afresh, the same every time.
    EXPECT_EQ(*world.call("get_device_fingerprint_hash"), *hash);
  }
}

}  // namespace
}  // namespace orlu::app

namespace orlu::app {
namespace {

// Holds the posted tasks until the test runs them, as the file worker would later.
class HeldTasks final : public TaskQueue {
 public:
  void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
  // Runs the tasks held so far and returns how many there were, which lets a test check both that
  // work was queued and that none was.
  std::size_t run_all() {
    const std::size_t count = tasks_.size();
    // Takes the list out before running it. A task that posts another would otherwise grow the
    // vector during the loop and invalidate its iterators; this way the new task waits for the
    // next run_all.
    for (auto& task : std::exchange(tasks_, {}))
      task();
    return count;
  }

 private:
  std::vector<std::function<void()>> tasks_;
};

TEST(CommandWiring, ShellTableAnswersEveryDispatcherName) {
  RealWorld world;
  const shell::AccessTable access;
  shell::CommandRegistry registry(access);
  HeldTasks file_worker;
  // The registry gets wrappers around the same context, so replies here and through world.call()
  // rest on the same state.
  add_dispatcher_commands(registry, world.context, file_worker);
  // Walks the real table, so a newly added command is checked without changing this test.
  for (const CommandEntry& command : command_table()) {
    EXPECT_TRUE(registry.contains(command.name)) << command.name;
  }
  struct Case {
    std::string name;
    json args;
    std::string answer;
  };
  // Covers a plain success, a name in the wrong case, a decoding error and a null value. Both
  // kinds of error must reach the responder with the dispatcher's or the registry's exact text.
  const std::vector<Case> cases = {
      {"get_opening_hotkey", json::object(), R"(ok "Ctrl+Shift+D")"},
      {"Get_opening_hotkey", json::object(), "error command Get_opening_hotkey not found"},
      {"save_player_note",
       {{"dotaId", "7"}, {"text", "x"}},
       "error invalid args `dotaId` for command `save_player_note`: invalid type: string \"7\", "
       "expected u32"},
      {"get_local_gsi_snapshot", json::object(), "ok null"},
  };
  for (const Case& c : cases) {
    // Stays as it is if the responder is never called, which makes a lost answer visible.
    std::string answer = "<none>";
    registry.dispatch(c.name, c.args, shell::CallOrigin{"main", shell::ExecutionContext::local},
                      shell::Responder([&answer](shell::CommandAnswer result) {
                        answer = result ? "ok " + result->dump() : "error " + result.error();
                      }));
    // Needed for commands that answer from the file worker; for the others the queue is empty and
    // this does nothing.
    file_worker.run_all();
    EXPECT_EQ(answer, c.answer) << c.name;
  }
}

TEST(CommandWiring, CommandsThatTouchFilesAnswerFromTheFileWorkerNotTheMainThread) {
  RealWorld world;
  const platform::Path log = world.dir.path() / "console.log";
  // The log holds no status block, yet reread_last_status must still succeed on it.
  std::ofstream(log, std::ios::binary) << "x\n";
  const shell::AccessTable access;
  shell::CommandRegistry registry(access);
  HeldTasks file_worker;
  add_dispatcher_commands(registry, world.context, file_worker);
  // The order matters because the cases share one world: the log path is set before the re-read,
  // and the note is saved before it is deleted.
  const std::vector<std::pair<std::string, json>> file_commands = {
      {"set_console_log_path", {{"path", log.string()}}},
      {"reread_last_status", json::object()},
      {"load_player_notes", json::object()},
      {"save_player_note", {{"dotaId", 7}, {"text", "x"}}},
      {"delete_player_note", {{"dotaId", 7}}},
      {"initialize_installation_id", json::object()},
      {"get_device_fingerprint_hash", json::object()},
  };
  for (const auto& [name, args] : file_commands) {
    SCOPED_TRACE(name);
    // An optional separates "no answer yet" from an answer, which the checks before and after
    // run_all() depend on.
    std::optional<shell::CommandAnswer> answer;
    registry.dispatch(
        name, args, shell::CallOrigin{"main", shell::ExecutionContext::local},
        shell::Responder([&answer](shell::CommandAnswer result) { answer = result; }));
    EXPECT_FALSE(answer.has_value()) << "answered on the calling thread";
    // Exactly one task means that the work was queued once and that nothing is left over for the
    // next command.
    EXPECT_EQ(file_worker.run_all(), 1u);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok()) << answer->error();
  }
  // Commands that only read memory still answer at once.
  std::optional<shell::CommandAnswer> snapshot;
  registry.dispatch(
      "get_console_status_snapshot", json::object(),
      shell::CallOrigin{"main", shell::ExecutionContext::local},
      shell::Responder([&snapshot](shell::CommandAnswer result) { snapshot = result; }));
  EXPECT_TRUE(snapshot.has_value());
  // Confirms that nothing was queued either, so the answer did not come with extra work for the
  // file worker.
  EXPECT_EQ(file_worker.run_all(), 0u);
}

// What reaches the page: the envelope text the shell sends, records in their member order.
TEST(CommandWiring, PageReceivesRecordsInTheirMemberOrder) {
  RealWorld world;
  const shell::AccessTable access;
  shell::CommandRegistry registry(access);
  HeldTasks file_worker;
  add_dispatcher_commands(registry, world.context, file_worker);
  const auto page_text = [&registry](const std::string& name, const json& args) {
    std::string text = "<none>";
    registry.dispatch(name, args, shell::CallOrigin{"main", shell::ExecutionContext::local},
                      shell::Responder([&text](shell::CommandAnswer answer) {
                        text = shell::reply_envelope(answer);
                      }));
    return text;
  };

  ASSERT_TRUE(local_gsi::start_gsi_receiver(world.receiver).ok());
  ASSERT_EQ(world.post(R"({"provider":{"name":"Dota 2"}})"), "HTTP/1.1 204 No Content");
  const std::string snapshot = page_text("get_local_gsi_snapshot", json::object());
  // The received time changes from run to run, so the text before it and the text after it are
  // checked separately. rfind with position 0 matches only at the start.
  EXPECT_EQ(snapshot.rfind(R"({"ok":true,"value":{"received_at_ms":)", 0), 0u) << snapshot;
  EXPECT_NE(snapshot.find(R"(,"payload":{"provider":{"name":"Dota 2"}}}})"), std::string::npos)
      << snapshot;

  json state = native_overlay::testing::idle_state();
  state["revision"] = 4;
  // "status" before "revision" is the record's member order; sorting the keys would swap them.
  EXPECT_EQ(page_text("update_native_overlay_state", {{"snapshot", state}}),
            R"({"ok":true,"value":{"status":"applied","revision":4}})");
}

}  // namespace
}  // namespace orlu::app
