// A toolkit backend for engine tests: windows record what is done to them, dispatched tasks
// wait in a queue that run() drains on the test's thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/ui_backend.h"

namespace orlu::shell::testing {

// Commands append their names to calls in order and report success; post() and commit_new_page()
// work the other way, feeding the stored hooks as a page would.
class FakeWindow final : public Window {
 public:
  // visible_ reads the member config_, not the moved-from parameter, so config_ has to stay
  // declared before it.
  FakeWindow(WindowConfig config, PageHooks hooks)
      : config_(std::move(config)), hooks_(std::move(hooks)), visible_(config_.visible) {}

  const std::string& label() const override { return config_.label; }
  Status show() override {
    calls.push_back("show");
    visible_ = true;
    return {};
  }
  Status hide() override {
    calls.push_back("hide");
    visible_ = false;
    return {};
  }
  Status minimize() override {
    calls.push_back("minimize");
    return {};
  }
  bool is_visible() const override { return visible_; }
  Status set_icon(const RgbaImage& icon) override {
    calls.push_back("set_icon " + std::to_string(icon.width) + "x" + std::to_string(icon.height));
    return {};
  }
  void send_event(std::string_view event, std::string_view payload_json) override {
    events.emplace_back(std::string(event), std::string(payload_json));
  }
  void* native_handle() override { return this; }

  // What the page would post; `reply` receives the envelope.
  void post(std::string message, std::function<void(std::string)> reply) {
    // Calls the hook directly, not through the dispatch queue.
    hooks_.on_message(std::move(message), std::move(reply));
  }
  void commit_new_page() { hooks_.on_page_committed(); }

  const WindowConfig& config() const { return config_; }
  const PageHooks& hooks() const { return hooks_; }

  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::string>> events;

 private:
  WindowConfig config_;
  PageHooks hooks_;
  bool visible_;
};

// The mutex guards only the queue, so dispatch() may come from other threads; the remaining
// members belong to the thread that calls run().
class FakeBackend final : public UiBackend {
 public:
  void dispatch(std::function<void()> task) override {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }

  Result<Window*> create_window(const WindowConfig& config, PageHooks hooks) override {
    // A non-empty create_failure makes creation fail with that text and leaves windows unchanged.
    if (!create_failure.empty()) {
      return error(create_failure);
    }
    windows.push_back(std::make_unique<FakeWindow>(config, std::move(hooks)));
    // The backend keeps ownership. The pointer stays valid as windows grows, since growth moves
    // the unique_ptrs and not the windows.
    return windows.back().get();
  }

  // Runs queued tasks until quit(); returns -1 when the queue runs dry first.
  int run() override {
    // Checked before each task, so tasks still queued at quit() stay unrun.
    while (!quit_) {
      std::function<void()> task;
      {
        // Released before the task runs; otherwise a task calling dispatch() would deadlock on
        // this non-recursive mutex.
        const std::lock_guard lock(mutex_);
        if (queue_.empty()) {
          return -1;
        }
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
    return exit_code_;
  }

  void quit(int exit_code) override {
    quit_ = true;
    exit_code_ = exit_code;
  }

  std::string create_failure;
  std::vector<std::unique_ptr<FakeWindow>> windows;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool quit_ = false;
  int exit_code_ = 0;
};

}  // namespace orlu::shell::testing
