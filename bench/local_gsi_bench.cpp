// The game-state receiver over loopback, each figure beside a reference measured in the same
// run: a minimal C accept/read/204 loop served to the same client. Sequential posts of
// 8/64/256 KB (rate and its share of the reference), the same beside the minimal loop that also
// checks each body (the work any receiver does, as one piece), the game's 10 posts a second while
// 200 idle and 3 slow reconnecting clients hold connections (latency percentiles), the same posts
// while 200 clients replace each connection the receiver drops (posts lost), the same posts
// beside 300 and 900 clients each sending a header byte every 200 ms against the posts alone
// (latency percentiles), and the wake-ups of the idle receiver thread.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "local_gsi/receiver.h"
#include "platform/tcp.h"

namespace {

using namespace orlu;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A body shaped like the game's state (nested objects of names, numbers and flags), cut to
// exactly `size` bytes by the length of its last text.
std::string game_state_body(std::size_t size) {
  std::string body =
      R"({"provider":{"name":"Dota 2","appid":570,"version":47,"timestamp":1700000000},)"
      R"("map":{"name":"start","matchid":"7412345678","game_time":1234,"clock_time":1150,)"
      R"("daytime":true,"game_state":"DOTA_GAMERULES_STATE_GAME_IN_PROGRESS","radiant_score":17},)"
      R"("players":[)";
  for (int i = 0; body.size() + 400 < size; ++i) {
    body += (i == 0 ? "" : ",");
    body +=
        R"({"steamid":"7656119800000)" + std::to_string(1000 + i % 9000) + R"(","name":"Игрок )" +
        std::to_string(i) + R"(","kills":)" + std::to_string(i % 30) + R"(,"deaths":)" +
        std::to_string(i % 11) + R"(,"gpm":)" + std::to_string(400 + i) +
        R"(,"xpm":512.5,"hero":{"id":)" + std::to_string(i % 130) +
        R"(,"name":"npc_dota_hero_axe","alive":true,"health_percent":87,"pos":[-1234.5,678.25]},)"
        R"("items":{"slot0":{"name":"item_blink","can_cast":true,"cooldown":0},)"
        R"("slot1":{"name":"item_black_king_bar","charges":2}}})";
  }
  body += R"(],"pad":")";
  body += std::string(size - body.size() - 2, 'p');
  body += "\"}";
  return body;
}

// The earlier benchmark's body: one long text, {"k":"xxx..."}, of exactly `size` bytes.
std::string one_text_body(std::size_t size) {
  return "{\"k\":\"" + std::string(size - 8, 'x') + "\"}";
}

// Bodies by the benchmarks' second argument.
std::string body_of(std::size_t size, std::int64_t shape) {
  return shape == 0 ? one_text_body(size) : game_state_body(size);
}

std::string post_of(const std::string& body) {
  return "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One post and its whole answer; false when anything failed or the answer was not 204.
bool post_once(std::uint16_t port, const std::string& request,
               std::chrono::milliseconds patience = 5s) {
  auto connection = platform::connect_to_loopback(port, patience);
  if (!connection || !connection->write_all(request)) {
    return false;
  }
  char buffer[256];
  std::string answer;
  const auto deadline = Clock::now() + patience;
  for (;;) {
    const auto n = connection->read(buffer, deadline);
    if (!n) {
      return false;
    }
    if (*n == 0) {
      return answer.starts_with("HTTP/1.1 204");
    }
    answer.append(buffer, *n);
  }
}

// The /proc folder of this process's thread with the given name, if there is one.
std::optional<std::string> task_folder(const std::string& thread_name) {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) {
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(tasks)) {
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    std::string name;
    std::getline(std::ifstream(task + "/comm"), name);
    if (name == thread_name) {
      found = task;
    }
  }
  ::closedir(tasks);
  return found;
}

