// Waiting until another thread of this process sits in a given system call, read from its /proc
// entry: a test that means to act on a thread blocked in, say, accept acts only once it is.
#pragma once

#include <dirent.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orlu::testing {

// The calling thread's id, as /proc names it.
inline pid_t current_thread_id() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The ids of this process's threads named `name`.
inline std::vector<pid_t> threads_named(std::string_view name) {
  std::vector<pid_t> found;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) {
    return found;
  }
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    std::string comm;
    std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
    if (comm == name) {
      found.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
    }
  }
  ::closedir(tasks);
  return found;
}

// The system call the thread `tid` of this process waits in; empty while it runs, or when the
// system does not tell.
inline std::optional<long> system_call_of(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  if (!(file >> number) || number < 0) {
    return std::nullopt;
  }
  return number;
}

// Waits until one of the threads `threads()` gives sits in one of `calls` (with a far safety
// bound: false when it never did).
template <typename Threads>
bool until_in_system_call(Threads threads, const std::vector<long>& calls) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    for (const pid_t tid : threads()) {
      const std::optional<long> call = system_call_of(tid);
      for (const long wanted : calls) {
        if (call == wanted) {
          return true;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The calls a thread waiting on handles may sit in: poll, or ppoll where the system has no poll.
inline std::vector<long> poll_calls() {
#ifdef SYS_poll
  return {SYS_poll, SYS_ppoll};
#else
  return {SYS_ppoll};
#endif
}

}  // namespace orlu::testing
