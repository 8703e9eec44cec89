// Avatar pictures downloaded in the background, so that painting never waits for the network.
// Three threads use it: the overlay-state command enqueues, the download thread
// "orlu-avatar-cache" fetches one address at a time, the overlay thread reads ready bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "native_overlay/avatar_cache/avatar_fetch.h"
#include "platform/clock.h"
#include "platform/http_transport.h"
#include "platform/thread.h"
#include "support/guarded.h"

namespace orlu::native_overlay {

inline constexpr std::size_t kAvatarEntryLimit = 64;
inline constexpr std::size_t kAvatarQueueLimit = 64;

// Immutable downloaded file bytes, shared with the painter: eviction never frees bytes in use.
using AvatarBytes = std::shared_ptr<const std::string>;

enum class AvatarState { pending, ready, failed };

// Told on the download thread after every attempt, stored or dropped.
class AvatarListener {
 public:
  virtual ~AvatarListener() = default;
  virtual void avatar_attempt_finished() = 0;
};

class AvatarCache {
 public:
  AvatarCache() = default;
  // Stops the download thread, aborting a transfer in progress, and joins it.
  ~AvatarCache();
  AvatarCache(const AvatarCache&) = delete;
  AvatarCache& operator=(const AvatarCache&) = delete;

  // Starts the download thread once; later calls do nothing. `transport`, `clock` and
  // `listener` must outlive the cache. Until a start succeeds every allowed request fails.
  void start(platform::HttpTransport& transport, const platform::Clock& clock,
             AvatarListener& listener, AvatarFetchLimits limits = {});

  // Records an allowed address as pending and queues it; never blocks on the network or the
  // queue (a full queue records the address as failed). Known addresses are left as they are,
  // so a failure is final until 64 newer addresses have pushed the entry out.
  void enqueue_avatar_request(std::string_view url);

  // The bytes of an address whose download succeeded; none otherwise.
  AvatarBytes ready_image(std::string_view url);

  std::optional<AvatarState> state_of(std::string_view url);

  // Counts the downloads that ended with bytes, so a painter can tell when to draw again.
  std::uint64_t ready_count() const { return ready_count_.load(); }

 private:
  struct Entry {
    AvatarState state = AvatarState::pending;
    AvatarBytes bytes;
  };
  struct Entries {
    std::deque<std::string> order;  // first queued first
    std::unordered_map<std::string, Entry> by_url;
  };

  void record(const std::string& url, AvatarBytes bytes);
  void run(platform::HttpTransport& transport, const platform::Clock& clock,
           AvatarListener& listener, AvatarFetchLimits limits);

  Guarded<Entries> entries_;
  std::atomic<std::uint64_t> ready_count_{0};

  // The request queue; its lock is never held together with the entries' lock.
  std::mutex queue_mutex_;
  std::condition_variable queue_wake_;
  std::deque<std::string> queue_;
  bool running_ = false;
  std::atomic<bool> stopping_{false};
  platform::Thread thread_;
};

}  // namespace orlu::native_overlay