// Voluntary context switches of the named thread, if there is one.
std::optional<long> context_switches_of(const std::string& thread_name) {
  const std::optional<std::string> task = task_folder(thread_name);
  if (!task) {
    return std::nullopt;
  }
  std::ifstream status(*task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) {
      return std::stol(line.substr(line.find(':') + 1));
    }
  }
  return std::nullopt;
}

// Keeps thread `tid`, or with 0 the calling one, on one CPU; false when it could not
// (a machine with one CPU, or a CPU outside this process's set).
bool pin_to_cpu(pid_t tid, std::size_t cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return ::sched_setaffinity(tid, sizeof set, &set) == 0;
}

bool pin_thread_to_cpu(const std::string& thread_name, std::size_t cpu) {
  const std::optional<std::string> task = task_folder(thread_name);
  if (!task) {
    return false;
  }
  const std::string_view tid = std::string_view(*task).substr(task->rfind('/') + 1);
  return pin_to_cpu(static_cast<pid_t>(std::stol(std::string(tid))), cpu);
}

// Keeps the calling thread on one CPU while it lives, and gives it its own set back at the end.
class CallerPinned {
 public:
  explicit CallerPinned(std::size_t cpu) : known_(::sched_getaffinity(0, sizeof own_, &own_) == 0) {
    (void)pin_to_cpu(0, cpu);
  }
  CallerPinned(const CallerPinned&) = delete;
  CallerPinned& operator=(const CallerPinned&) = delete;
  ~CallerPinned() {
    if (known_) {
      (void)::sched_setaffinity(0, sizeof own_, &own_);
    }
  }

 private:
  cpu_set_t own_{};
  bool known_;
};

constexpr const char* kReceiverThread = "orlu-local-gsi";
constexpr const char* kFloorThread = "orlu-c-floor";
constexpr const char* kCheckingFloorThread = "orlu-c-checking";

// The reference: blocking accept, read the known number of bytes into a buffer that holds them
// all (so each read takes whatever has arrived), write 204, close: the floor of CPU time and
// system calls for a post. With `Body::checked` it also checks the body with the receiver's
// JSON check before it answers. Its thread is named, so its CPU time can be read.
class MinimalLoop {
 public:
  enum class Body { ignored, checked };
  MinimalLoop(std::size_t request_size, Body body) : request_size_(request_size), body_(body) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 128) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~MinimalLoop() {
    stop_ = true;
    (void)platform::connect_to_loopback(port_, 1s);
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void serve() {
    static const char kAnswer[] =
        "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    const bool checked = body_ == Body::checked;
    pthread_setname_np(pthread_self(), checked ? kCheckingFloorThread : kFloorThread);
    // Room for the check's padding after the request.
    std::vector<char> buffer(request_size_ + local_gsi::kJsonCheckPadding);
    std::optional<local_gsi::JsonObjectCheck> check;
    if (checked) {
      check.emplace(local_gsi::kGsiBodyLimit, local_gsi::kGsiMaxJsonDepth);
    }
    while (!stop_) {
      const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        continue;
      }
      std::size_t got = 0;
      while (got < request_size_) {
        const ssize_t n = ::read(client, buffer.data() + got, request_size_ - got);
        if (n <= 0) {
          break;
        }
        got += static_cast<std::size_t>(n);
      }
      // The stop sequence's empty connection has no request to check.
      if (checked && got == request_size_) {
        const std::string_view request(buffer.data(), got);
        const std::size_t header_end = request.find("\r\n\r\n");
        if (header_end == std::string_view::npos ||
            !check->accepts_padded(request.substr(header_end + 4))) {
          std::abort();
        }
      }
      (void)!::write(client, kAnswer, sizeof kAnswer - 1);
      ::close(client);
    }
  }

  std::size_t request_size_;
  Body body_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

