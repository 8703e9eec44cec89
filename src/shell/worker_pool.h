// A bounded set of worker threads that run posted tasks in the order they were posted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "support/result.h"

namespace orlu::shell {

// At most `limit` threads, started when a task waits and no thread is free; the pool owns them
// and they end with it. Tasks that block hold their thread, so later tasks wait for a free one.
class WorkerPool {
 public:
  WorkerPool(std::string thread_name, std::size_t limit);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Stops the pool: tasks still waiting are dropped unrun, running ones are waited for, and
  // every thread is joined. The owner ends blocking tasks first.
  ~WorkerPool();

  // Any thread. Fails only when no thread runs and none can be started; the task is then
  // dropped.
  Status post(std::function<void()> task);

  // Threads started so far (never more than the limit).
  std::size_t threads() const;

 private:
  void work();

  const std::string name_;
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<platform::Thread> threads_;
};

}  // namespace orlu::shell
