// A transport that answers from a table by URL and records every hop it was asked for.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http_transport.h"

namespace orlu::testing {

struct ScriptedAnswer {
  int status = 200;
  platform::HttpHeaders headers;
  std::string body;
  std::string failure;          // non-empty: the exchange fails with this text instead
  std::size_t piece_bytes = 0;  // the body in pieces of this size (0: in one piece)
};

class FakeTransport final : public platform::HttpTransport {
 public:
  void answer(const std::string& url, ScriptedAnswer scripted) {
    std::lock_guard lock(mutex_);
    answers_[url] = std::move(scripted);
  }

  // Called before each piece of a body with the bytes delivered so far (on the exchange's thread).
  void before_each_piece(std::function<void(std::size_t delivered)> hook) {
    std::lock_guard lock(mutex_);
    before_piece_ = std::move(hook);
  }

  std::vector<platform::HttpHop> hops() const {
    std::lock_guard lock(mutex_);
    return hops_;
  }

  Status perform(const platform::HttpHop& hop, platform::HttpHopHandler& handler) override {
    ScriptedAnswer scripted{404, {}, "", ""};
    {
      std::lock_guard lock(mutex_);
      hops_.push_back(hop);
      if (const auto it = answers_.find(hop.url); it != answers_.end()) {
        scripted = it->second;
      }
    }
    if (!scripted.failure.empty()) {
      return Error{scripted.failure};
    }
    if (!handler.on_head(platform::HttpHead{scripted.status, "", scripted.headers})) {
      return {};
    }
    std::function<void(std::size_t)> hook;
    {
      std::lock_guard lock(mutex_);
      hook = before_piece_;
    }
    const std::size_t step =
        scripted.piece_bytes == 0 ? scripted.body.size() : scripted.piece_bytes;
    for (std::size_t at = 0; at < scripted.body.size(); at += step) {
      if (hook) {
        hook(at);
      }
      if (!handler.on_body(std::string_view(scripted.body).substr(at, step))) {
        return error("aborted by the handler");
      }
    }
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedAnswer> answers_;
  std::vector<platform::HttpHop> hops_;
  std::function<void(std::size_t)> before_piece_;
};

}  // namespace orlu::testing