local_gsi::GsiReceiverOptions free_port() {
  local_gsi::GsiReceiverOptions options;
  options.port = 0;
  return options;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Microseconds one check of `body` takes with a warm parser: the validation any receiver of
// the same posts must do, the best of a few rounds.
double validation_us(const std::string& body) {
  local_gsi::JsonObjectCheck check(local_gsi::kGsiBodyLimit, local_gsi::kGsiMaxJsonDepth);
  const std::string padded = body + std::string(local_gsi::kJsonCheckPadding, ' ');
  const std::string_view text(padded.data(), body.size());
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    constexpr int kChecks = 20;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kChecks; ++i) {
      if (!check.accepts_padded(text)) {
        std::abort();
      }
    }
    const double each = 1e6 * seconds_since(start) / kChecks;
    best = round == 0 ? each : std::min(best, each);
  }
  return best;
}

// Starts `receiver`; when it does not start, the benchmark is skipped with the reason.
bool started(local_gsi::LocalGsiReceiver& receiver, benchmark::State& state) {
  if (!start_gsi_receiver(receiver)) {
    state.SkipWithError("receiver did not start");
    return false;
  }
  return true;
}

// The median of `values` (not empty).
double median_of(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// What sequential posts alternating between the receiver and one reference measured: the
// wall time each took, and each serving thread's CPU time per post, the median over the rounds
// (a round is one batch to each), with the median of the rounds' ratios of the two. On a shared
// machine a round that lost its caches or shared a core is an outlier the medians leave out,
// and a ratio within a round sets the two against the same moment's machine.
struct AlternatingRun {
  double receiver_seconds = 0;
  double reference_seconds = 0;
  std::int64_t posts = 0;
  std::optional<double> receiver_cpu_us;
  std::optional<double> reference_cpu_us;
  std::optional<double> cpu_ratio;  // the receiver's over the reference's
};

// Nanoseconds one named thread has run on a CPU (the scheduler's own account), its /proc entry
// found once.
class ThreadCpu {
 public:
  explicit ThreadCpu(const std::string& thread_name) : task_(task_folder(thread_name)) {}
  std::optional<double> ns() const {
    double run_ns = 0;
    if (!task_ || !(std::ifstream(*task_ + "/schedstat") >> run_ns)) {
      return std::nullopt;
    }
    return run_ns;
  }

 private:
  std::optional<std::string> task_;
};

// Posts `request` in batches to the receiver and then to the reference (served by the
// thread named `reference_thread`) for as long as the benchmark runs, so that both see the same
// machine. A thread's CPU time of a round is read from the start of its batch to the start of
// its next one, so what it does after its last answer is counted too. Empty, with the benchmark
// skipped, when a post failed.
std::optional<AlternatingRun> alternate_posts(benchmark::State& state, const std::string& request,
                                              std::uint16_t receiver_port,
                                              std::uint16_t reference_port,
                                              const char* reference_thread) {
  // Both threads serve nothing but these posts; one post first makes sure both are there.
  if (!post_once(receiver_port, request) || !post_once(reference_port, request)) {
    state.SkipWithError("first post failed");
    return std::nullopt;
  }
  // The client on one CPU and both serving threads on another, so that each side's posts meet
  // the same conditions (where the scheduler put them moved the ratio by a fifth between runs);
  // a machine without two CPUs runs unpinned. The calling thread's own set comes back at the
  // end, as later benchmarks start their client threads from it.
  const CallerPinned client_pinned(0);
  (void)pin_thread_to_cpu(kReceiverThread, 1);
  (void)pin_thread_to_cpu(reference_thread, 1);
  const ThreadCpu receiver_cpu(kReceiverThread);
  const ThreadCpu reference_cpu(reference_thread);
  std::vector<std::optional<double>> receiver_starts;
  std::vector<std::optional<double>> reference_starts;
  AlternatingRun run;
  constexpr int kBatch = 20;
  const auto batch = [&](std::uint16_t port, double& seconds) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      if (!post_once(port, request)) {
        return false;
      }
    }
    seconds += seconds_since(start);
    return true;
  };
  for (auto _ : state) {
    receiver_starts.push_back(receiver_cpu.ns());
    if (!batch(receiver_port, run.receiver_seconds)) {
      state.SkipWithError("post to the receiver failed");
      return std::nullopt;
    }
    reference_starts.push_back(reference_cpu.ns());
    if (!batch(reference_port, run.reference_seconds)) {
      state.SkipWithError("post to the reference failed");
      return std::nullopt;
    }
    run.posts += kBatch;
  }
  receiver_starts.push_back(receiver_cpu.ns());
  reference_starts.push_back(reference_cpu.ns());
  std::vector<double> receiver_us;
  std::vector<double> reference_us;
  std::vector<double> ratios;
  for (std::size_t round = 0; round + 1 < receiver_starts.size(); ++round) {
    const auto& r0 = receiver_starts[round];
    const auto& r1 = receiver_starts[round + 1];
    const auto& f0 = reference_starts[round];
    const auto& f1 = reference_starts[round + 1];
    if (!r0 || !r1 || !f0 || !f1) {
      return run;  // a thread's time could not be read: no CPU figures
    }
    receiver_us.push_back((*r1 - *r0) / 1e3 / kBatch);
    reference_us.push_back((*f1 - *f0) / 1e3 / kBatch);
    ratios.push_back(receiver_us.back() / reference_us.back());
  }
  if (!ratios.empty()) {
    run.receiver_cpu_us = median_of(receiver_us);
    run.reference_cpu_us = median_of(reference_us);
    run.cpu_ratio = median_of(ratios);
  }
  return run;
}

