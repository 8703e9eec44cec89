#include "platform/net/curl_handle_pool.h"

#include <malloc.h>

#include <mutex>

#include "platform/net/curl_library.h"

namespace orlu::platform {

namespace {

// Only handles the loaded library made are ever kept.
void close_handle(CURL* handle) {
  (*curl_library())->easy_cleanup(handle);
}

void close_all(const std::vector<CURL*>& handles) {
  for (CURL* handle : handles) {
    close_handle(handle);
  }
}

}  // namespace

CurlHandlePool::CurlHandlePool(std::chrono::milliseconds idle_release)
    : idle_release_(idle_release) {}

CurlHandlePool::~CurlHandlePool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  returned_.notify_all();
  if (releaser_.joinable()) {
    releaser_.join();
  }
  for (const Kept& kept : kept_) {
    close_handle(kept.handle);
  }
}

Result<CURL*> CurlHandlePool::take() {
  {
    const std::lock_guard lock(mutex_);
    if (!kept_.empty()) {
      CURL* handle = kept_.back().handle;
      kept_.pop_back();
      return handle;
    }
  }
  const Result<const CurlLibrary*> curl = curl_library();
  if (!curl) {
    return Error{curl.error()};
  }
  CURL* handle = (*curl)->easy_init();
  if (handle == nullptr) {
    return error("cannot create an HTTP request");
  }
  return handle;
}

void CurlHandlePool::give_back(CURL* handle) {
  (*curl_library())->easy_reset(handle);
  {
    const std::lock_guard lock(mutex_);
    kept_.push_back(Kept{handle, std::chrono::steady_clock::now()});
    if (!releaser_.joinable() && !stopping_) {
      // Started with the first handle kept; without a thread the handles are simply kept.
      auto thread = spawn_thread("orlu-http-idle", 0, [this] { release_when_idle(); });
      if (thread) {
        releaser_ = std::move(*thread);
      }
    }
  }
  returned_.notify_all();
}

std::size_t CurlHandlePool::kept() const {
  const std::lock_guard lock(mutex_);
  return kept_.size();
}

// Sleeps while nothing is kept, so an idle program is not woken.
void CurlHandlePool::release_when_idle() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (kept_.empty()) {
      returned_.wait(lock);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    std::vector<CURL*> idle;
    auto first_kept = kept_.begin();
    while (first_kept != kept_.end() && first_kept->returned + idle_release_ <= now) {
      idle.push_back(first_kept->handle);
      ++first_kept;
    }
    if (idle.empty()) {
      returned_.wait_until(lock, kept_.front().returned + idle_release_);
      continue;
    }
    kept_.erase(kept_.begin(), first_kept);
    lock.unlock();
    close_all(idle);
    // What the handles held (connection buffers, the parsed CA store) goes back to the system
    // instead of staying in the heap's free lists.
    malloc_trim(0);
    lock.lock();
  }
}

}  // namespace orlu::platform
