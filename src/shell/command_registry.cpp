/*
 * Maps command names to handlers and runs them for the page, with each call answered through a
 * Responder. Handlers taking parsed arguments and those taking argument texts live in separate
 * maps, but both dispatch overloads go through run, so the access check, scope lookup and
 * exception handling are shared. Copies of a Responder share one Call, whose flag lets only the
 * first answer through.
 */
#include "shell/command_registry.h"

#include <exception>

namespace orlu::shell {

CommandAnswer to_command_answer(Result<nlohmann::json> answer) {
  if (!answer) {
    return Error{answer.error()};
  }
  return nlohmann::ordered_json(std::move(answer).value());
}

struct Responder::Call {
  explicit Call(Deliver deliver_to) : deliver(std::move(deliver_to)) {}
  // Runs when the last Responder copy is gone, so a handler that drops its responder still
  // produces an answer.
  ~Call() {
    if (!done.exchange(true)) {
      deliver(error("command ended without an answer"));
    }
  }
  Deliver deliver;
  std::atomic<bool> done{false};
};

Responder::Responder(Deliver deliver) : call_(std::make_shared<Call>(std::move(deliver))) {}

void Responder::resolve(nlohmann::ordered_json value) const {
  answer(std::move(value));
}

void Responder::reject(std::string text) const {
  answer(Error{std::move(text)});
}

void Responder::answer(CommandAnswer result) const {
  // exchange sets the flag and returns its old value in one atomic step, so of two threads
  // answering together just one sees false and delivers.
  if (!call_->done.exchange(true)) {
    call_->deliver(std::move(result));
  }
}

bool Responder::answered() const {
  return call_->done.load();
}

CommandRegistry::CommandRegistry(const AccessTable& table) : table_(table) {}

void CommandRegistry::add(std::string name, SyncCommand command) {
  add_async(std::move(name),
            [command = std::move(command)](
                const nlohmann::json& args, const CommandContext& context,
                const Responder& responder) { responder.answer(command(args, context)); });
}

// Adding a name again replaces the earlier handler.
void CommandRegistry::add_async(std::string name, AsyncCommand command) {
  commands_.insert_or_assign(std::move(name), std::move(command));
}

bool CommandRegistry::contains(std::string_view name) const {
  return commands_.find(name) != commands_.end();
}

void CommandRegistry::add_text_form(std::string name, TextCommand command) {
  text_forms_.insert_or_assign(std::move(name), std::move(command));
}

// Looks only at the text forms, whereas `contains` looks only at the ordinary commands;
// registering one form does not add the other.
bool CommandRegistry::takes_argument_texts(std::string_view name) const {
  return text_forms_.find(name) != text_forms_.end();
}

template <class Commands, class Args>
void CommandRegistry::run(const Commands& commands, const std::string& name, const Args& args,
                          const CallOrigin& origin, const Responder& responder) const {
  CommandContext context{origin, nullptr};
  // Access is checked before the handler is looked up, so a refused command gets the refusal text
  // even if no handler exists. Names without the prefix, such as "greet", skip the table and run
  // with a null scope.
  if (name.rfind("plugin:", 0) == 0) {
    auto grant = check_access(table_, name, origin);
    if (!grant) {
      responder.reject(grant.error());
      return;
    }
    if ((*grant)->scope_id) {
      const auto scope = table_.scopes.find(*(*grant)->scope_id);
      context.scope = scope == table_.scopes.end() ? nullptr : &scope->second;
    }
  }
  const auto found = commands.find(name);
  if (found == commands.end()) {
    responder.reject("command " + name + " not found");
    return;
  }
  try {
    found->second(args, context, responder);
  } catch (const std::exception& failure) {
    // Has no effect if the handler had already answered before it threw.
    responder.reject(failure.what());
  } catch (...) {
    responder.reject("command " + name + " failed");
  }
}

void CommandRegistry::dispatch(const std::string& name, const nlohmann::json& args,
                               const CallOrigin& origin, const Responder& responder) const {
  run(commands_, name, args, origin, responder);
}

void CommandRegistry::dispatch(const std::string& name, const ArgumentTexts& args,
                               const CallOrigin& origin, const Responder& responder) const {
  run(text_forms_, name, args, origin, responder);
}

}  // namespace orlu::shell
