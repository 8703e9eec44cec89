#include "platform/open_link.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/child_environment.h"
#include "platform/linux/eintr.h"
#include "platform/linux/system_error.h"
#include "platform/thread.h"

namespace orlu::platform {

namespace {

Status exit_outcome(const std::string& helper, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return {};
  }
  if (WIFEXITED(status)) {
    return error(helper + " exited with status " + std::to_string(WEXITSTATUS(status)));
  }
  return error(helper + " ended by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace

void open_with_default_application(std::string_view link, OpenLinkDone done) {
  open_with_helper("xdg-open", link, std::move(done));
}

void open_with_helper(const std::string& helper, std::string_view link, OpenLinkDone done) {
  std::string program = helper;
  std::string argument(link);
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    done(error("cannot prepare the program start"));
    return;
  }
  // The helper reads nothing from us.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The helper and the browser it starts get the user's environment, not the program's own
  // settings of its web engine.
  std::vector<std::string> environment = environment_for_started_programs();
  std::vector<char*> envp = entry_pointers(environment);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    done(linux_impl::system_error(failed));
    return;
  }
  // Owned by nobody: it ends when the helper exits, after handing on its outcome.
  auto reaper = spawn_thread("orlu-open-link", 0, [child, helper, done] {
    int status = 0;
    const pid_t waited = linux_impl::retry_on_eintr([&] { return ::waitpid(child, &status, 0); });
    done(waited < 0 ? Status(linux_impl::system_error(errno)) : exit_outcome(helper, status));
  });
  if (!reaper) {
    // Nobody can wait for the helper now: it stays unreaped until the program ends.
    done(error("cannot wait for " + helper + ": " + reaper.error()));
    return;
  }
  reaper->detach();
}

}  // namespace orlu::platform
