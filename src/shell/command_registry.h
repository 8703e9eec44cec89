// The command table: the program's own commands and the shell's "plugin:" commands plug in
// here by name; calls from the page are checked against the access table and answered once.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/access_table.h"
#include "shell/bridge_protocol.h"
#include "support/result.h"

namespace orlu::shell {

// A command's answer as it reaches the page. The value is ordered JSON, so a record keeps the
// member order it is written in ({"status":...,"revision":...}) all the way to the page.
using CommandAnswer = Result<nlohmann::ordered_json>;

// The answer of a service that builds plain JSON values (whose keys are then sorted).
CommandAnswer to_command_answer(Result<nlohmann::json> answer);

// The one answer of one call. Copies share the call: the first answer wins and later ones
// are ignored; when the last copy goes away unanswered, the call fails with
// "command ended without an answer". Safe from any thread; the answer itself is carried to
// the page on the UI thread by the delivery function.
class Responder {
 public:
  using Deliver = std::function<void(CommandAnswer)>;
  explicit Responder(Deliver deliver);

  void resolve(nlohmann::ordered_json value) const;
  void reject(std::string text) const;
  void answer(CommandAnswer result) const;
  bool answered() const;

 private:
  struct Call;
  std::shared_ptr<Call> call_;
};

// What a handler knows of its call.
struct CommandContext {
  CallOrigin origin;
  // The URL scope of the grant that let the call through ("plugin:http|fetch"), else null.
  const UrlScope* scope = nullptr;
};

// A command answered by its return value; runs on the UI thread.
using SyncCommand = std::function<CommandAnswer(const nlohmann::json& args, const CommandContext&)>;
// A command that answers later through the responder (from any thread).
using AsyncCommand = std::function<void(const nlohmann::json& args, const CommandContext&,
                                        const Responder& responder)>;

// A command that reads its arguments from their JSON texts (see ArgumentTexts); runs on the UI
// thread and answers through the responder, as an AsyncCommand does.
using TextCommand = std::function<void(const ArgumentTexts& args, const CommandContext&,
                                       const Responder& responder)>;

class CommandRegistry {
 public:
  // `table` must outlive the registry.
  explicit CommandRegistry(const AccessTable& table);

  // Main thread, before the shell runs. Names beginning "plugin:" are checked against the
  // access table on every call; other names are the program's own and are not. A second
  // registration of a name replaces the first.
  void add(std::string name, SyncCommand command);
  void add_async(std::string name, AsyncCommand command);
  bool contains(std::string_view name) const;
  // Main thread, before the shell runs: calls of `name` whose arguments the bridge kept as
  // texts go to `command`; other calls of it go to the command registered by add/add_async.
  void add_text_form(std::string name, TextCommand command);
  bool takes_argument_texts(std::string_view name) const;

  // UI thread. Refuses a "plugin:" command the table does not grant to `origin`
  // ("<name> not allowed"), fails an unknown command ("command <name> not found"), runs the
  // rest; an exception thrown by a handler fails the call with its text. Every path answers.
  void dispatch(const std::string& name, const nlohmann::json& args, const CallOrigin& origin,
                const Responder& responder) const;
  // The same for a call whose arguments were kept as texts; a name without a text form fails
  // as unknown.
  void dispatch(const std::string& name, const ArgumentTexts& args, const CallOrigin& origin,
                const Responder& responder) const;

 private:
  template <class Commands, class Args>
  void run(const Commands& commands, const std::string& name, const Args& args,
           const CallOrigin& origin, const Responder& responder) const;

  const AccessTable& table_;
  std::map<std::string, AsyncCommand, std::less<>> commands_;
  std::map<std::string, TextCommand, std::less<>> text_forms_;
};

}  // namespace orlu::shell
