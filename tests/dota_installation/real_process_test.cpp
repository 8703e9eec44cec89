// The real process table against a real process: a copy of a small program named like the
// native game, started from a temporary installation folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "dota_installation/dota_process.h"
#include "dota_installation/installation_search.h"
#include "dota_installation/process_image.h"
#include "testing/faulty_file_system.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace orlu::dota {
namespace {

namespace fs = std::filesystem;
using platform::Path;

// The real table seen through one process only, since other game stand-ins may run meanwhile.
class OnlyOneProcess : public platform::ProcessTable {
 public:
  explicit OnlyOneProcess(std::uint32_t pid) : pid_(pid) {}
  Result<std::vector<platform::ProcessEntry>> list() override {
    auto all = real().list();
    if (!all)
      return all;
    std::erase_if(*all, [&](const platform::ProcessEntry& e) { return e.id.pid != pid_; });
    return all;
  }
  std::optional<Path> image_path(std::uint32_t pid) override { return real().image_path(pid); }
  std::optional<std::string> first_argument(std::uint32_t pid) override {
    return real().first_argument(pid);
  }
  bool is_alive(const platform::ProcessIdentity& p) override { return real().is_alive(p); }
  std::optional<std::uint32_t> age_seconds(const platform::ProcessIdentity& p) override {
    return real().age_seconds(p);
  }

 private:
  static platform::ProcessTable& real() { return platform::real_process_table(); }
  std::uint32_t pid_;
};

TEST(RealProcessTable, FindsTheGameWithItsPathAndAgeAndSeesItGoneAfterKill) {
  testing::TempDir dir;
  const Path root = dir.path() / "steamapps" / "common" / "dota 2 beta";
  const Path binary = root / "game" / "bin" / "linuxsteamrt64" / "dota2";
  fs::create_directories(binary.parent_path());
  fs::copy_file("/bin/sleep", binary);
  fs::permissions(binary, fs::perms::owner_all);

  pid_t child = 0;
  std::string program = binary.string();
  std::string seconds = "300";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
  const auto pid = static_cast<std::uint32_t>(child);

  OnlyOneProcess table(pid);
  const DotaProcess found = find_dota_process(table);
  ASSERT_TRUE(found.running);
  EXPECT_EQ(found.pid, pid);
  ASSERT_TRUE(found.image_path);
  EXPECT_EQ(fs::canonical(*found.image_path), fs::canonical(binary));
  const auto identity = *found.identity();
  EXPECT_TRUE(table.is_alive(identity));
  EXPECT_TRUE(table.age_seconds(identity).has_value());

  // The same ID with another start time is another process: not alive, no age.
  platform::ProcessIdentity reused = identity;
  reused.start_time += 1;
  EXPECT_FALSE(table.is_alive(reused));
  EXPECT_FALSE(table.age_seconds(reused).has_value());

  testing::FaultyFileSystem files;
  const auto installation = find_dota_in_steam_libraries(found.image_path, {}, files);
  ASSERT_TRUE(installation);
  EXPECT_EQ(fs::canonical(installation->root), fs::canonical(root));
  EXPECT_TRUE(installation->running);

  // Killed but not yet reaped (a zombie) already counts as gone.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(table.is_alive(identity));
  EXPECT_FALSE(find_dota_process(table).running);

  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(table.is_alive(identity));
  EXPECT_FALSE(table.age_seconds(identity).has_value());
  EXPECT_FALSE(find_dota_process(table).running);
}

TEST(RealProcessTable, TheGameUnderWineIsKnownByTheWindowsImageItsLoaderRuns) {
  testing::TempDir dir;
  const Path loader = dir.path() / "wine64-preloader";
  fs::copy_file("/bin/sleep", loader);
  fs::permissions(loader, fs::perms::owner_all);

  pid_t child = 0;
  std::string program = "C:\\games\\dota 2 beta\\game\\bin\\win64\\dota2.exe";
  std::string seconds = "300";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  ASSERT_EQ(posix_spawn(&child, loader.c_str(), nullptr, nullptr, argv, environ), 0);
  const auto pid = static_cast<std::uint32_t>(child);

  OnlyOneProcess table(pid);
  // The spawner returns once the new program replaces the old one, a moment before the kernel
  // has laid out its arguments: wait for them (a readiness wait, not a measured time; the bound
  // only ends a failing test).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!table.first_argument(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(table.first_argument(pid), program);
  EXPECT_EQ(process_image_name(table, pid), "dota2.exe");
  const DotaProcess found = find_dota_process(table);
  EXPECT_EQ(found.pid, pid);
  EXPECT_FALSE(found.image_path);

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(find_dota_process(table).running);
}

}  // namespace
}  // namespace orlu::dota