// Sequential posts of one size and shape (0: one long text, 1: shaped like the game's state),
// alternating between the receiver and the reference; the share is the receiver's rate over the
// reference's. The CPU figures are each serving thread's own time per post, and the receiver's
// beside the reference's plus the body's validation measured apart.
void BM_SequentialPosts(benchmark::State& state) {
  const std::string body = body_of(static_cast<std::size_t>(state.range(0)), state.range(1));
  const std::string request = post_of(body);
  local_gsi::LocalGsiReceiver receiver(free_port());
  if (!started(receiver, state)) {
    return;
  }
  MinimalLoop reference(request.size(), MinimalLoop::Body::ignored);
  const std::optional<AlternatingRun> run =
      alternate_posts(state, request, receiver.bound_port(), reference.port(), kFloorThread);
  if (!run) {
    return;
  }
  const auto count = static_cast<double>(run->posts);
  state.counters["orlu_per_s"] = count / run->receiver_seconds;
  state.counters["c_loop_per_s"] = count / run->reference_seconds;
  state.counters["share_of_c_loop_pct"] = 100.0 * run->reference_seconds / run->receiver_seconds;
  if (run->receiver_cpu_us && run->reference_cpu_us) {
    const double check_us = validation_us(body);
    state.counters["orlu_cpu_us"] = *run->receiver_cpu_us;
    state.counters["c_loop_cpu_us"] = *run->reference_cpu_us;
    state.counters["validation_us"] = check_us;
    state.counters["cpu_over_floor_and_validation"] =
        *run->receiver_cpu_us / (*run->reference_cpu_us + check_us);
  }
}

