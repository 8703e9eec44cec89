// Fakes for the avatar cache's tests: a transport whose answers wait for the test's word, a
// listener that counts attempts, and a decoder that counts its calls, notes their threads and
// can be held.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "native_overlay/avatar_cache/avatar_cache.h"
#include "platform/image/system_image_decoder.h"

namespace orlu::native_overlay::testing {

// Far above a loaded machine's worst case: only a safety net, the tests wait on state.
inline constexpr auto kSafetyNet = std::chrono::seconds(60);

// Download limits far above the safety net: the gate, not a clock, decides when one ends (the
// cache's destruction still aborts a transfer at once).
inline constexpr AvatarFetchLimits kGateOnly{std::chrono::minutes(10), std::chrono::minutes(10),
                                             std::chrono::minutes(10), std::chrono::minutes(10)};

// Answers an address once the test lets it go on, with `picture` as an image/png body; an
// address with "bad" in it gets a text/plain answer, one with "slow" waits for
// allow_slow() instead, one with "boom" throws. Records the order of the requests.
class GatedTransport final : public platform::HttpTransport {
 public:
  explicit GatedTransport(std::string picture) : picture_(std::move(picture)) {}

  Status perform(const platform::HttpHop& hop, platform::HttpHopHandler& handler) override {
    std::unique_lock lock(mutex_);
    requested_.push_back(hop.url);
    changed_.notify_all();
    if (hop.url.find("boom") != std::string::npos) {
      throw std::runtime_error("transport broke");
    }
    int& gate = hop.url.find("slow") != std::string::npos ? slow_allowed_ : allowed_;
    // Like a real transport, look at the abort flag now and then while waiting.
    while (gate == 0 && !handler.aborted()) {
      changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
    if (gate == 0) {
      return error("aborted");
    }
    --gate;
    lock.unlock();
    const bool picture = hop.url.find("bad") == std::string::npos;
    if (!handler.on_head({200, "", {{"content-type", picture ? "image/png" : "text/plain"}}})) {
      return {};
    }
    handler.on_body(picture_);
    return {};
  }

  void allow(int count) {
    std::lock_guard lock(mutex_);
    allowed_ += count;
    changed_.notify_all();
  }
  void allow_slow(int count) {
    std::lock_guard lock(mutex_);
    slow_allowed_ += count;
    changed_.notify_all();
  }

  bool wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kSafetyNet, [&] { return requested_.size() >= count; });
  }

  std::vector<std::string> requested() {
    std::lock_guard lock(mutex_);
    return requested_;
  }

 private:
  std::string picture_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> requested_;
  int allowed_ = 0;
  int slow_allowed_ = 0;
};

class CountingListener final : public AvatarListener {
 public:
  void avatar_attempt_finished() override {
    std::lock_guard lock(mutex_);
    ++attempts_;
    changed_.notify_all();
  }
  // False when the count was not reached within the safety net.
  bool wait_for(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kSafetyNet, [&] { return attempts_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int attempts_ = 0;
};

// The system's decoder, counted; decode() waits while held (at most the safety net).
class WatchedDecoder final : public platform::ImageDecoder {
 public:
  Result<platform::ImageSize> read_size(std::span<const std::uint8_t> bytes) override {
    return platform::system_image_decoder().read_size(bytes);
  }
  Result<platform::BgraImage> decode(std::span<const std::uint8_t> bytes) override {
    std::unique_lock lock(mutex_);
    ++decodes_;
    threads_.insert(std::this_thread::get_id());
    changed_.notify_all();
    changed_.wait_for(lock, kSafetyNet, [&] { return !held_; });
    lock.unlock();
    return platform::system_image_decoder().decode(bytes);
  }

  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  bool wait_for_decodes(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kSafetyNet, [&] { return decodes_ >= count; });
  }
  int decodes() {
    std::lock_guard lock(mutex_);
    return decodes_;
  }
  bool ran_on(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    return threads_.contains(thread);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int decodes_ = 0;
  bool held_ = false;
  std::set<std::thread::id> threads_;
};

}  // namespace orlu::native_overlay::testing
