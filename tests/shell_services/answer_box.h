// Catches one asynchronous command answer for a test to wait on.
#pragma once

#include <chrono>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "shell/http/command_completion.h"

namespace orlu::testing {

class AnswerBox {
 public:
  shell::Completion completion() {
    return [promise = promise_](Result<nlohmann::json> answer) {
      promise->set_value(std::move(answer));
    };
  }
  // Waits for the answer; a generous bound only so that a broken test ends instead of hanging.
  Result<nlohmann::json> get() {
    if (future_.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      return error("no answer came");
    }
    return future_.get();
  }
  bool answered() const {
    return future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

 private:
  std::shared_ptr<std::promise<Result<nlohmann::json>>> promise_ =
      std::make_shared<std::promise<Result<nlohmann::json>>>();
  std::future<Result<nlohmann::json>> future_ = promise_->get_future();
};

}  // namespace orlu::testing