BENCHMARK(BM_SequentialPosts)
    ->ArgsProduct({{8 * 1024, 64 * 1024, 256 * 1024}, {0, 1}})
    ->ArgNames({"bytes", "game_shaped"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same posts, shaped like the game's state, beside the reference loop that also checks each
// body with the receiver's check in its own thread: the floor of the work every receiver of
// these posts does, measured as one piece (the validation measured apart runs on warm caches).
void BM_PostsBesideCheckingLoop(benchmark::State& state) {
  const std::string request = post_of(body_of(static_cast<std::size_t>(state.range(0)), 1));
  local_gsi::LocalGsiReceiver receiver(free_port());
  if (!started(receiver, state)) {
    return;
  }
  MinimalLoop reference(request.size(), MinimalLoop::Body::checked);
  const std::optional<AlternatingRun> run = alternate_posts(state, request, receiver.bound_port(),
                                                            reference.port(), kCheckingFloorThread);
  if (!run) {
    return;
  }
  const auto count = static_cast<double>(run->posts);
  state.counters["orlu_per_s"] = count / run->receiver_seconds;
  state.counters["checking_loop_per_s"] = count / run->reference_seconds;
  state.counters["share_of_checking_loop_pct"] =
      100.0 * run->reference_seconds / run->receiver_seconds;
  if (run->receiver_cpu_us && run->reference_cpu_us) {
    state.counters["orlu_cpu_us"] = *run->receiver_cpu_us;
    state.counters["checking_loop_cpu_us"] = *run->reference_cpu_us;
    state.counters["cpu_over_checking_loop"] = *run->cpu_ratio;
  }
}

BENCHMARK(BM_PostsBesideCheckingLoop)
    ->Arg(8 * 1024)
    ->Arg(64 * 1024)
    ->Arg(256 * 1024)
    ->ArgName("bytes")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// A client that sends a header one byte every 100 ms and connects again whenever the
// receiver hangs up on it.
void trickle(std::uint16_t port, const std::atomic<bool>& stop) {
  const std::string header = "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
  while (!stop) {
    auto connection = platform::connect_to_loopback(port, 1s);
    if (!connection) {
      std::this_thread::sleep_for(100ms);
      continue;
    }
    for (std::size_t sent = 0; !stop; ++sent) {
      if (!connection->write_all(std::string(1, header[sent % header.size()]))) {
        break;
      }
      char answer[256];
      const auto got = connection->read(answer, Clock::now() + 100ms);
      if (got) {
        break;  // answered (or closed): start over
      }
    }
  }
}

// The game's posts, 10 a second, while 200 idle clients and 3 slow ones hold connections
// (argument 1), or alone as the reference (argument 0).
void BM_GamePostsBesideIdleAndSlowClients(benchmark::State& state) {
  const bool crowded = state.range(0) == 1;
  const std::string request = post_of(game_state_body(8 * 1024));
  local_gsi::LocalGsiReceiver receiver(free_port());
  if (!started(receiver, state)) {
    return;
  }
  const std::uint16_t port = receiver.bound_port();
  std::vector<platform::TcpConnection> idle;
  for (int i = 0; crowded && i < 200; ++i) {
    if (auto connection = platform::connect_to_loopback(port, 1s)) {
      idle.push_back(std::move(*connection));
    }
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> slow;
  for (int i = 0; crowded && i < 3; ++i) {
    slow.emplace_back([&] { trickle(port, stop); });
  }
  std::vector<double> micros;
  std::int64_t failed = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (post_once(port, request, 2s)) {
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    } else {
      ++failed;
    }
    std::this_thread::sleep_until(start + 100ms);
  }
  stop = true;
  for (std::thread& thread : slow) {
    thread.join();
  }
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double share) {
    return micros.empty()
               ? 0.0
               : micros[std::min(
                     micros.size() - 1,
                     static_cast<std::size_t>(share * static_cast<double>(micros.size())))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.empty() ? 0.0 : micros.back();
  state.counters["failed_posts"] = static_cast<double>(failed);
  state.counters["idle_connected"] = static_cast<double>(idle.size());
}

BENCHMARK(BM_GamePostsBesideIdleAndSlowClients)
    ->ArgName("crowded")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A client that holds a connection open and, whenever the receiver hangs up on it, connects
// again at once.
void churn(std::uint16_t port, const std::atomic<bool>& stop) {
  while (!stop) {
    auto connection = platform::connect_to_loopback(port, 1s);
    if (!connection) {
      continue;
    }
    char answer[256];
    while (!stop) {
      const auto got = connection->read(answer, Clock::now() + 50ms);
      if (got) {
        break;  // answered (or closed): replace it
      }
    }
  }
}

// The game's posts, 10 a second, while 200 clients hold connections open and replace each one
// the receiver drops at once, beside 3 slow ones: no post may be lost to them.
void BM_GamePostsBesideChurningClients(benchmark::State& state) {
  const std::string request = post_of(game_state_body(8 * 1024));
  local_gsi::LocalGsiReceiver receiver(free_port());
  if (!started(receiver, state)) {
    return;
  }
  const std::uint16_t port = receiver.bound_port();
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < 200; ++i) {
    clients.emplace_back([&] { churn(port, stop); });
  }
  for (int i = 0; i < 3; ++i) {
    clients.emplace_back([&] { trickle(port, stop); });
  }
  std::this_thread::sleep_for(500ms);  // let the churn set in
  std::int64_t failed = 0;
  std::int64_t posts = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!post_once(port, request, 2s)) {
      ++failed;
    }
    ++posts;
    std::this_thread::sleep_until(start + 100ms);
  }
  stop = true;
  for (std::thread& thread : clients) {
    thread.join();
  }
  state.counters["failed_posts"] = static_cast<double>(failed);
  state.counters["posts"] = static_cast<double>(posts);
}

