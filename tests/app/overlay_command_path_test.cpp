// The overlay view-model on its way through the program: the page's message read by the
// shell, the command table and the update command, answered as the page receives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../native_overlay/fixture_support.h"
#include "../shell/fake_backend.h"
#include "app/command_dispatcher.h"
#include "app/shell_command_table.h"
#include "native_overlay/state/update_command.h"
#include "shell/bridge_protocol.h"
#include "shell/shell.h"

namespace orlu::app {
namespace {

using nlohmann::json;
using namespace native_overlay::testing;

// The shell and the message readers are given this token, and overlay_call() writes the same one
// into each message.
constexpr const char* kToken = "0123abcd-0000-4000-8000-00000000beef";

// Registering the commands needs a worker queue, but the update command must answer without it. A
// posted task fails the test and is dropped unrun.
class NoTasks final : public TaskQueue {
 public:
  void post(std::function<void()>) override { ADD_FAILURE() << "no file command is called"; }
};

// A store and controller as the program registers them for the overlay command.
struct OverlayWorld {
  // context points at this object's own members, so a copy would still refer to the original's
  // store and controller. Keep the world in place and let it outlive the commands registered with
  // it.
  OverlayWorld() {
    context.store = &store;
    context.controller = &controller;
  }
  native_overlay::NativeOverlayController controller{false};
  native_overlay::NativeOverlayStore store;
  CommandContext context;
  NoTasks file_worker;
};

// The envelopes the page receives for `messages` posted in order through the shell.
std::vector<std::string> through_the_shell(const std::vector<std::string>& messages) {
  OverlayWorld world;
  // The shell takes ownership through the unique_ptr below; the raw pointer is kept for posting
  // and is usable while the shell lives.
  auto* backend = new shell::testing::FakeBackend();
  auto context = shell::build_app_context(shell::EmbeddedPageFiles{});
  EXPECT_TRUE(context.ok());
  shell::Shell shell(std::move(context).value(), std::unique_ptr<shell::UiBackend>(backend),
                     kToken);
  add_dispatcher_commands(shell.commands(), world.context, world.file_worker);
  // The shell must treat this command as one that takes argument texts, or the kept-text route
  // would not be exercised here.
  EXPECT_TRUE(shell.commands().takes_argument_texts("update_native_overlay_state"));
  std::vector<std::string> replies;
  // Messages are posted from inside run, where window 0 exists, and quit(0) supplies the exit code
  // checked below. A message without a reply would show up as a shorter answer list.
  EXPECT_EQ(shell.run([&](shell::Shell& self) {
    for (const std::string& message : messages) {
      backend->windows.at(0)->post(message,
                                   [&replies](std::string text) { replies.push_back(text); });
    }
    self.quit(0);
    return Status();
  }),
            0);
  return replies;
}

// How a call is read outside the shell: into one parsed document, as the program read it
// before; or with its argument texts kept and read from their text again, as a command does
// that runs after another parse on its thread or on another thread.
enum class Reading { parsed_message, kept_texts_read_again };

std::vector<std::string> through_the_command_table(const std::vector<std::string>& messages,
                                                   Reading reading) {
  OverlayWorld world;
  const shell::AccessTable access;
  shell::CommandRegistry registry(access);
  add_dispatcher_commands(registry, world.context, world.file_worker);
  const shell::CallOrigin origin{"main", shell::ExecutionContext::local};
  std::vector<std::string> replies;
  for (const std::string& message : messages) {
    const shell::Responder responder([&replies](shell::CommandAnswer answer) {
      replies.push_back(shell::reply_envelope(answer));
    });
    auto call = reading == Reading::parsed_message
                    ? shell::parse_bridge_message(message, kToken)
                    : shell::read_bridge_message(message, kToken, [](std::string_view name) {
                        return name == native_overlay::kUpdateCommandName;
                      });
    // A message that cannot be read is answered through the same responder, so broken texts keep
    // their place among the replies.
    if (!call) {
      responder.reject(call.error());
    } else if (call->arg_texts) {
      // After another parse on this thread the earlier parsed snapshot is no longer available, as
      // the next check confirms, so the command has to read the argument from its text.
      EXPECT_TRUE(json_reader::parse_with_simdjson("{}").has_value());
      EXPECT_FALSE(call->arg_texts->parsed("snapshot").has_value());
      registry.dispatch(call->command, *call->arg_texts, origin, responder);
    } else {
      registry.dispatch(call->command, call->args, origin, responder);
    }
  }
  return replies;
}

// The argument text is pasted in raw, because a json object could not carry duplicate keys, an
// escaped key name or a truncated text.
std::string overlay_call(const std::string& args_text) {
  return R"({"token":")" + std::string(kToken) +
         R"(","id":3,"cmd":"update_native_overlay_state","args":)" + args_text + "}";
}

