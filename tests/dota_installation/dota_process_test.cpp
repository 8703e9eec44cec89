/*
 * Checks how a running game is recognised, first by its bare name, then by the image name worked
 * out for one process, then by a search through a whole process table. The last two steps run on
 * FakeProcessTable, whose public members each test fills in, so no real process is involved. The
 * image name comes from the executable's path, or from the first argument when the path is unknown
 * or belongs to a Wine loader.
 */
#include "dota_installation/dota_process.h"

#include "dota_installation/process_image.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace orlu::dota {
namespace {

using platform::Path;
using platform::ProcessEntry;

TEST(IsDotaProcessName, WindowsNameInAnyCaseOrTheNativeName) {
  struct Case {
    const char* name;
    bool game;
  };
  // Only the .exe name is matched without regard to case; the native name must be exact, so
  // "Dota2" is refused. Nothing is trimmed: a trailing space makes either name fail.
  const Case cases[] = {
      {"dota2.exe", true},   {"DOTA2.EXE", true},   {"Dota2.Exe", true},  {"dota2", true},
      {"dota2.exe ", false}, {"dota2.ex", false},   {"dota2.com", false}, {"Dota2", false},
      {"dota2 ", false},     {"xdota2.exe", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_dota_process_name(c.name), c.game) << '"' << c.name << '"';
}

class FakeProcessTable : public platform::ProcessTable {
 public:
  bool list_fails = false;
  std::vector<ProcessEntry> entries;
  // Keyed by pid. A pid without an entry stands for a process whose executable cannot be queried.
  std::map<std::uint32_t, Path> paths;
  std::map<std::uint32_t, std::string> arguments;

  Result<std::vector<ProcessEntry>> list() override {
    if (list_fails)
      return error("no snapshot");
    return entries;
  }
  std::optional<Path> image_path(std::uint32_t pid) override {
    auto it = paths.find(pid);
    if (it == paths.end())
      return std::nullopt;
    return it->second;
  }
  std::optional<std::string> first_argument(std::uint32_t pid) override {
    auto it = arguments.find(pid);
    if (it == arguments.end())
      return std::nullopt;
    return it->second;
  }
  // Answers false throughout, yet the search below must report a running game: being listed is
  // enough.
  bool is_alive(const platform::ProcessIdentity&) override { return false; }
  std::optional<std::uint32_t> age_seconds(const platform::ProcessIdentity&) override {
    return std::nullopt;
  }
};

TEST(ProcessImageName, TheExecutablesFileNameOrTheProgramAWineLoaderRuns) {
  struct Case {
    const char* name;
    std::optional<Path> path;
    std::optional<std::string> argument;
    std::optional<std::string> image;
  };
  // A usable path wins, so "renamed" is ignored in the first case. Linux appends " (deleted)" to
  // the path of a removed executable, and that suffix must go. The argument's last part is taken
  // after either kind of slash and keeps its case.
  const std::vector<Case> cases = {
      {"native executable", Path("/games/dota 2 beta/game/bin/linuxsteamrt64/dota2"), "renamed",
       "dota2"},
      {"replaced executable", Path("/games/bin/dota2 (deleted)"), std::nullopt, "dota2"},
      {"Wine loader runs a Windows image", Path("/usr/bin/wine64-preloader"),
       "C:\\Program Files (x86)\\Steam\\steamapps\\common\\dota 2 beta\\game\\bin\\win64\\"
       "dota2.exe",
       "dota2.exe"},
      {"Proton's loader with a Unix-style argument", Path("/proton/bin/wine"), "Z:/games/DOTA2.EXE",
       "DOTA2.EXE"},
      {"executable not queryable", std::nullopt, "/opt/game/dota2", "dota2"},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt},
      {"Wine loader without arguments", Path("/usr/bin/wine"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProcessTable table;
    if (c.path)
      table.paths[5] = *c.path;
    if (c.argument)
      table.arguments[5] = *c.argument;
    EXPECT_EQ(process_image_name(table, 5), c.image);
  }
}

TEST(FindDotaProcess, FirstGameProcessByItsImageName) {
  FakeProcessTable table;
  // Each entry is a pid and a start time. Pids 20 and 30 are both the game, and 20 wins by coming
  // first.
  table.entries = {{{10, 1}}, {{20, 7}}, {{30, 9}}};
  table.paths[10] = "/usr/bin/bash";
  table.paths[20] = "/usr/bin/wine64-preloader";
  table.arguments[20] = "C:\\games\\dota 2 beta\\game\\bin\\win64\\dota2.exe";
  table.paths[30] = "/other/dota2";

  DotaProcess found = find_dota_process(table);
  EXPECT_TRUE(found.running);
  EXPECT_EQ(found.pid, 20U);
  EXPECT_EQ(found.start_time, 7U);
  EXPECT_FALSE(found.image_path) << "a Wine loader's path says nothing of the installation";
  table.entries = {{{30, 9}}};
  EXPECT_EQ(find_dota_process(table).image_path, Path("/other/dota2"));
  table.entries = {{{10, 1}}, {{20, 7}}, {{30, 9}}};
  EXPECT_TRUE(is_dota_process(table, 30));
  EXPECT_FALSE(is_dota_process(table, 10));

  // A process whose executable may not be queried still runs, without a path.
  table.paths.erase(20);
  // Pid 20 is still recognised by its first argument alone.
  found = find_dota_process(table);
  EXPECT_TRUE(found.running);
  EXPECT_EQ(found.pid, 20U);
  EXPECT_FALSE(found.image_path);

  table.entries = {{{10, 1}}, {{11, 1}}};
  // The whole file name has to match, not just its beginning.
  table.paths[11] = "/games/dota2.exe.bak";
  found = find_dota_process(table);
  EXPECT_FALSE(found.running);
  EXPECT_FALSE(found.pid);
  EXPECT_FALSE(found.image_path);

  // A failed listing is reported as no running game, since the result carries no error.
  table.list_fails = true;
  EXPECT_FALSE(find_dota_process(table).running);
}

}  // namespace
}  // namespace orlu::dota
