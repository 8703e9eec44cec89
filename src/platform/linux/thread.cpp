#include <pthread.h>

#include <exception>

#include "platform/linux/system_error.h"
#include "platform/thread.h"
#include "support/diagnostics.h"

namespace orlu::platform {

struct Thread::Handle {
  pthread_t id;
};

namespace {

struct Start {
  std::string name;
  std::function<void()> body;
};

// A body that throws ends its own thread with one diagnostic line instead of the whole program
// (an exception leaving a thread calls std::terminate). A lock it held on the way out is
// poisoned by then, so the state it guarded stays refused.
void* thread_main(void* raw) {
  std::unique_ptr<Start> start(static_cast<Start*>(raw));
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  try {
    start->body();
  } catch (const std::exception& failure) {
    write_diagnostic_line("thread_failed name=" + start->name + " error=" + failure.what());
  } catch (...) {
    write_diagnostic_line("thread_failed name=" + start->name + " error=unknown exception");
  }
  return nullptr;
}

}  // namespace

Thread::Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

Thread::~Thread() {
  join();
}

void Thread::join() {
  if (handle_) {
    pthread_join(handle_->id, nullptr);
    handle_.reset();
  }
}

void Thread::detach() {
  if (handle_) {
    pthread_detach(handle_->id);
    handle_.reset();
  }
}

Result<Thread> spawn_thread(std::string name, std::size_t stack_bytes, std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (stack_bytes != 0) {
    if (const int code = pthread_attr_setstacksize(&attributes, stack_bytes); code != 0) {
      pthread_attr_destroy(&attributes);
      return linux_impl::system_error(code);
    }
  }
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  pthread_t id{};
  const int code = pthread_create(&id, &attributes, thread_main, start.get());
  pthread_attr_destroy(&attributes);
  if (code != 0) {
    return linux_impl::system_error(code);
  }
  start.release();  // Owned by the new thread now.
  Thread thread;
  thread.handle_ = std::make_unique<Thread::Handle>(Thread::Handle{id});
  return thread;
}

}  // namespace orlu::platform
