// Restarts itself once: the first run opens a file without close-on-exec and restarts; the
// second writes to OUT_DIR/result whether that descriptor survived and what arguments it got.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process_restart.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    return 2;
  }
  const std::string out = argv[1];
  const char* kept = std::getenv("ORLU_RESTART_PROBE_FD");
  if (kept == nullptr) {
    const int fd = ::open((out + "/kept").c_str(), O_WRONLY | O_CREAT, 0600);
    ::setenv("ORLU_RESTART_PROBE_FD", std::to_string(fd).c_str(), 1);
    auto executable = orlu::platform::current_executable_path();
    if (!executable) {
      std::ofstream(out + "/result") << "no path: " << executable.error();
      return 1;
    }
    const orlu::Status failed = orlu::platform::restart_process(*executable);
    std::ofstream(out + "/result") << "restart failed: " << failed.error();
    return 1;
  }
  const int fd = std::atoi(kept);
  std::string report = ::fcntl(fd, F_GETFD) == -1 ? "closed" : "open";
  for (int i = 1; i < argc; ++i) {
    report += std::string(" [") + argv[i] + "]";
  }
  std::ofstream(out + "/result") << report;
  return 0;
}