BENCHMARK(BM_GamePostsBesideChurningClients)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Clients that each hold a connection to the receiver and send it one header byte every 200 ms
// (under the receiver's drop grace), their turns spread evenly over the period; a connection the
// receiver closes is opened again at its next turn. Each thread serves its share of the
// connections with one wait until the clients are destroyed.
class TricklingClients {
 public:
  static constexpr auto kPeriod = 200ms;
  static constexpr int kPerThread = 150;

  TricklingClients(std::uint16_t port, int count) : port_(port) {
    const Clock::time_point start = Clock::now();
    for (int first = 0; first < count; first += kPerThread) {
      const int mine = std::min(kPerThread, count - first);
      threads_.emplace_back([this, start, first, mine, count] { run(start, first, mine, count); });
    }
  }
  TricklingClients(const TricklingClients&) = delete;
  TricklingClients& operator=(const TricklingClients&) = delete;
  ~TricklingClients() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }
  // Connections the receiver has closed so far.
  long closed_by_receiver() const { return closed_.load(); }

 private:
  struct Slot {
    int fd = -1;
    std::size_t sent = 0;
    Clock::time_point turn;
  };

  void run(Clock::time_point start, int first, int mine, int count) {
    std::vector<Slot> slots(static_cast<std::size_t>(mine));
    for (int i = 0; i < mine; ++i) {
      slots[static_cast<std::size_t>(i)].turn = start + kPeriod * (first + i) / count;
    }
    std::vector<pollfd> waits;
    std::vector<std::size_t> waited;
    while (!stop_) {
      const Clock::time_point now = Clock::now();
      Clock::time_point next = now + 50ms;  // the stop flag is looked at this often
      for (Slot& slot : slots) {
        if (slot.turn <= now) {
          take_turn(slot);
          slot.turn = std::max(slot.turn + kPeriod, now);
        }
        next = std::min(next, slot.turn);
      }
      waits.clear();
      waited.clear();
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].fd >= 0) {
          waits.push_back({slots[i].fd, POLLIN, 0});
          waited.push_back(i);
        }
      }
      const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
      if (::poll(waits.data(), waits.size(),
                 static_cast<int>(std::max<long>(timeout.count(), 0))) <= 0) {
        continue;
      }
      for (std::size_t w = 0; w < waits.size(); ++w) {
        if (waits[w].revents != 0) {
          close_slot(slots[waited[w]]);  // answered or closed: opened again at its next turn
          ++closed_;
        }
      }
    }
    for (Slot& slot : slots) {
      close_slot(slot);
    }
  }

  // Opens the slot's connection without waiting for it, or sends its next byte.
  void take_turn(Slot& slot) const {
    static const std::string_view kHeader = "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    if (slot.fd < 0) {
      slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(port_);
      if (slot.fd >= 0 &&
          ::connect(slot.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
          errno != EINPROGRESS) {
        close_slot(slot);
        return;
      }
      slot.sent = 0;
    }
    const char byte = slot.sent < kHeader.size() ? kHeader[slot.sent] : 'a';
    if (::send(slot.fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
      ++slot.sent;
    } else if (errno != EAGAIN && errno != ENOTCONN) {
      close_slot(slot);
    }
  }

  static void close_slot(Slot& slot) {
    if (slot.fd >= 0) {
      ::close(slot.fd);
      slot.fd = -1;
    }
  }

  std::uint16_t port_;
  std::atomic<bool> stop_{false};
  std::atomic<long> closed_{0};
  std::vector<std::thread> threads_;
};

