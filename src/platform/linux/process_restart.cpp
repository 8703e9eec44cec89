#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_environment.h"
#include "platform/linux/regular_file.h"
#include "platform/linux/system_error.h"
#include "platform/process_restart.h"

namespace orlu::platform {

namespace {

// The kernel's limit on the arguments of one program is far below this.
constexpr std::size_t kMaxArgumentBytes = 16 * 1024 * 1024;

// Marks every open descriptor above the standard error close-on-exec.
void close_descriptors_on_exec() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    for (int fd = 3; fd < 65536; ++fd) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return;
  }
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) {
      continue;
    }
    const int descriptor = static_cast<int>(fd);
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0) {
      ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC);
    }
  }
  ::closedir(folder);
}

Result<std::vector<std::string>> own_arguments() {
  // Read with plain reads: GCC 12 warns falsely (-Wnull-dereference) on the stream iterators in
  // release builds.
  linux_impl::OpenedForReading opened = linux_impl::open_regular_file("/proc/self/cmdline");
  std::string text;
  if (opened.outcome != linux_impl::OpenedForReading::Outcome::ok ||
      !linux_impl::read_up_to(opened.fd.get(), kMaxArgumentBytes, text)) {
    return error("cannot read the program's arguments");
  }
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return arguments;
}

}  // namespace

Result<Path> current_executable_path() {
  std::error_code failure;
  Path path = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) {
    return Error{"cannot find the program's file: " + failure.message()};
  }
  return path;
}

Status restart_process(const Path& executable) {
  auto arguments = own_arguments();
  if (!arguments) {
    return Error{arguments.error()};
  }
  if (arguments->empty()) {
    arguments->push_back(executable.string());
  }
  std::vector<char*> argv;
  for (std::string& argument : *arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  // The new run starts from the user's environment and adds the program's own settings itself.
  std::vector<std::string> environment = environment_for_started_programs();
  std::vector<char*> envp = entry_pointers(environment);
  close_descriptors_on_exec();
  ::execve(executable.c_str(), argv.data(), envp.data());
  return Error{"cannot restart the program: " + linux_impl::system_error(errno).text};
}

}  // namespace orlu::platform
