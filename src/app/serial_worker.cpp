/*
 * Passes tasks from posting threads to one worker thread through a queue guarded by a mutex.
 * Destruction sets a stop flag, and the worker returns only when it finds the queue empty.
 */
#include "app/serial_worker.h"

namespace orlu::app {

Result<std::unique_ptr<SerialWorker>> SerialWorker::start(std::string thread_name) {
  std::unique_ptr<SerialWorker> worker(new SerialWorker());
  SerialWorker* raw = worker.get();
  // The thread keeps a raw pointer to the worker, which stays valid because the destructor joins
  // the thread before the members go.
  Result<platform::Thread> thread =
      platform::spawn_thread(std::move(thread_name), 0, [raw] { raw->run(); });
  if (!thread) {
    return error("failed to spawn thread: " + thread.error());
  }
  worker->thread_.emplace(std::move(*thread));
  return worker;
}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard<std::mutex> held(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_) {
    thread_->join();
  }
}

void SerialWorker::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> held(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SerialWorker::run() {
  std::unique_lock<std::mutex> held(mutex_);
  for (;;) {
    wake_.wait(held, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) {
      return;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // The lock is dropped while the task runs, so that other threads, or the task itself, can post
    // meanwhile.
    held.unlock();
    task();
    held.lock();
  }
}

}  // namespace orlu::app
