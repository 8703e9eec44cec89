// An Xvfb X server of the test's own on a display number it picks itself (-displayfd), so
// window tests run in parallel on a machine without a display. Stopped with the object.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orlu::testing {

// The full path of a program found on PATH, or empty.
inline std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path == nullptr ? "/usr/bin" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
  }
  return {};
}

inline bool program_on_path(const std::string& name) {
  return !find_in_path(name).empty();
}

// This process's environment with `extra_env` ("NAME=value") taking the place of the same names.
inline std::vector<std::string> child_environment(const std::vector<std::string>& extra_env) {
  std::vector<std::string> out(extra_env);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    bool replaced = false;
    for (const std::string& extra : extra_env) {
      replaced = replaced || text.substr(0, text.find('=')) == extra.substr(0, extra.find('='));
    }
    if (!replaced) {
      out.push_back(text);
    }
  }
  return out;
}

// The null-terminated pointer array exec and spawn take; valid while `texts` lives unchanged.
inline std::vector<char*> c_string_array(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const std::string& text : texts) {
    out.push_back(const_cast<char*>(text.c_str()));
  }
  out.push_back(nullptr);
  return out;
}

// Runs a program with arguments (no shell) and waits for it; its exit status, or -1.
inline int run_program(const std::vector<std::string>& argv,
                       const std::vector<std::string>& extra_env = {}) {
  const std::vector<std::string> env_text = child_environment(extra_env);
  std::vector<char*> args = c_string_array(argv);
  std::vector<char*> env = c_string_array(env_text);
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

// Forks and runs `args` (with `env`, or this process's environment when empty) as a child that
// dies with the test, even when the test crashes. Its standard input and output are /dev/null,
// its standard error is `stderr_fd` (or /dev/null, which keeps ctest from waiting on holders of
// the test's output), and of its other descriptors only `keep_fd` stays open. -1 on failure.
inline pid_t spawn_test_child(const std::vector<std::string>& args,
                              const std::vector<std::string>& env = {}, int keep_fd = -1,
                              int stderr_fd = -1) {
  std::vector<char*> argv = c_string_array(args);
  std::vector<char*> envp = c_string_array(env);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(stderr_fd >= 0 ? stderr_fd : null, 2);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) {
        close(fd);
      }
    }
    execve(argv[0], argv.data(), env.empty() ? environ : envp.data());
    _exit(127);
  }
  return pid;
}

// A server process that writes one line (its display, its address) to a descriptor it is given
// once it accepts clients. `args` name that descriptor as "{fd}".
struct ReadyServer {
  pid_t pid = -1;
  std::string line;
};

inline std::optional<ReadyServer> start_ready_server(const std::string& program,
                                                     std::vector<std::string> args) {
  int ready[2];
  if (pipe(ready) != 0) {
    return std::nullopt;
  }
  for (std::string& arg : args) {
    if (const std::size_t at = arg.find("{fd}"); at != std::string::npos) {
      arg.replace(at, 4, std::to_string(ready[1]));
    }
  }
  args.insert(args.begin(), program);
  const pid_t pid = spawn_test_child(args, {}, ready[1]);
  close(ready[1]);
  if (pid < 0) {
    close(ready[0]);
    return std::nullopt;
  }
  ReadyServer server{pid, {}};
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') {
    server.line += c;
  }
  close(ready[0]);
  return server;
}

// Ends a server started above and waits for it.
inline void stop_ready_server(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

class XvfbServer {
 public:
  // Starts Xvfb; nothing when it is not installed, and nothing with a test failure when it is
  // installed but does not come up (a broken server is a failure, not a reason to skip).
  static std::unique_ptr<XvfbServer> start() {
    const std::string program = find_in_path("Xvfb");
    if (program.empty()) {
      return nullptr;
    }
    // Xvfb writes the display number and a newline once it accepts clients.
    std::optional<ReadyServer> started = start_ready_server(
        program,
        {"-displayfd", "{fd}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"});
    if (!started) {
      ADD_FAILURE() << "cannot start " << program;
      return nullptr;
    }
    std::unique_ptr<XvfbServer> server(new XvfbServer(started->pid, ":" + started->line));
    if (started->line.empty()) {
      ADD_FAILURE() << program << " ended before it named its display";
      return nullptr;
    }
    return server;
  }

  ~XvfbServer() { stop_ready_server(pid_); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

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
