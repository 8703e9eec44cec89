#include "native_overlay/avatar_cache/avatar_cache.h"

#include <algorithm>
#include <utility>

#include "platform/image/system_image_decoder.h"

namespace orlu::native_overlay {
namespace {

std::size_t bytes_of(const AvatarPicture& picture) {
  return picture ? picture->pixels.size() : 0;
}

AvatarPicture decode_avatar(platform::ImageDecoder& decoder, const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  auto image = decode_image_bytes(decoder, std::span(data, bytes.size()));
  if (!image) {
    return nullptr;
  }
  return std::make_shared<const platform::BgraImage>(std::move(*image));
}

}  // namespace

// Leaving a download thread, by its stop or by an exception: the address it held fails, and
// the last thread to go fails every queued address and refuses later ones, so that nothing
// stays pending with no thread to serve it.
class AvatarCache::WorkerExit {
 public:
  WorkerExit(AvatarCache& cache, AvatarListener& listener) : cache_(cache), listener_(listener) {}
  ~WorkerExit() {
    if (held) {
      cache_.record(*held, nullptr);
    }
    cache_.worker_ended(listener_);
  }
  WorkerExit(const WorkerExit&) = delete;
  WorkerExit& operator=(const WorkerExit&) = delete;

  std::optional<std::string> held;

 private:
  AvatarCache& cache_;
  AvatarListener& listener_;
};

AvatarCache::AvatarCache() : AvatarCache(platform::system_image_decoder()) {}

AvatarCache::AvatarCache(platform::ImageDecoder& decoder) : decoder_(decoder) {}

AvatarCache::~AvatarCache() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_wake_.notify_all();
  for (platform::Thread& thread : threads_) {
    thread.join();
  }
}

void AvatarCache::start(platform::HttpTransport& transport, const platform::Clock& clock,
                        AvatarListener& listener, AvatarFetchLimits limits) {
  std::lock_guard lock(queue_mutex_);
  if (running_ || !threads_.empty()) {
    return;
  }
  for (std::size_t i = 0; i < kAvatarDownloads; ++i) {
    auto thread = platform::spawn_thread(
        "orlu-avatar-cache", 0,
        [this, &transport, &clock, &listener, limits] { run(transport, clock, listener, limits); });
    if (!thread) {
      break;  // fewer downloads at once; none: every request is recorded as failed
    }
    threads_.push_back(std::move(*thread));
    ++live_workers_;
  }
  running_ = live_workers_ > 0;
}

void AvatarCache::enqueue_avatar_request(std::string_view url) {
  if (!is_allowed_avatar_url(url)) {
    return;
  }
  const std::string key(url);
  {
    auto entries = entries_.lock();
    if (!entries) {
      return;
    }
    auto& order = (*entries)->order;
    if ((*entries)->by_url.contains(key)) {
      order.erase(std::find(order.begin(), order.end(), key));
      order.push_back(key);
      return;
    }
    while ((*entries)->by_url.size() >= kAvatarEntryLimit && !order.empty()) {
      auto oldest = (*entries)->by_url.find(order.front());
      (*entries)->picture_bytes -= bytes_of(oldest->second.picture);
      (*entries)->by_url.erase(oldest);
      order.pop_front();
    }
    (*entries)->by_url.emplace(key, Entry{});
    order.push_back(key);
  }
  bool queued = false;
  {
    std::lock_guard lock(queue_mutex_);
    if (running_ && !stopping_ && queue_.size() < kAvatarQueueLimit) {
      queue_.push_back(key);
      queued = true;
    }
  }
  if (queued) {
    queue_wake_.notify_one();
  } else {
    record(key, nullptr);
  }
}

AvatarPicture AvatarCache::ready_picture(std::string_view url) {
  auto entries = entries_.lock();
  if (!entries) {
    return nullptr;
  }
  auto found = (*entries)->by_url.find(std::string(url));
  if (found == (*entries)->by_url.end() || found->second.state != AvatarState::ready) {
    return nullptr;
  }
  return found->second.picture;
}

std::optional<AvatarState> AvatarCache::state_of(std::string_view url) {
  auto entries = entries_.lock();
  if (!entries) {
    return std::nullopt;
  }
  auto found = (*entries)->by_url.find(std::string(url));
  if (found == (*entries)->by_url.end()) {
    return std::nullopt;
  }
  return found->second.state;
}

std::size_t AvatarCache::picture_bytes() {
  auto entries = entries_.lock();
  return entries ? (*entries)->picture_bytes : 0;
}

// Stores an attempt's outcome while the address is still known (an evicted one is dropped),
// then lets the least recently queued pictures go until the pixels fit the budget again.
void AvatarCache::record(const std::string& url, AvatarPicture picture) {
  auto entries = entries_.lock();
  if (!entries) {
    return;
  }
  auto found = (*entries)->by_url.find(url);
  if (found == (*entries)->by_url.end()) {
    return;
  }
  Entry& entry = found->second;
  (*entries)->picture_bytes += bytes_of(picture) - bytes_of(entry.picture);
  entry.state = picture ? AvatarState::ready : AvatarState::failed;
  entry.picture = std::move(picture);
  if (entry.picture) {
    ready_count_.fetch_add(1);
  }
  auto& order = (*entries)->order;
  for (auto at = order.begin();
       (*entries)->picture_bytes > kAvatarPixelBudget && at != order.end();) {
    auto other = (*entries)->by_url.find(*at);
    if (*at == url || !other->second.picture) {
      ++at;
      continue;
    }
    (*entries)->picture_bytes -= bytes_of(other->second.picture);
    (*entries)->by_url.erase(other);
    at = order.erase(at);
  }
}

void AvatarCache::worker_ended(AvatarListener& listener) {
  std::deque<std::string> orphans;
  {
    std::lock_guard lock(queue_mutex_);
    if (--live_workers_ == 0) {
      running_ = false;
      orphans.swap(queue_);
    }
  }
  for (const std::string& url : orphans) {
    record(url, nullptr);
  }
  if (!stopping_) {
    listener.avatar_attempt_finished();
  }
}

// A download thread: one address at a time, fetched and decoded with no lock held; ends when
// the cache is destroyed.
void AvatarCache::run(platform::HttpTransport& transport, const platform::Clock& clock,
                      AvatarListener& listener, AvatarFetchLimits limits) {
  WorkerExit exit(*this, listener);
  for (;;) {
    {
      std::unique_lock lock(queue_mutex_);
      queue_wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        return;
      }
      exit.held = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<std::string> bytes =
        fetch_avatar_image(transport, clock, *exit.held, limits, &stopping_);
    AvatarPicture picture = bytes ? decode_avatar(decoder_, *bytes) : nullptr;
    bytes.reset();
    record(*exit.held, std::move(picture));
    exit.held.reset();
    listener.avatar_attempt_finished();
  }
}

}  // namespace orlu::native_overlay
