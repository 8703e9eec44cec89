/*
 * Connects the page, the command table and the toolkit backend. A page message is checked against
 * the launch token, dispatched to a command, and its answer is queued through the gate back to the
 * page; events go out to the windows whose page listens for them. The windows must be open before
 * the event loop runs, and run() sees to that when the caller has not. Work from other threads
 * enters through the shared gate, which is closed first on destruction.
 */
#include "shell/shell.h"

#include "platform/random.h"
#include "shell/bridge_protocol.h"
#include "shell/page_origin.h"
#include "support/diagnostics.h"

namespace orlu::shell {

// The order of the members matters. The prepared files and the command table are built from
// `context_`, so it comes first, and the gate takes the raw backend pointer before `backend_`
// takes ownership and leaves the argument null.
Shell::Shell(AppContext context, std::unique_ptr<UiBackend> backend, std::string launch_token)
    : context_(std::move(context)),
      page_files_(std::make_unique<PreparedPageFiles>(context_.page_files)),
      token_(std::move(launch_token)),
      commands_(context_.access),
      gate_(std::make_shared<DispatchGate>(backend.get(), this)),
      backend_(std::move(backend)) {
  add_shell_commands(*this);
}

Result<std::unique_ptr<Shell>> Shell::create(AppContext context,
                                             std::unique_ptr<UiBackend> backend) {
  auto token = platform::random_uuid_v4(platform::real_random());
  if (!token) {
    return Error{token.error()};
  }
  return std::make_unique<Shell>(std::move(context), std::move(backend), format_uuid(*token));
}

Shell::~Shell() {
  // The gate closes first, so that other threads no longer reach the shell or the backend through
  // it. The window pointers are not owned and go before the backend that owns the windows. The
  // backend is reset by hand because `hubs_` and `page_replaced_`, which its hooks use, are
  // declared after it and would otherwise be destroyed earlier.
  gate_->close();
  windows_.clear();
  backend_.reset();
}

Status Shell::open_windows() {
  if (opened_) {
    return *opened_;
  }
  // Success is recorded up front and replaced on failure, so a second call returns the first
  // outcome without creating windows again.
  opened_ = Status();
  for (const WindowConfig& config : context_.config.windows) {
    PageHooks hooks;
    hooks.bridge_script = bridge_script(token_);
    hooks.serve = [this](std::string_view path) { return page_files_->serve(path); };
    const std::string label = config.label;
    // The window is looked up by label for each message, since its pointer does not exist until
    // create_window() returns. A message whose label is not registered is dropped without a reply.
    hooks.on_message = [this, label](std::string message, std::function<void(std::string)> reply) {
      if (Window* target = window(label)) {
        handle_message(*target, std::move(message), std::move(reply));
      }
    };
    hooks.on_page_committed = [this, label] {
      // The old page's subscriptions are cleared before the hooks run, so an event that a hook
      // causes is not sent on their account.
      listeners(label).clear();
      for (const auto& hook : page_replaced_) {
        hook(label);
      }
    };
    auto created = backend_->create_window(config, std::move(hooks));
    if (!created) {
      opened_ = Status(Error{created.error()});
      break;
    }
    windows_.insert_or_assign(label, *created);
  }
  return *opened_;
}

int Shell::run(const SetupHook& setup) {
  if (const Status opened = open_windows(); !opened) {
    write_diagnostic_line("SHELL_SETUP_FAILED error=" + opened.error());
    return kStartupFailureExitCode;
  }
  if (setup) {
    const Status status = setup(*this);
    if (!status) {
      write_diagnostic_line("SHELL_SETUP_FAILED error=" + status.error());
      return kStartupFailureExitCode;
    }
  }
  return backend_->run();
}

void Shell::quit(int exit_code) {
  // Going through the gate moves the call to the main thread, where the backend requires it, and
  // behind the tasks already queued.
  gate_->dispatch([this, exit_code] { backend_->quit(exit_code); });
}

void Shell::dispatch(std::function<void()> task) {
  gate_->dispatch(std::move(task));
}

void Shell::emit(std::string_view event, nlohmann::json payload) {
  gate_->emit(event, std::move(payload));
}

std::shared_ptr<EventSink> Shell::event_sink() {
  return gate_;
}

std::shared_ptr<DispatchGate> Shell::gate() {
  return gate_;
}

Window* Shell::window(std::string_view label) {
  const auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second;
}

Result<Window*> Shell::main_window() {
  Window* main = window("main");
  if (main == nullptr) {
    return error("main window unavailable");
  }
  return main;
}

void Shell::on_page_replaced(std::function<void(const std::string& label)> hook) {
  page_replaced_.push_back(std::move(hook));
}

std::uint64_t Shell::listen(std::string_view label, std::string event) {
  return listeners(label).listen(std::move(event));
}

void Shell::unlisten(std::string_view label, std::string_view event, std::uint64_t id) {
  listeners(label).unlisten(event, id);
}

// A hub is made on first use, so a label without one is not an error. The returned reference stays
// valid when other hubs are added, as std::map does not move its elements.
EventHub& Shell::listeners(std::string_view label) {
  auto found = hubs_.find(label);
  if (found == hubs_.end()) {
    found = hubs_.emplace(std::string(label), EventHub()).first;
  }
  return found->second;
}

void Shell::handle_message(Window& window, std::string message,
                           std::function<void(std::string)> reply) {
  // Every answer, refusals too, travels back through the dispatch queue, so answers keep the
  // order of the calls.
  const std::shared_ptr<DispatchGate> gate = gate_;
  // The responder holds the gate and not the shell, so a command that answers late does not touch
  // a destroyed shell. The envelope is built by the answering thread, and only the finished text
  // is queued.
  Responder responder([gate, reply = std::move(reply)](CommandAnswer answer) {
    gate->dispatch([reply, text = reply_envelope(answer)] { reply(text); });
  });
  // The table is asked by command name whether the arguments should be kept as texts; that choice
  // decides which dispatch() overload is used below.
  auto call = read_bridge_message(std::move(message), token_, [this](std::string_view name) {
    return commands_.takes_argument_texts(name);
  });
  if (!call) {
    responder.reject(call.error());
    return;
  }
  // The label comes from the window that received the message, not from anything the message says.
  const CallOrigin origin{window.label(), ExecutionContext::local};
  if (call->arg_texts) {
    commands_.dispatch(call->command, *call->arg_texts, origin, responder);
  } else {
    commands_.dispatch(call->command, call->args, origin, responder);
  }
}

void Shell::deliver_event(const std::string& event, const std::string& payload_json) {
  for (const auto& [label, target] : windows_) {
    // Each window is judged by its own hub, so a listener in one window does not bring the event
    // to another.
    if (listeners(label).has_listeners(event)) {
      target->send_event(event, payload_json);
    }
  }
}

}  // namespace orlu::shell