// Raises this process's limit of open files to at least `needed`, within its hard limit.
bool allow_open_files(rlim_t needed) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return false;
  }
  if (limit.rlim_cur >= needed) {
    return true;
  }
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
    return false;
  }
  limit.rlim_cur = needed;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Latencies in microseconds of posts, and the number that failed or were not answered within
// the game's 5 seconds.
struct PostLatencies {
  std::vector<double> micros;
  std::int64_t failed = 0;

  void post(std::uint16_t port, const std::string& request) {
    const auto start = Clock::now();
    if (post_once(port, request, 5s)) {
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    } else {
      ++failed;
    }
  }
  double at(double share) const {
    if (micros.empty()) {
      return 0.0;
    }
    std::vector<double> sorted = micros;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1,
                           static_cast<std::size_t>(share * static_cast<double>(sorted.size())))];
  }
};

// The game's posts (8 KB, shaped like its state) to a receiver beside as many trickling clients
// as the argument says, against the same posts to a second receiver alone: the two take turns
// post by post, 20 of each a second, so both meet the same machine.
void BM_GamePostsBesideTricklingClients(benchmark::State& state) {
  constexpr int kPosts = 600;  // of each: the p99 leaves out the six slowest
  const int trickling = static_cast<int>(state.range(0));
  // The clients' connections, the receiver's table and its listen queue, and some to spare.
  if (!allow_open_files(static_cast<rlim_t>(trickling) + local_gsi::kGsiMaxConnections + 256)) {
    state.SkipWithError("the limit of open files is too low for the clients");
    return;
  }
  const std::string request = post_of(game_state_body(8 * 1024));
  local_gsi::LocalGsiReceiver crowded(free_port());
  local_gsi::LocalGsiReceiver alone(free_port());
  if (!started(crowded, state) || !started(alone, state)) {
    return;
  }
  if (!post_once(crowded.bound_port(), request) || !post_once(alone.bound_port(), request)) {
    state.SkipWithError("first post failed");
    return;
  }
  for (auto _ : state) {
    PostLatencies beside;
    PostLatencies reference;
    TricklingClients crowd(crowded.bound_port(), trickling);
    std::this_thread::sleep_for(1s);  // every client has had its turns, the table is full
    const long closed_before = crowd.closed_by_receiver();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPosts; ++i) {
      const Clock::time_point turn = Clock::now();
      // Which of the two goes first alternates.
      if (i % 2 == 0) {
        reference.post(alone.bound_port(), request);
        beside.post(crowded.bound_port(), request);
      } else {
        beside.post(crowded.bound_port(), request);
        reference.post(alone.bound_port(), request);
      }
      std::this_thread::sleep_until(turn + 50ms);
    }
    const double seconds = seconds_since(start);
    state.counters["alone_p50_us"] = reference.at(0.50);
    state.counters["alone_p99_us"] = reference.at(0.99);
    state.counters["p50_us"] = beside.at(0.50);
    state.counters["p99_us"] = beside.at(0.99);
    state.counters["max_us"] = beside.at(1.0);
    state.counters["p99_over_alone"] = beside.at(0.99) / reference.at(0.99);
    state.counters["failed_posts"] = static_cast<double>(beside.failed + reference.failed);
    state.counters["posts"] =
        static_cast<double>(beside.micros.size()) + static_cast<double>(beside.failed);
    state.counters["clients_closed_per_s"] =
        static_cast<double>(crowd.closed_by_receiver() - closed_before) / seconds;
  }
}

