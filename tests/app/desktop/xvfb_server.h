// A private X server for one test: Xvfb picks a free display number itself (-displayfd), so
// tests running in parallel never share a display. Tests skip when Xvfb is not installed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace orlu::testing {

inline bool program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return false;
}

// Runs a program with arguments (no shell) and waits for it; its exit status, or -1.
inline int run_program(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_text(extra_env);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    env_text.emplace_back(*entry);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : env_text) {
    env.push_back(const_cast<char*>(entry.c_str()));
  }
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0) {
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

class XvfbServer {
 public:
  // None when Xvfb is missing or does not start.
  static std::optional<XvfbServer> start() {
    if (!program_on_path("Xvfb")) {
      return std::nullopt;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd_text = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
      number.push_back(c);
    }
    close(fds[0]);
    if (pid < 0 || number.empty()) {
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
      return std::nullopt;
    }
    return XvfbServer(pid, ":" + number);
  }

  XvfbServer(XvfbServer&& other) noexcept : pid_(other.pid_), display_(other.display_) {
    other.pid_ = -1;
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  XvfbServer& operator=(XvfbServer&&) = delete;
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& display() const { return display_; }

  // Sends key presses through XTEST, as a user would type them ("ctrl+shift+d").
  int xdotool_key(const std::string& keys) const {
    return run_program({"xdotool", "key", keys}, {"DISPLAY=" + display_});
  }

 private:
  XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

}  // namespace orlu::testing
