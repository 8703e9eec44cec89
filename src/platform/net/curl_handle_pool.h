// Curl handles kept between exchanges, each given back to the system once it has not been used
// for a while.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/thread.h"
#include "support/result.h"

namespace orlu::platform {

// A handle keeps its open connections and the CA store it has read, so a burst of requests
// reuses them in place of a new TLS handshake and a new reading of CA certificates each. Between
// bursts they only hold memory: a kept handle that has not been taken for `idle_release` is
// closed and the freed heap returned to the system, so after a burst of parallel requests only
// the handles still in use stay. Thread contract: any thread.
class CurlHandlePool {
 public:
  explicit CurlHandlePool(std::chrono::milliseconds idle_release);
  CurlHandlePool(const CurlHandlePool&) = delete;
  CurlHandlePool& operator=(const CurlHandlePool&) = delete;
  // Stops the releasing thread and closes the kept handles; none may be out.
  ~CurlHandlePool();

  // A handle for one exchange: the last one given back (its connections are the freshest), else
  // a new one, loading libcurl at the first; an error when libcurl cannot be loaded or make one.
  Result<CURL*> take();
  // Resets `handle` and keeps it for the next exchange.
  void give_back(CURL* handle);

  // Handles kept now, not counting those out.
  std::size_t kept() const;

 private:
  void release_when_idle();

  const std::chrono::milliseconds idle_release_;
  mutable std::mutex mutex_;
  std::condition_variable returned_;
  struct Kept {
    CURL* handle;
    std::chrono::steady_clock::time_point returned;
  };
  // In the order they came back: the longest idle first.
  std::vector<Kept> kept_;
  bool stopping_ = false;
  Thread releaser_;
};

}  // namespace orlu::platform
