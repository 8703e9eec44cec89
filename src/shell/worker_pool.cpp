/*
 * Runs posted tasks on threads started on demand, with one mutex guarding the queue, the idle
 * count, the stop flag and the thread list. Posting queues a task and may start a thread; each
 * thread loops, taking the front task and running it unlocked until the destructor sets the flag
 * and wakes it.
 */
#include "shell/worker_pool.h"

#include <exception>

#include "support/diagnostics.h"

namespace orlu::shell {

WorkerPool::WorkerPool(std::string thread_name, std::size_t limit)
    : name_(std::move(thread_name)), limit_(limit == 0 ? 1 : limit) {}

WorkerPool::~WorkerPool() {
  std::vector<platform::Thread> threads;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
    // The threads are joined without the lock, because each needs it to wake and see the flag.
    threads = std::move(threads_);
  }
  wake_.notify_all();
  for (platform::Thread& thread : threads) {
    thread.join();
  }
}

Status WorkerPool::post(std::function<void()> task) {
  const std::lock_guard lock(mutex_);
  if (stopping_) {
    return error("the workers have stopped");
  }
  queue_.push_back(std::move(task));
  // Each idle thread takes one waiting task; start another only for tasks beyond them.
  if (queue_.size() > idle_ && threads_.size() < limit_) {
    auto started = platform::spawn_thread(name_, 0, [this] { work(); });
    if (started) {
      threads_.push_back(std::move(*started));
    } else if (threads_.empty()) {
      // The lock has been held since the push, so the last entry is still this task.
      queue_.pop_back();
      return Error{started.error()};
    }
  }
  wake_.notify_one();
  return {};
}

std::size_t WorkerPool::threads() const {
  const std::lock_guard lock(mutex_);
  return threads_.size();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) {
      return;
    }
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (const std::exception& failure) {
      write_diagnostic_line("SHELL_WORKER_TASK_FAILED thread=" + name_ +
                            " error=" + failure.what());
    } catch (...) {
      write_diagnostic_line("SHELL_WORKER_TASK_FAILED thread=" + name_ + " error=unknown");
    }
    // Destroys the task's captures before the lock is retaken, so a destructor among them may call
    // back into the pool.
    task = nullptr;
    lock.lock();
  }
}

}  // namespace orlu::shell
