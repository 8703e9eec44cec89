// Avatar pictures downloaded and decoded in the background, so that painting never waits for
// the network or a decoder. Three kinds of thread use it: the overlay-state command enqueues,
// the download threads "orlu-avatar-cache" fetch and decode a few addresses at once, the
// overlay thread reads decoded pictures.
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
#include <vector>

#include "native_overlay/assets/image_decoding.h"
#include "native_overlay/avatar_cache/avatar_fetch.h"
#include "platform/clock.h"
#include "platform/http_transport.h"
#include "platform/image_decoder.h"
#include "platform/thread.h"
#include "support/guarded.h"

namespace orlu::native_overlay {

inline constexpr std::size_t kAvatarEntryLimit = 64;
inline constexpr std::size_t kAvatarQueueLimit = 64;
// Downloads at once: a host that trickles holds one of them, not every avatar behind it.
inline constexpr std::size_t kAvatarDownloads = 4;
// Decoded pixels kept: the ten players' pictures at the largest size allowed, and two more.
inline constexpr std::size_t kAvatarPixelBudget =
    12 * std::size_t{kMaxImageSide} * kMaxImageSide * 4;

// A decoded picture, immutable and shared with the painter: eviction never frees one in use.
using AvatarPicture = std::shared_ptr<const platform::BgraImage>;

enum class AvatarState { pending, ready, failed };

// Told on a download thread after every attempt, stored or dropped, and when a download thread
// ends before the cache is destroyed.
class AvatarListener {
 public:
  virtual ~AvatarListener() = default;
  virtual void avatar_attempt_finished() = 0;
};

class AvatarCache {
 public:
  // Decodes with the system's decoder; `decoder` must outlive the cache.
  AvatarCache();
  explicit AvatarCache(platform::ImageDecoder& decoder);
  // Stops the download threads, aborting transfers in progress, and joins them.
  ~AvatarCache();
  AvatarCache(const AvatarCache&) = delete;
  AvatarCache& operator=(const AvatarCache&) = delete;

  // Starts the download threads once; later calls do nothing. `transport`, `clock` and
  // `listener` must outlive the cache. Until a start succeeds every allowed request fails.
  void start(platform::HttpTransport& transport, const platform::Clock& clock,
             AvatarListener& listener, AvatarFetchLimits limits = {});

  // Records an allowed address as pending and queues it; never blocks on the network or the
  // queue (a full queue records the address as failed). A known address keeps its state and
  // becomes the newest, so the pictures of the players shown are the last to go; a failure is
  // final until 64 newer addresses (or the pixel budget) have pushed the entry out.
  void enqueue_avatar_request(std::string_view url);

  // The decoded picture of an address whose download and decoding succeeded; none otherwise.
  AvatarPicture ready_picture(std::string_view url);

  std::optional<AvatarState> state_of(std::string_view url);

  // The bytes of the decoded pictures held (never above kAvatarPixelBudget once a download has
  // been recorded, unless one picture alone is larger).
  std::size_t picture_bytes();

  // Counts the downloads that ended with a picture, so a painter can tell when to draw again.
  std::uint64_t ready_count() const { return ready_count_.load(); }

 private:
  struct Entry {
    AvatarState state = AvatarState::pending;
    AvatarPicture picture;
  };
  struct Entries {
    std::deque<std::string> order;  // least recently queued first
    std::unordered_map<std::string, Entry> by_url;
    std::size_t picture_bytes = 0;
  };
  class WorkerExit;

  void record(const std::string& url, AvatarPicture picture);
  void run(platform::HttpTransport& transport, const platform::Clock& clock,
           AvatarListener& listener, AvatarFetchLimits limits);
  void worker_ended(AvatarListener& listener);

  platform::ImageDecoder& decoder_;
  Guarded<Entries> entries_;
  std::atomic<std::uint64_t> ready_count_{0};

  // The request queue; its lock is never held together with the entries' lock.
  std::mutex queue_mutex_;
  std::condition_variable queue_wake_;
  std::deque<std::string> queue_;
  bool running_ = false;
  std::size_t live_workers_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<platform::Thread> threads_;
};

}  // namespace orlu::native_overlay
