// A transport that answers from a table by URL and records every hop it was asked for.
#pragma once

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
  std::string failure;  // non-empty: the exchange fails with this text instead
};

class FakeTransport final : public platform::HttpTransport {
 public:
  void answer(const std::string& url, ScriptedAnswer scripted) {
    std::lock_guard lock(mutex_);
    answers_[url] = std::move(scripted);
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
    if (!scripted.body.empty() && !handler.on_body(scripted.body)) {
      return error("aborted by the handler");
    }
    return {};
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedAnswer> answers_;
  std::vector<platform::HttpHop> hops_;
};

}  // namespace orlu::testing
