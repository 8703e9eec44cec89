/*
 * Answers questions about running processes from entries under /proc, read afresh on each call, so
 * a process may vanish between two calls. The kernel can reuse a pid, so list() pairs it with the
 * start time, and is_alive() and age_seconds() compare that pair with a new stat read.
 * image_path() and first_argument() take a pid alone and cannot notice such a reuse.
 */
#include "platform/processes.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/linux/proc_stat.h"
#include "platform/linux/regular_file.h"
#include "platform/linux/system_error.h"

namespace orlu::platform {
namespace {

// Longest image path asked for, as on the system where the game usually runs.
constexpr std::size_t kImagePathBytes = 32768;
// A stat line is well below this even with the longest command name.
constexpr std::size_t kStatBytes = 4096;

std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes) {
  linux_impl::OpenedForReading opened = linux_impl::open_regular_file(path);
  if (opened.outcome != linux_impl::OpenedForReading::Outcome::ok)
    return std::nullopt;
  std::string content;
  if (!linux_impl::read_up_to(opened.fd.get(), max_bytes, content))
    return std::nullopt;
  return content;
}

// Reads "/proc/<pid>/stat".
std::optional<linux_impl::StatLine> read_stat(std::uint32_t pid) {
  const auto text = read_small_file("/proc/" + std::to_string(pid) + "/stat", kStatBytes);
  if (!text)
    return std::nullopt;
  return linux_impl::parse_stat_line(*text);
}

// A zombie keeps its stat entry until its parent collects it, so a readable entry alone does not
// prove that the process runs.
bool has_exited(char state) {
  return state == 'Z' || state == 'X' || state == 'x';
}

std::optional<std::uint32_t> parse_pid(std::string_view name) {
  std::uint32_t pid = 0;
  const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
  // The whole name must be digits, which skips entries such as "self" and would refuse "12a".
  if (name.empty() || parsed.ec != std::errc() || parsed.ptr != name.data() + name.size())
    return std::nullopt;
  return pid;
}

class LinuxProcessTable final : public ProcessTable {
 public:
  Result<std::vector<ProcessEntry>> list() override {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir)
      return linux_impl::system_error(errno);
    std::vector<ProcessEntry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
      const auto pid = parse_pid(entry->d_name);
      if (!pid)
        continue;
      // A process that ends meanwhile simply drops out of the list.
      const auto stat = read_stat(*pid);
      if (!stat || has_exited(stat->state))
        continue;
      entries.push_back(ProcessEntry{{*pid, stat->start_time}});
    }
    // readdir promises no order; sorting by pid makes the result independent of it.
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.id.pid < b.id.pid; });
    return entries;
  }

  std::optional<Path> image_path(std::uint32_t pid) override {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(kImagePathBytes, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    // readlink cuts a long target silently and adds no terminator, so a completely filled buffer
    // counts as possibly cut and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
      return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return Path(target);
  }

  std::optional<std::string> first_argument(std::uint32_t pid) override {
    const auto text = read_small_file("/proc/" + std::to_string(pid) + "/cmdline", kImagePathBytes);
    if (!text)
      return std::nullopt;
    std::string first = text->substr(0, text->find('\0'));
    if (first.empty())
      return std::nullopt;
    return first;
  }

  bool is_alive(const ProcessIdentity& process) override {
    const auto stat = read_stat(process.pid);
    return stat && !has_exited(stat->state) && stat->start_time == process.start_time;
  }

  // Unlike is_alive(), this does not look at the state, so a zombie still has an age.
  std::optional<std::uint32_t> age_seconds(const ProcessIdentity& process) override {
    const auto stat = read_stat(process.pid);
    if (!stat || stat->start_time != process.start_time)
      return std::nullopt;
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticks_per_second <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
      return std::nullopt;
    // Both values become whole seconds since boot: at 100 ticks per second, a start of 12345 ticks
    // gives 123, and a clock at 200 s gives an age of 77.
    const auto started = stat->start_time / static_cast<std::uint64_t>(ticks_per_second);
    const auto current = static_cast<std::uint64_t>(now.tv_sec);
    // The subtraction below is unsigned and would wrap to a huge age.
    if (current < started)
      return std::nullopt;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(current - started, std::numeric_limits<std::uint32_t>::max()));
  }
};

}  // namespace

// The table has no data members, so callers share one instance, built on the first call.
ProcessTable& real_process_table() {
  static LinuxProcessTable instance;
  return instance;
}

}  // namespace orlu::platform
