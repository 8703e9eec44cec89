#include "platform/net/curl_handle_pool.h"

#include <malloc.h>

#include <mutex>

namespace orlu::platform {

namespace {

// curl and the TLS library it starts are set up on the first exchange, not at start-up.
void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void close_all(std::vector<CURL*>& handles) {
  for (CURL* handle : handles) {
    curl_easy_cleanup(handle);
  }
  handles.clear();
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
  close_all(kept_);
}

CURL* CurlHandlePool::take() {
  {
    const std::lock_guard lock(mutex_);
    if (!kept_.empty()) {
      CURL* handle = kept_.back();
      kept_.pop_back();
      return handle;
    }
  }
  initialise_curl_once();
  return curl_easy_init();
}

void CurlHandlePool::give_back(CURL* handle) {
  curl_easy_reset(handle);
  {
    const std::lock_guard lock(mutex_);
    kept_.push_back(handle);
    last_return_ = std::chrono::steady_clock::now();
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
    const auto due = last_return_ + idle_release_;
    if (std::chrono::steady_clock::now() < due) {
      returned_.wait_until(lock, due);
      continue;
    }
    std::vector<CURL*> idle;
    idle.swap(kept_);
    lock.unlock();
    close_all(idle);
    // What the handles held (connection buffers, the parsed CA store) goes back to the system
    // instead of staying in the heap's free lists.
    malloc_trim(0);
    lock.lock();
  }
}

}  // namespace orlu::platform
