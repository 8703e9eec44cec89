/*
 * Drives the shell through a fake backend and checks what the page would see: replies to its
 * calls, events, served files and startup failures. A test usually registers commands on a
 * Harness, then posts JSON messages from the setup hook; the main loop carries the answers to a
 * Replies sink, and the test compares them once run() has returned. Order matters throughout,
 * because answers, events, dispatched tasks and the quit share the main loop. The last tests need
 * no shell and check how messages are read and how scripts and replies are written.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_backend.h"
#include "page_packer.h"
#include "shell/bridge_protocol.h"
#include "shell/commands.generated.h"
#include "support/diagnostics.h"

namespace orlu::shell {
namespace {

using nlohmann::json;
using testing::FakeBackend;
using testing::FakeWindow;

// Calls must carry exactly this token; the refused one below differs from it only in the last
// character.
constexpr const char* kToken = "0123abcd-0000-4000-8000-00000000beef";

AppContext test_context() {
  auto context = build_app_context(EmbeddedPageFiles{});
  EXPECT_TRUE(context.ok());
  return std::move(context).value();
}

// The id is 1 in all calls made here, so replies are matched to calls by their order, not by id.
std::string call(const std::string& cmd, const json& args = json::object(),
                 const std::string& token = kToken) {
  return json{{"token", token}, {"id", 1}, {"cmd", cmd}, {"args", args}}.dump();
}

// A shell over the fake backend; `script` runs as the setup hook, then the queue drains.
struct Harness {
  Harness()
      : backend(new FakeBackend()),
        shell(test_context(), std::unique_ptr<UiBackend>(backend), kToken) {}

  // With `quit_after` false the script queues the quit itself.
  int run(const std::function<void(FakeWindow&)>& script, bool quit_after = true) {
    // The quit comes after the script, so the answers and events the script queued are delivered
    // before the loop ends. The main window already exists when the setup hook runs, which is why
    // windows.at(0) works here.
    return shell.run([&](Shell& self) {
      script(*backend->windows.at(0));
      if (quit_after) {
        self.quit(0);
      }
      return Status();
    });
  }

  // Declared before shell, since members are initialised in declaration order and the shell's
  // initialiser wraps this pointer. The shell owns the backend; this is a plain view of it for the
  // tests.
  FakeBackend* backend;
  Shell shell;
};

struct Replies {
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;
  // The sink keeps a pointer to this object, so the object must stay in place until the loop has
  // delivered the last reply.
  std::function<void(std::string)> sink() {
    return [this](std::string text) {
      texts.push_back(std::move(text));
      threads.push_back(std::this_thread::get_id());
    };
  }
};

TEST(ShellBridge, AnswersCallsWithEnvelopesAndBareErrorTexts) {
  Harness h;
  int echo_runs = 0;
  h.shell.commands().add("echo", [&](const json& args, const CommandContext&) -> CommandAnswer {
    ++echo_runs;
    return nlohmann::ordered_json(args);
  });
  h.shell.commands().add(
      "save_player_note",
      [](const json&, const CommandContext&) -> CommandAnswer { return error("invalid Dota ID"); });
  // Parsing a lone brace throws inside the handler. The shell has to turn the exception into an
  // error reply rather than let it leave the main loop.
  h.shell.commands().add("throws", [](const json&, const CommandContext&) -> CommandAnswer {
    return nlohmann::ordered_json(json::parse("{"));
  });
  // Missing args read as an empty object, while args of another type or an empty cmd make the
  // message malformed. A missing or non-text token counts as a wrong one. Refused commands answer
  // "not allowed", unknown names "not found".
  const struct {
    std::string message;
    json reply;
  } cases[] = {
      {call("echo", {{"x", 1}, {"s", "привет"}}),
       {{"ok", true}, {"value", {{"x", 1}, {"s", "привет"}}}}},
      {json{{"token", kToken}, {"id", 2}, {"cmd", "echo"}}.dump(),
       {{"ok", true}, {"value", json::object()}}},
      {call("save_player_note"), {{"ok", false}, {"error", "invalid Dota ID"}}},
      {call("plugin:window|show", {{"label", "main"}}),
       {{"ok", false}, {"error", "plugin:window|show not allowed"}}},
      {call("plugin:process|exit"), {{"ok", false}, {"error", "plugin:process|exit not allowed"}}},
      {call("nope"), {{"ok", false}, {"error", "command nope not found"}}},
      {call("echo", json::object(), "0123abcd-0000-4000-8000-00000000beee"),
       {{"ok", false}, {"error", "call refused: wrong token"}}},
      {json{{"id", 3}, {"cmd", "echo"}}.dump(),
       {{"ok", false}, {"error", "call refused: wrong token"}}},
      {json{{"token", 5}, {"cmd", "echo"}}.dump(),
       {{"ok", false}, {"error", "call refused: wrong token"}}},
      {"not json", {{"ok", false}, {"error", "call refused: malformed message"}}},
      {"[1,2]", {{"ok", false}, {"error", "call refused: malformed message"}}},
      {json{{"token", kToken}, {"cmd", "echo"}, {"args", {1, 2}}}.dump(),
       {{"ok", false}, {"error", "call refused: malformed message"}}},
      {json{{"token", kToken}, {"cmd", ""}}.dump(),
       {{"ok", false}, {"error", "call refused: malformed message"}}},
  };
  Replies replies;
  EXPECT_EQ(h.run([&](FakeWindow& window) {
    for (const auto& c : cases) {
      window.post(c.message, replies.sink());
    }
    window.post(call("throws"), replies.sink());
  }),
            0);
  ASSERT_EQ(replies.texts.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(json::parse(replies.texts[i]), cases[i].reply) << cases[i].message;
  }
  // The text comes from the JSON library's exception, so only its type is checked.
  const json thrown = json::parse(replies.texts.back());
  EXPECT_EQ(thrown["ok"], false);
  EXPECT_TRUE(thrown["error"].is_string());
  // Only the first two cases reach the handler; calls with a bad token or malformed args are
  // turned away before it runs.
  EXPECT_EQ(echo_runs, 2);
}

TEST(ShellBridge, AnswersEveryCallOnceOnTheMainThreadInArrivalOrder) {
  Harness h;
  // Copies of the responder kept here hold the call open after its handler has returned.
  std::vector<Responder> parked;
  h.shell.commands().add_async("later", [&](const json&, const CommandContext&,
                                            const Responder& r) { parked.push_back(r); });
  // The first answer settles the call; the second resolve and the reject have no effect.
  h.shell.commands().add_async("twice", [](const json&, const CommandContext&, const Responder& r) {
    r.resolve("first");
    r.resolve("second");
    r.reject("third");
  });
  // This handler keeps no copy of its responder, so the call would stay open for good unless the
  // shell answered it with an error.
  h.shell.commands().add_async("dropped",
                               [](const json&, const CommandContext&, const Responder&) {});
  h.shell.commands().add("now", [](const json& args, const CommandContext&) -> CommandAnswer {
    return nlohmann::ordered_json(args["n"]);
  });

  Replies replies;
  h.run([&](FakeWindow& window) {
    window.post(call("now", {{"n", 1}}), replies.sink());
    window.post(call("later"), replies.sink());
    window.post(call("twice"), replies.sink());
    window.post(call("dropped"), replies.sink());
    window.post(call("now", {{"n", 2}}), replies.sink());
    // Nothing reaches the page before the main loop carries it.
    EXPECT_TRUE(replies.texts.empty());
    // Joining the worker puts its answer in the queue before the late reject and before the quit,
    // so the outcome does not depend on thread timing.
    std::thread worker([&] { parked.at(0).resolve("from a worker"); });
    worker.join();
    parked.at(0).reject("too late");
  });
  // The order is that of the answers, not of the calls: "later" was posted second but is answered
  // last, after the worker resolves it.
  const std::vector<json> expected{{{"ok", true}, {"value", 1}},
                                   {{"ok", true}, {"value", "first"}},
                                   {{"ok", false}, {"error", "command ended without an answer"}},
                                   {{"ok", true}, {"value", 2}},
                                   {{"ok", true}, {"value", "from a worker"}}};
  std::vector<json> got;
  for (const std::string& text : replies.texts) {
    got.push_back(json::parse(text));
  }
  EXPECT_EQ(got, expected);
  // The answer given on the worker is also delivered on this thread, the one that called run().
  for (const std::thread::id id : replies.threads) {
    EXPECT_EQ(id, std::this_thread::get_id());
  }
}

TEST(ShellEvents, ReachOnlyPagesThatListenAndStopOnUnlistenOrNewPage) {
  Harness h;
  Replies replies;
  std::vector<std::pair<std::string, std::string>> while_listening;
  // Each step runs as one main-loop task, after everything the step before queued.
  std::vector<std::function<void(FakeWindow&)>> steps{
      [&](FakeWindow& window) {
        h.shell.emit("console-status", {{"state", "waiting"}});  // nobody listens yet
        (void)window;
      },
      [&](FakeWindow& window) {
        // Three replies come from this step: two listener ids and a refusal of the name with a
        // space and an exclamation mark.
        window.post(call("plugin:event|listen", {{"event", "console-status"}, {"handler", 7}}),
                    replies.sink());
        window.post(call("plugin:event|listen", {{"event", "match-reset"}, {"handler", 8}}),
                    replies.sink());
        window.post(call("plugin:event|listen", {{"event", "bad name!"}, {"handler", 9}}),
                    replies.sink());
      },
      [&](FakeWindow&) {
        // Emitting is allowed from another thread. The byte \xff is not valid UTF-8, and
        // match-id-detected has no listener, so just one event should arrive, with that byte
        // replaced.
        std::thread worker([&] {
          h.shell.emit("console-status", {{"state", "found"}, {"bytes", "\xff"}});
          h.shell.emit("match-id-detected", {{"match_id", "1"}});
        });
        worker.join();
      },
      [&](FakeWindow& window) {
        // The replies and the event of the earlier steps have been delivered by now. The value of
        // the first reply is the id that unlisten needs.
        while_listening = window.events;
        const json first = json::parse(replies.texts.at(0));
        window.post(call("plugin:event|unlisten",
                         {{"event", "console-status"}, {"eventId", first["value"]}}),
                    replies.sink());
      },
      [&](FakeWindow&) {
        h.shell.emit("console-status", {{"state", "error"}});
      },
      [&](FakeWindow& window) { window.commit_new_page(); },
      [&](FakeWindow&) { h.shell.emit("match-reset", nullptr); },
  };
  std::size_t next = 0;
  // Runs one step, then queues itself behind whatever that step queued. The first step runs inside
  // the setup hook; when none are left it queues the quit, hence the false passed to run below.
  std::function<void(FakeWindow&)> run_steps = [&](FakeWindow& window) {
    if (next == steps.size()) {
      h.shell.quit(0);
      return;
    }
    steps[next++](window);
    h.shell.dispatch([&] { run_steps(window); });
  };
  EXPECT_EQ(h.run(run_steps, false), 0);

  // The invalid byte comes out as U+FFFD, bytes ef bf bd, and the keys are sorted because json
  // orders them by name.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"console-status", "{\"bytes\":\"\xef\xbf\xbd\",\"state\":\"found\"}"}};
  EXPECT_EQ(while_listening, expected);
  // The same single event after the run as while listening: nothing arrived after unlisten or the
  // page change.
  EXPECT_EQ(h.backend->windows.at(0)->events, expected);
  ASSERT_EQ(replies.texts.size(), 4u);
  EXPECT_EQ(json::parse(replies.texts[2]), (json{{"ok", false}, {"error", "invalid event name"}}));
  EXPECT_EQ(json::parse(replies.texts[3]), (json{{"ok", true}, {"value", nullptr}}));
}

TEST(ShellPages, TellsWhichWindowsPageWasReplaced) {
  Harness h;
  std::vector<std::string> replaced;
  // The callback gets the window's label, once for each page committed, even when the same window
  // changes page twice.
  h.shell.on_page_replaced([&replaced](const std::string& label) { replaced.push_back(label); });
  h.run([](FakeWindow& window) {
    window.commit_new_page();
    window.commit_new_page();
  });
  EXPECT_EQ(replaced, (std::vector<std::string>{"main", "main"}));
}

TEST(ShellEvents, SinkOutlivesTheShellSafely) {
  std::shared_ptr<EventSink> sink;
  {
    Harness h;
    sink = h.shell.event_sink();
    // An empty script still takes the shell through a full start and quit before the scope
    // destroys it.
    h.run([](FakeWindow&) {});
  }
  sink->emit("console-status", json::object());  // dropped, no crash
}

TEST(ShellCommands, AnswerAppQueriesAndActOnTheCallingWindow) {
  Harness h;
  // A missing label means the window that made the call; a label of the wrong type and an unknown
  // one give different errors.
  const struct {
    std::string cmd;
    json args;
    json reply;
  } cases[] = {
      {"plugin:app|name", json::object(), {{"ok", true}, {"value", "ORLU"}}},
      {"plugin:app|version", json::object(), {{"ok", true}, {"value", "1.0.6"}}},
      {"plugin:app|identifier",
       json::object(),
       {{"ok", true}, {"value", "app.vozodidi.companion"}}},
      {"plugin:app|shell_version", json::object(), {{"ok", true}, {"value", kShellVersion}}},
      {"plugin:window|minimize", {{"label", "main"}}, {{"ok", true}, {"value", nullptr}}},
      {"plugin:window|hide", json::object(), {{"ok", true}, {"value", nullptr}}},
      {"plugin:window|hide",
       {{"label", "overlay"}},
       {{"ok", false}, {"error", "window not found: overlay"}}},
      {"plugin:window|hide", {{"label", 3}}, {{"ok", false}, {"error", "invalid window label"}}},
      {"plugin:event|unlisten",
       {{"event", "x"}},
       {{"ok", false}, {"error", "invalid arguments: event and eventId are required"}}},
  };
  Replies replies;
  h.run([&](FakeWindow& window) {
    // Shown first, so that finding the window hidden at the end proves that hide acted on it.
    window.show().ok();
    for (const auto& c : cases) {
      window.post(call(c.cmd, c.args), replies.sink());
    }
  });
  ASSERT_EQ(replies.texts.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(json::parse(replies.texts[i]), cases[i].reply) << cases[i].cmd << cases[i].args;
  }
  const FakeWindow& window = *h.backend->windows.at(0);
  // Three hide calls were posted but one is recorded: those with a bad label never reach the
  // window.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"show", "minimize", "hide"}));
  EXPECT_FALSE(window.is_visible());
}

// The page's typed map lists the shell's own commands in config/commands.json: the shell
// registers those of its own modules (the services register the rest) and not the refused ones.
TEST(ShellCommands, RegistersTheConfiguredCommandsOfItsModules) {
  Harness h;
  // Guards against a filter that matches nothing, which would let the test pass without checking a
  // command.
  std::size_t checked = 0;
  // Commands outside these three modules are skipped. The prefixes exclude one another, so a name
  // is counted at most once.
  const auto check = [&](std::string_view name, bool refused) {
    for (const std::string_view module : {"plugin:event|", "plugin:app|", "plugin:window|"}) {
      if (name.starts_with(module)) {
        EXPECT_EQ(h.shell.commands().contains(name), !refused) << name;
        ++checked;
      }
    }
  };
// The generated list applies this macro to its entries, turning them into calls of check.
#define ORLU_CHECK_SHELL_COMMAND(name, refused) check(name, refused);
  ORLU_SHELL_COMMANDS(ORLU_CHECK_SHELL_COMMAND)
#undef ORLU_CHECK_SHELL_COMMAND
  EXPECT_EQ(checked, 9u);
}

TEST(ShellStartup, CreatesTheHiddenMainWindowBeforeSetupAndServesThePage) {
  const std::string home = page_packer::compress("home");
  const PageFile files[] = {{"/index.html", home}};
  AppContext context = test_context();
  context.page_files.files = files;
  // The shell takes ownership two lines below; the raw pointer stays usable while the shell lives.
  auto* backend = new FakeBackend();
  Shell shell(std::move(context), std::unique_ptr<UiBackend>(backend), kToken);
  int setups = 0;
  const int code = shell.run([&](Shell& self) {
    ++setups;
    auto main = self.main_window();
    EXPECT_TRUE(main.ok());
    EXPECT_FALSE((*main)->is_visible());
    // A quit asked for during setup still counts: run() returns its code, 3.
    self.quit(3);
    return Status();
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(setups, 1);
  ASSERT_EQ(backend->windows.size(), 1u);
  const FakeWindow& window = *backend->windows[0];
  EXPECT_EQ(window.config().label, "main");
  EXPECT_EQ(window.config().width, 1180);
  EXPECT_NE(window.hooks().bridge_script.find(kToken), std::string::npos);
  // A path with no file of its own gets /index.html, and the bytes come back decompressed.
  const auto served = window.hooks().serve("/anything");
  ASSERT_TRUE(served.ok()) << served.error();
  EXPECT_EQ(served->bytes, "home");
}

struct RunResult {
  int code;
  int setups;
  bool operator==(const RunResult&) const = default;
};

// run() with a setup that only counts its calls.
RunResult run_counting_setups(Shell& shell) {
  int setups = 0;
  const int code = shell.run([&](Shell&) {
    ++setups;
    return Status();
  });
  return {code, setups};
}

// The program opens the windows before it makes its services, so the page loads meanwhile:
// run() then neither makes them again nor forgets a window that could not be made.
TEST(ShellStartup, OpensTheWindowsOnceAheadOfRunAndReportsAFailureFromRun) {
  std::vector<std::string> lines;
  // The sink is global and refers to the local lines, so it has to be reset before this test
  // returns.
  set_diagnostic_sink([&](std::string_view line) { lines.emplace_back(line); });
  {
    Harness h;
    EXPECT_TRUE(h.shell.open_windows().ok());
    ASSERT_EQ(h.backend->windows.size(), 1u);
    EXPECT_NE(h.shell.window("main"), nullptr);
    // A second call succeeds without making another window, as the count after the run confirms.
    EXPECT_TRUE(h.shell.open_windows().ok());
    int setups = 0;
    EXPECT_EQ(h.shell.run([&](Shell& self) {
      ++setups;
      EXPECT_EQ(self.window("main"), h.backend->windows[0].get());
      self.quit(5);
      return Status();
    }),
              5);
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(h.backend->windows.size(), 1u);
  }
  {
    Harness h;
    h.backend->create_failure = "cannot create web view";
    const Status opened = h.shell.open_windows();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "cannot create web view");
    h.backend->create_failure.clear();  // a second chance would hide the failure
    // Creation would succeed now, yet run() ends with 101 and skips setup, because the earlier
    // failure is remembered.
    EXPECT_EQ(run_counting_setups(h.shell), (RunResult{101, 0}));
    EXPECT_TRUE(h.backend->windows.empty());
  }
  set_diagnostic_sink(nullptr);
  // One line for the failure, although both open_windows() and run() met it.
  EXPECT_EQ(lines, std::vector<std::string>{"SHELL_SETUP_FAILED error=cannot create web view"});
}

TEST(ShellStartup, AbandonsStartupWith101WhenSetupOrTheWindowFails) {
  std::vector<std::string> lines;
  set_diagnostic_sink([&](std::string_view line) { lines.emplace_back(line); });
  {
    Harness h;
    // An error from the setup hook ends the run with the same code as a window that cannot be
    // made.
    EXPECT_EQ(h.shell.run([](Shell&) { return Status(error("hotkey state unavailable")); }), 101);
  }
  {
    Harness h;
    h.backend->create_failure = "cannot create web view";
    EXPECT_EQ(run_counting_setups(h.shell), (RunResult{101, 0}));
  }
  {
    AppContext context = test_context();
    // With no window configured, asking for the main one gives an error at once. run() is not
    // called here, so no diagnostic line is added.
    context.config.windows.clear();
    Shell shell(std::move(context), std::make_unique<FakeBackend>(), kToken);
    const auto main = shell.main_window();
    ASSERT_FALSE(main.ok());
    EXPECT_EQ(main.error(), "main window unavailable");
  }
  set_diagnostic_sink(nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"SHELL_SETUP_FAILED error=hotkey state unavailable",
                                             "SHELL_SETUP_FAILED error=cannot create web view"}));
}

// Flattens a call or its refusal into one text, so two readings can be compared and a mismatch
// shows all parts.
std::string outcome(const Result<BridgeCall>& call) {
  if (!call) {
    return "error " + call.error();
  }
  return call->command + " id=" + call->id.dump() + " args=" + call->args.dump();
}

// A call whose command keeps its arguments as texts reads as parse_bridge_message reads it:
// the same refusals, and the texts of the members it would have parsed.
TEST(BridgeMessage, KeptArgumentTextsReadAsTheParsedCall) {
  const auto keeps = [](std::string_view name) { return name == "big"; };
  const std::string token = kToken;
  const std::vector<std::string> messages = {
      call("big", {{"snapshot", {{"a", {1, "x"}}}}, {"n", 2}}),
      R"({"token":")" + token + R"(","id":7,"cmd":"big","args":{"s":"q\"}","s":[1.50]}})",
      R"({"args":{"x":{}},"cmd":"big","id":null,"token":")" + token + R"("})",
      R"({"token":")" + token + R"(","cmd":"big","args":null})",
      R"({"token":")" + token + R"(","cmd":"big"})",
      R"({"token":")" + token + R"(","cmd":"b\u0069g","args":{"sn\u0061p":1}})",
      R"({"token":")" + token + R"(","cmd":"big","cmd":"other","args":{"x":1}})",
      R"({"token":")" + token + R"(","cmd":"other","cmd":"big","args":{"x":1}})",
      call("other", {{"x", 1}}),
      call("big", json::object(), "0123abcd-0000-4000-8000-00000000beee"),
      R"({"token":")" + token + R"(","cmd":"big","args":[1]})",
      R"({"token":")" + token + R"(","cmd":"big","args":"x"})",
      R"({"token":")" + token + R"(","cmd":"big","args":{"x":1e400}})",
      R"({"token":")" + token + R"(","cmd":"big","args":{"x":18446744073709551616}})",
      "\xef\xbb\xbf" + call("big", {{"x", 1}}),
      R"({"token":")" + token + R"(","cmd":"big","args":{"x":1},})",
      "[1]",
      "",
  };
  for (const std::string& message : messages) {
    const Result<BridgeCall> parsed = parse_bridge_message(message, kToken);
    const Result<BridgeCall> read = read_bridge_message(message, kToken, keeps);
    // The args are left out, because a call with kept texts holds them elsewhere. A refusal has no
    // " args=" mark: find gives npos and the whole text is compared.
    EXPECT_EQ(outcome(read).substr(0, outcome(read).find(" args=")),
              outcome(parsed).substr(0, outcome(parsed).find(" args=")))
        << message;
    // Without kept texts the two readings must agree in full, args included.
    if (!read || !read->arg_texts) {
      EXPECT_EQ(outcome(read), outcome(parsed)) << message;
      continue;
    }
    EXPECT_EQ(read->command, "big") << message;
    for (const auto& [key, value] : parsed->args.items()) {
      const std::optional<std::string_view> text = read->arg_texts->find(key);
      ASSERT_TRUE(text.has_value()) << key << " in " << message;
      EXPECT_EQ(json::parse(*text), value) << key << " in " << message;
    }
  }
  // Kept texts are the member values as the page wrote them, the last of a repeated key.
  const Result<BridgeCall> kept = read_bridge_message(messages[1], kToken, keeps);
  ASSERT_TRUE(kept && kept->arg_texts);
  // Key s appears twice in this message; the later value wins and keeps its trailing zero.
  EXPECT_EQ(kept->arg_texts->find("s"), std::optional<std::string_view>("[1.50]"));
  EXPECT_EQ(kept->arg_texts->find("t"), std::nullopt);
  // The parsed values serve only while the message's parse is the thread's latest.
  ASSERT_TRUE(kept->arg_texts->parsed("s").has_value());
  EXPECT_EQ(kept->arg_texts->parsed("s")->to_json(), json::parse("[1.50]"));
  EXPECT_FALSE(kept->arg_texts->parsed("t").has_value());
  // Starts as true, so the check below passes only if the other thread really found no parse of
  // its own.
  bool parsed_elsewhere = true;
  std::thread([&] { parsed_elsewhere = kept->arg_texts->parsed("s").has_value(); }).join();
  EXPECT_FALSE(parsed_elsewhere);
  // A newer parse on this thread makes the parsed values unavailable, while the texts can still be
  // found.
  ASSERT_TRUE(json_reader::parse_with_simdjson("[2]").has_value());
  EXPECT_FALSE(kept->arg_texts->parsed("s").has_value());
  EXPECT_EQ(kept->arg_texts->find("s"), std::optional<std::string_view>("[1.50]"));
}

TEST(BridgeScript, CarriesTheTokenAndTheHandlerName) {
  const std::string script = bridge_script(kToken);
  // The token stands in single quotes, as a JavaScript string.
  EXPECT_NE(script.find(std::string("'") + kToken + "'"), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.orlu"), std::string::npos);
  EXPECT_NE(script.find("__orluBridge"), std::string::npos);
}

TEST(ReplyEnvelope, CarriesWrittenJsonTextAsItIs) {
  // Written text keeps its own order and spelling; nothing parses it on the way.
  EXPECT_EQ(reply_envelope(written_json(R"({"received_at_ms":1,"payload":{"b":[1.50]}})")),
            R"({"ok":true,"value":{"received_at_ms":1,"payload":{"b":[1.50]}}})");
  // ordered_json keeps insertion order, so b stays ahead of a; plain json would sort them.
  EXPECT_EQ(reply_envelope(nlohmann::ordered_json{{"b", 1}, {"a", nullptr}}),
            R"({"ok":true,"value":{"b":1,"a":null}})");
}

}  // namespace
}  // namespace orlu::shell
