// Sequential game-state posts over loopback: the receiver's rate and latency, next to a minimal
// accept/read/204 loop served to the same client as the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "local_gsi/receiver.h"
#include "platform/tcp.h"

namespace {

using namespace orlu;
using Clock = std::chrono::steady_clock;

std::string post_of_size(std::size_t body_size) {
  const std::string body = "{\"k\":\"" + std::string(body_size - 8, 'x') + "\"}";
  return "POST /gsi/ HTTP/1.1\r\nHost: 127.0.0.1:7800\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One post and its whole answer; false when anything failed.
bool post_once(std::uint16_t port, const std::string& request) {
  auto connection = platform::connect_to_loopback(port, std::chrono::seconds(5));
  if (!connection || !connection->write_all(request)) {
    return false;
  }
  char buffer[256];
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  std::size_t got = 0;
  for (;;) {
    const auto n = connection->read(buffer, deadline);
    if (!n) {
      return false;
    }
    if (*n == 0) {
      return got > 0;
    }
    got += *n;
  }
}

// The floor: accept, read the known number of bytes, answer 204, close.
class FloorServer {
 public:
  explicit FloorServer(std::size_t request_size)
      : listener_(std::move(platform::listen_on_loopback(0).value())),
        thread_([this, request_size] { serve(request_size); }) {}
  ~FloorServer() {
    stop_ = true;
    (void)platform::connect_to_loopback(listener_.port(), std::chrono::seconds(1));
    thread_.join();
  }
  std::uint16_t port() const { return listener_.port(); }

 private:
  void serve(std::size_t request_size) {
    std::vector<char> buffer(4096);
    const std::string answer = local_gsi::gsi_response_bytes(204);
    while (!stop_) {
      auto accepted = listener_.accept(std::chrono::milliseconds(100));
      if (!accepted || !accepted->has_value()) {
        continue;
      }
      platform::TcpConnection& connection = **accepted;
      std::size_t got = 0;
      const auto deadline = Clock::now() + std::chrono::seconds(2);
      while (got < request_size) {
        const auto n = connection.read(buffer, deadline);
        if (!n || *n == 0) {
          break;
        }
        got += *n;
      }
      (void)connection.write_all(answer);
    }
  }

  platform::TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

double seconds_for(std::uint16_t port, const std::string& request, int posts) {
  const auto start = Clock::now();
  for (int i = 0; i < posts; ++i) {
    post_once(port, request);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report_latencies(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) {
    return;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  double total_micros = 0;
  for (const double m : micros) {
    total_micros += m;
  }
  state.counters["posts_per_s"] = 1e6 * static_cast<double>(micros.size()) / total_micros;
}

void BM_FloorPost(benchmark::State& state) {
  const std::string request = post_of_size(static_cast<std::size_t>(state.range(0)));
  FloorServer floor(request.size());
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!post_once(floor.port(), request)) {
      state.SkipWithError("post failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_latencies(state, micros);
}

void BM_ReceiverPost(benchmark::State& state) {
  const std::string request = post_of_size(static_cast<std::size_t>(state.range(0)));
  local_gsi::GsiReceiverOptions options;
  options.port = 0;
  local_gsi::LocalGsiReceiver receiver(options);
  if (!start_gsi_receiver(receiver)) {
    state.SkipWithError("receiver did not start");
    return;
  }
  // The floor, measured with the same client just before, for the share reported below.
  constexpr int kCalibrationPosts = 300;
  double floor_seconds = 0;
  {
    FloorServer floor(request.size());
    floor_seconds = seconds_for(floor.port(), request, kCalibrationPosts);
  }
  const double receiver_seconds = seconds_for(receiver.bound_port(), request, kCalibrationPosts);

  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!post_once(receiver.bound_port(), request)) {
      state.SkipWithError("post failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_latencies(state, micros);
  state.counters["share_of_floor_pct"] = 100.0 * floor_seconds / receiver_seconds;
}

BENCHMARK(BM_FloorPost)->Arg(8 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceiverPost)->Arg(8 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The request handling alone, from memory: what the receiver adds to the floor per post.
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
  const std::string request = post_of_size(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    MemoryChunks chunks(request);
    benchmark::DoNotOptimize(local_gsi::read_gsi_request(chunks));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(request.size()));
}

BENCHMARK(BM_ReadGsiRequest)->Arg(8 * 1024)->Arg(64 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
