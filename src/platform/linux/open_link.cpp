#include "platform/open_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/linux/system_error.h"
#include "platform/thread.h"

extern char** environ;

namespace orlu::platform {

Status open_with_default_application(std::string_view link) {
  std::string program = "xdg-open";
  std::string argument(link);
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    return error("cannot prepare the program start");
  }
  // The helper reads nothing from us.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    return linux_impl::system_error(failed);
  }
  auto reaper = spawn_thread("orlu-open-link", 0, [child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  });
  if (reaper) {
    reaper->detach();
  }
  return {};
}

}  // namespace orlu::platform