std::string snapshot_call(const json& state) {
  return overlay_call(json{{"snapshot", state}}.dump());
}

TEST(OverlayCommandPath, ProgramAnswersAsTheParsedMessageWasAnswered) {
  const json full = full_state();
  const json second = patched(full, {replace("/revision", 43)});
  const std::string full_text = full.dump();
  // One world handles the whole list, so order matters: revision 42 is applied first and repeating
  // it is stale. The raw calls cover a repeated snapshot key in both orders, an escaped key name,
  // numbers out of range (1e400, and 18446744073709551616, which is 2^64 and one too large for 64
  // bits) and a text that is one closing brace short.
  const std::vector<std::string> messages = {
      snapshot_call(full),
      snapshot_call(full),  // the same revision again: stale
      snapshot_call(patched(full, {remove("/lifecycle")})),
      snapshot_call(patched(full, {replace("/revision", "7")})),
      snapshot_call(patched(full, {replace("/revision", -1)})),
      snapshot_call(patched(full, {replace("/schema_version", 17)})),
      snapshot_call(patched(full, {replace("/radiant/0/note", bytes(5000))})),
      snapshot_call(patched(full, {replace("/radiant", json::object())})),
      snapshot_call(json::array({1, 2})),
      snapshot_call("state"),
      snapshot_call(nullptr),
      overlay_call("{}"),
      overlay_call("null"),
      overlay_call(R"({"other":1})"),
      overlay_call("[1]"),
      overlay_call(R"({"snapshot":)" + full_text + R"(,"snapshot":7})"),
      overlay_call(R"({"snapshot":7,"snapshot":)" + second.dump() + "}"),
      overlay_call(R"({"sn\u0061pshot":)" + patched(full, {replace("/revision", 44)}).dump() + "}"),
      overlay_call(R"({"snapshot":)" + patched(full, {replace("/revision", 45)}).dump() +
                   R"(,"spare":[1e400]})"),
      overlay_call(R"({"snapshot":{"revision":18446744073709551616}})"),
      overlay_call(R"({"snapshot":)" + full_text.substr(0, full_text.size() - 1) + "}"),
      snapshot_call(patched(full, {replace("/revision", 46)})),
  };
  const std::vector<std::string> answers = through_the_shell(messages);
  // The three routes must agree on the whole list; the literals further down pin a few answers, so
  // that there the routes cannot all be wrong in the same way.
  EXPECT_EQ(answers, through_the_command_table(messages, Reading::parsed_message));
  EXPECT_EQ(answers, through_the_command_table(messages, Reading::kept_texts_read_again));
  ASSERT_EQ(answers.size(), messages.size());
  EXPECT_EQ(answers[0], R"({"ok":true,"value":{"status":"applied","revision":42}})");
  EXPECT_EQ(answers[1], R"({"ok":true,"value":{"status":"stale","revision":42}})");
  EXPECT_EQ(answers[2], R"({"ok":false,"error":"invalid args `snapshot` for command )"
                        R"(`update_native_overlay_state`: missing field `lifecycle`"})");
  // Index 11 is the call with {}: a missing snapshot key has its own error text, different from a
  // state that lacks a field, as at index 2.
  EXPECT_EQ(answers[11],
            R"({"ok":false,"error":"invalid args `snapshot` for command )"
            R"(`update_native_overlay_state`: command update_native_overlay_state missing )"
            R"(required key snapshot"})");
  // This also shows that the refused and unreadable messages before it left the store able to take
  // a newer revision.
  EXPECT_EQ(answers.back(), R"({"ok":true,"value":{"status":"applied","revision":46}})");
}

}  // namespace
}  // namespace orlu::app
