/*
 * Exercises atomic file replacement and bounded reading against a real temporary folder. The
 * checks read back through real_file_system(), even where FaultyFileSystem was given to the
 * replacement, so they see what is on disk. Counting a folder's entries reveals a temporary left
 * behind. The read-only folder case forks a child that gives up root's permission overrides and
 * sends its result back through a pipe, so the parent process keeps its own capabilities.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/executable_install.h"

#include "testing/faulty_file_system.h"
#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

using orlu::testing::FaultyFileSystem;
using orlu::testing::FileOp;

// Direct entries only, but dot files count too, so a leftover such as ".t2.tmp" raises the total.
std::size_t entries_in(const Path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

TEST(AtomicFile, WritesNewFileAndCreatesFolders) {
  orlu::testing::TempDir dir;
  const Path target = dir.path() / "a" / "b" / "data.json";
  ASSERT_TRUE(replace_file_atomically(real_file_system(), target, "new", ".data.1.tmp", "x"));
  EXPECT_EQ(*real_file_system().read_file(target, 100), "new");
  EXPECT_EQ(entries_in(target.parent_path()), 1u);
}

TEST(AtomicFile, ReplacesExistingFile) {
  orlu::testing::TempDir dir;
  const Path target = dir.path() / "data.json";
  ASSERT_TRUE(replace_file_atomically(real_file_system(), target, "old", ".t1.tmp", "x"));
  ASSERT_TRUE(replace_file_atomically(real_file_system(), target, "new", ".t2.tmp", "x"));
  EXPECT_EQ(*real_file_system().read_file(target, 100), "new");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicFile, EveryFailureKeepsTheOldFileAndLeavesNoTemporary) {
  // The folder already exists in every round, yet a failing create_directories must still surface,
  // so the replacement has to make that call each time.
  for (FileOp op : {FileOp::create_directories, FileOp::write_new, FileOp::rename}) {
    orlu::testing::TempDir dir;
    const Path target = dir.path() / "data.json";
    ASSERT_TRUE(replace_file_atomically(real_file_system(), target, "old", ".t1.tmp", "x"));
    FaultyFileSystem faulty;
    faulty.failing = {op};
    const Status status = replace_file_atomically(faulty, target, "new", ".t2.tmp", "x");
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "injected failure");
    EXPECT_EQ(*real_file_system().read_file(target, 100), "old");
    EXPECT_EQ(entries_in(dir.path()), 1u) << static_cast<int>(op);
  }
}

TEST(AtomicFile, FailedFolderFlushStillSucceeds) {
  orlu::testing::TempDir dir;
  FaultyFileSystem faulty;
  faulty.failing = {FileOp::sync_directory};
  EXPECT_TRUE(replace_file_atomically(faulty, dir.path() / "f", "x", ".f.tmp", "x"));
}

TEST(AtomicFile, TargetWithoutParentFails) {
  // "bare" has an empty parent_path(), so there is no folder to work in; the last argument is the
  // error text for this case.
  const Status status = replace_file_atomically(real_file_system(), "bare", "x", ".t", "no parent");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "no parent");
}

// Drops the effective capabilities that let root pass file permission checks (an unprivileged
// user has none of them); whether that worked.
bool drop_permission_overrides() {
  // Process 0 means the calling thread. Version 3 splits the capability bits over two 32-bit
  // elements, hence the array.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0)
    return false;
  // CAP_DAC_OVERRIDE is 1 and CAP_DAC_READ_SEARCH is 2, so both bits lie in the first element and
  // the mask clears 0b110. The other bits go back as capget gave them.
  data[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `check` in a forked child that has dropped those capabilities and returns the text it
// gives; none when the child could not drop them.
std::optional<std::string> run_without_permission_overrides(
    const std::function<std::string()>& check) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0)
    return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    // Status 2 is kept for this case, so the parent can tell it from a failed write, which ends
    // with 1. _exit leaves out the exit handlers and buffers inherited from the parent.
    if (!drop_permission_overrides())
      ::_exit(2);
    const std::string text = check();
    const bool written =
        ::write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string text;
  char buffer[256];
  // Ends only because the parent closed its own write end above; otherwise read would never report
  // the end. Reading comes before waitpid so that a text larger than the pipe's buffer cannot
  // leave both sides waiting.
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  int status = 0;
  // A failed fork also gets here: with no writer left the loop above ends at once, and the
  // negative child is caught first.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 2)
    return std::nullopt;
  return text;
}

// Checked as an unprivileged user would meet it, also when the tests run as root.
TEST(AtomicFile, ReadOnlyFolderGivesTheSystemText) {
  orlu::testing::TempDir dir;
  // Without owner write the folder can be listed and entered, but no file can be created in it.
  // The count at the end needs the read bit.
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // The lambda runs in the child's copy of memory, so its outcome has to come back as text; a
  // variable set there would not change here.
  const std::optional<std::string> error = run_without_permission_overrides([&] {
    const Status status =
        replace_file_atomically(real_file_system(), dir.path() / "f", "x", ".f.tmp", "x");
    return status ? std::string("written") : status.error();
  });
  if (!error)
    GTEST_SKIP() << "cannot drop the capabilities that override file permissions";
  EXPECT_NE(error->find("Permission denied"), std::string::npos) << *error;
  EXPECT_EQ(entries_in(dir.path()), 0u);
}

TEST(Files, ReadRefusesFilesAboveTheLimit) {
  orlu::testing::TempDir dir;
  const Path file = dir.path() / "f";
  // Five bytes: a limit of 5 still reads them and 4 does not, so the limit is inclusive.
  ASSERT_TRUE(real_file_system().write_new_file(file, "12345"));
  EXPECT_EQ(*real_file_system().read_file(file, 5), "12345");
  const auto refused = real_file_system().read_file(file, 4);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "file is too large");
}

TEST(Files, WriteNewRefusesAnExistingFile) {
  orlu::testing::TempDir dir;
  const Path file = dir.path() / "f";
  ASSERT_TRUE(real_file_system().write_new_file(file, "a"));
  EXPECT_FALSE(real_file_system().write_new_file(file, "b"));
  EXPECT_EQ(*real_file_system().read_file(file, 5), "a");
}

TEST(Files, ReadRefusesPipesDevicesAndFoldersWithoutBlocking) {
  orlu::testing::TempDir dir;
  const Path lonely_fifo = dir.path() / "registry.vdf";
  ASSERT_EQ(::mkfifo(lonely_fifo.c_str(), 0600), 0);
  // A pipe with a writer that never writes would block a plain read as well as a plain open.
  const Path fed_fifo = dir.path() / "installation-id";
  ASSERT_EQ(::mkfifo(fed_fifo.c_str(), 0600), 0);
  // On Linux, opening a FIFO with O_RDWR does not wait for a peer, and the descriptor counts as
  // its writer until it is closed.
  const int writer_side = ::open(fed_fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer_side, 0);
  for (const Path& path : {lonely_fifo, fed_fifo, Path("/dev/zero"), dir.path()}) {
    const auto refused = real_file_system().read_file(path, 1 << 20);
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error(), "not a regular file") << path;
  }
  ::close(writer_side);
}

}  // namespace
}  // namespace orlu::platform
