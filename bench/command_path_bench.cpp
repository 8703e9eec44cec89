// The overlay view-model's whole way through the program on every change the page sends: the
// page's message read, the command table, reading, validating and storing the state, and the
// answer's envelope. The program's path keeps the argument as text; beside it the path that
// parses the whole message into nlohmann's DOM first (the program's path before, and still
// the path of every other command), and a plain simdjson DOM parse of the message.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/command_dispatcher.h"
#include "app/shell_command_table.h"
#include "overlay_state_fixtures.h"
#include "shell/bridge_protocol.h"
#include "shell/command_registry.h"

namespace {

using namespace orlu;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kToken = "0123abcd-0000-4000-8000-00000000beef";

class NoTasks final : public app::TaskQueue {
 public:
  void post(std::function<void()>) override {}
};

// The command table as the program registers it, over a store that is new for every call so
// that each state is applied and replaces the one before.
struct Program {
  Program() {
    context.controller = &controller;
    add_dispatcher_commands(registry, context, file_worker);
  }

  // One message in, its envelope out, as the shell handles a page's call.
  std::string call(const std::string& message, bool keep_texts) {
    context.store = &store.emplace();
    std::string envelope;
    const shell::Responder responder(
        [&envelope](shell::CommandAnswer answer) { envelope = shell::reply_envelope(answer); });
    const shell::CallOrigin origin{"main", shell::ExecutionContext::local};
    if (keep_texts) {
      auto read = shell::read_bridge_message(message, kToken, [this](std::string_view name) {
        return registry.takes_argument_texts(name);
      });
      if (read && read->arg_texts)
        registry.dispatch(read->command, *read->arg_texts, origin, responder);
      else if (read)
        registry.dispatch(read->command, read->args, origin, responder);
      else
        responder.reject(read.error());
    } else {
      auto parsed = shell::parse_bridge_message(message, kToken);
      if (parsed)
        registry.dispatch(parsed->command, parsed->args, origin, responder);
      else
        responder.reject(parsed.error());
    }
    return envelope;
  }

  native_overlay::NativeOverlayController controller{false};
  std::optional<native_overlay::NativeOverlayStore> store;
  app::CommandContext context;
  NoTasks file_worker;
  shell::AccessTable access;
  shell::CommandRegistry registry{access};
};

// The message as the page's bridge writes it: token, id, cmd, args in that order.
std::string message_of(const json& state) {
  nlohmann::ordered_json message;
  message["token"] = kToken;
  message["id"] = 1;
  message["cmd"] = "update_native_overlay_state";
  message["args"]["snapshot"] = state;
  return message.dump();
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both paths and the reference in turns over the same message, so that all three see the same
// machine; figures are the mean time of one call and the paths' ratios to the reference.
void BM_OverlayStateCommand(benchmark::State& bench, const json& state) {
  const std::string message = message_of(state);
  Program program;
  const std::string applied = R"({"ok":true,"value":{"status":"applied","revision":)" +
                              std::to_string(state["revision"].get<std::uint64_t>()) + "}}";
  if (program.call(message, true) != applied || program.call(message, false) != applied) {
    bench.SkipWithError("the state is not applied");
    return;
  }
  simdjson::dom::parser parser;
  double texts_seconds = 0;
  double parsed_seconds = 0;
  double reference_seconds = 0;
  std::int64_t calls = 0;
  for (auto _ : bench) {
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(program.call(message, true));
    texts_seconds += seconds_since(start);
    start = Clock::now();
    benchmark::DoNotOptimize(program.call(message, false));
    parsed_seconds += seconds_since(start);
    start = Clock::now();
    simdjson::dom::element root;
    benchmark::DoNotOptimize(parser.parse(message).get(root));
    reference_seconds += seconds_since(start);
    ++calls;
  }
  const auto count = static_cast<double>(calls);
  bench.counters["message_bytes"] = static_cast<double>(message.size());
  bench.counters["program_us"] = 1e6 * texts_seconds / count;
  bench.counters["parsed_message_us"] = 1e6 * parsed_seconds / count;
  bench.counters["simdjson_us"] = 1e6 * reference_seconds / count;
  bench.counters["program_x_simdjson"] = texts_seconds / reference_seconds;
  bench.counters["parsed_x_simdjson"] = parsed_seconds / reference_seconds;
}

BENCHMARK_CAPTURE(BM_OverlayStateCommand, Full, bench::full_state())->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OverlayStateCommand, Large, bench::large_state())
    ->Unit(benchmark::kMicrosecond);

}  // namespace