BENCHMARK(BM_GamePostsBesideTricklingClients)
    ->ArgName("trickling")
    ->Arg(300)
    ->Arg(900)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Wake-ups a second of the receiver's thread with no client at all (the reference: an
// event-driven thread wakes 0 times).
void BM_IdleReceiverWakeUps(benchmark::State& state) {
  local_gsi::LocalGsiReceiver receiver(free_port());
  if (!started(receiver, state)) {
    return;
  }
  std::this_thread::sleep_for(200ms);  // let it settle into its wait
  double wakeups = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto before = context_switches_of("orlu-local-gsi");
    const auto start = Clock::now();
    std::this_thread::sleep_for(2s);
    const auto after = context_switches_of("orlu-local-gsi");
    if (!before || !after) {
      state.SkipWithError("receiver thread not found");
      return;
    }
    wakeups += static_cast<double>(*after - *before);
    seconds += seconds_since(start);
  }
  state.counters["wakeups_per_s"] = wakeups / seconds;
}

BENCHMARK(BM_IdleReceiverWakeUps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The request handling alone, from memory: what the receiver adds to the reference per post.
class MemoryChunks final : public local_gsi::ChunkSource {
 public:
  explicit MemoryChunks(const std::string& bytes) : rest_(bytes) {}
  orlu::Result<std::size_t> read(std::span<char> into) override {
    const std::size_t n = std::min(into.size(), rest_.size());
    std::copy_n(rest_.begin(), n, into.begin());
    rest_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view rest_;
};

void BM_ReadGsiRequest(benchmark::State& state) {
  const std::string request =
      post_of(body_of(static_cast<std::size_t>(state.range(0)), state.range(1)));
  local_gsi::JsonObjectCheck check(local_gsi::kGsiBodyLimit, local_gsi::kGsiMaxJsonDepth);
  for (auto _ : state) {
    MemoryChunks chunks(request);
    benchmark::DoNotOptimize(local_gsi::read_gsi_request(chunks, check));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_ReadGsiRequest)
    ->ArgsProduct({{8 * 1024, 64 * 1024, 256 * 1024}, {0, 1}})
    ->ArgNames({"bytes", "game_shaped"})
    ->Unit(benchmark::kMicrosecond);

// The page's answer from a stored snapshot, beside the reference of building it through the
// JSON library's document (parse, write the snapshot form, write the text).
void BM_SnapshotAnswer(benchmark::State& state) {
  const std::string body = game_state_body(static_cast<std::size_t>(state.range(0)));
  local_gsi::GsiSnapshotStore store;
  std::uint64_t at = 0;
  double orlu_seconds = 0;
  double library_seconds = 0;
  for (auto _ : state) {
    // A new snapshot each time, so the answer is written anew rather than reused.
    (void)store.replace(++at, local_gsi::PostedJson(body, 0, body.size()));
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(store.read_text());
    orlu_seconds += seconds_since(start);
    start = Clock::now();
    const local_gsi::GsiSnapshot snapshot{at, nlohmann::json::parse(body)};
    benchmark::DoNotOptimize(nlohmann::json(local_gsi::gsi_snapshot_json(snapshot)).dump());
    library_seconds += seconds_since(start);
  }
  const auto count = static_cast<double>(state.iterations());
  state.counters["orlu_us"] = 1e6 * orlu_seconds / count;
  state.counters["library_us"] = 1e6 * library_seconds / count;
  state.counters["library_over_orlu"] = library_seconds / orlu_seconds;
}

BENCHMARK(BM_SnapshotAnswer)->Arg(8 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
