#include "native_overlay/avatar_cache/avatar_cache.h"

#include <utility>

namespace orlu::native_overlay {

AvatarCache::~AvatarCache() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  queue_wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void AvatarCache::start(platform::HttpTransport& transport, const platform::Clock& clock,
                        AvatarListener& listener, AvatarFetchLimits limits) {
  std::lock_guard lock(queue_mutex_);
  if (running_) {
    return;
  }
  auto thread = platform::spawn_thread(
      "orlu-avatar-cache", 0,
      [this, &transport, &clock, &listener, limits] { run(transport, clock, listener, limits); });
  if (!thread) {
    return;  // no downloader: every request is recorded as failed
  }
  thread_ = std::move(*thread);
  running_ = true;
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
    if ((*entries)->by_url.contains(key)) {
      return;
    }
    while ((*entries)->by_url.size() >= kAvatarEntryLimit && !(*entries)->order.empty()) {
      (*entries)->by_url.erase((*entries)->order.front());
      (*entries)->order.pop_front();
    }
    (*entries)->by_url.emplace(key, Entry{});
    (*entries)->order.push_back(key);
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

AvatarBytes AvatarCache::ready_image(std::string_view url) {
  auto entries = entries_.lock();
  if (!entries) {
    return nullptr;
  }
  auto found = (*entries)->by_url.find(std::string(url));
  if (found == (*entries)->by_url.end() || found->second.state != AvatarState::ready) {
    return nullptr;
  }
  return found->second.bytes;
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

// Stores a download's outcome while the address is still known; an evicted one is dropped.
void AvatarCache::record(const std::string& url, AvatarBytes bytes) {
  auto entries = entries_.lock();
  if (!entries) {
    return;
  }
  auto found = (*entries)->by_url.find(url);
  if (found == (*entries)->by_url.end()) {
    return;
  }
  if (bytes) {
    ready_count_.fetch_add(1);
  }
  found->second.state = bytes ? AvatarState::ready : AvatarState::failed;
  found->second.bytes = std::move(bytes);
}

// The download thread: one address at a time, no lock held during the transfer; ends when
// the cache is destroyed.
void AvatarCache::run(platform::HttpTransport& transport, const platform::Clock& clock,
                      AvatarListener& listener, AvatarFetchLimits limits) {
  for (;;) {
    std::string url;
    {
      std::unique_lock lock(queue_mutex_);
      queue_wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        return;
      }
      url = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<std::string> bytes =
        fetch_avatar_image(transport, clock, url, limits, &stopping_);
    record(url, bytes ? std::make_shared<const std::string>(std::move(*bytes)) : nullptr);
    listener.avatar_attempt_finished();
  }
}

}  // namespace orlu::native_overlay
