// Runs posted tasks one at a time, in posting order, on one thread of its own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/thread.h"
#include "support/result.h"

namespace orlu::app {

class TaskQueue {
 public:
  virtual ~TaskQueue() = default;
  // Queues `task` and returns at once. Any thread.
  virtual void post(std::function<void()> task) = 0;
};

class SerialWorker final : public TaskQueue {
 public:
  // Starts the worker thread; fails with "failed to spawn thread" and the system's text.
  static Result<std::unique_ptr<SerialWorker>> start(std::string thread_name);
  // Runs the tasks already posted, then joins the thread.
  ~SerialWorker() override;

  void post(std::function<void()> task) override;

 private:
  SerialWorker() = default;
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  // Optional: a default-constructed Thread needs its private handle type complete.
  std::optional<platform::Thread> thread_;
};

}  // namespace orlu::app
