#include "dota_installation/dota_process.h"

#include <gtest/gtest.h>

#include <map>

namespace orlu::dota {
namespace {

using platform::Path;
using platform::ProcessEntry;

TEST(IsDotaProcessName, WindowsNameInAnyCaseOrTheNativeName) {
  struct Case {
    const char* name;
    bool game;
  };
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
  std::map<std::uint32_t, Path> paths;
  int path_queries = 0;

  Result<std::vector<ProcessEntry>> list() override {
    if (list_fails)
      return error("no snapshot");
    return entries;
  }
  std::optional<Path> image_path(std::uint32_t pid) override {
    ++path_queries;
    auto it = paths.find(pid);
    if (it == paths.end())
      return std::nullopt;
    return it->second;
  }
  bool is_alive(const platform::ProcessIdentity&) override { return false; }
  std::optional<std::uint32_t> age_seconds(const platform::ProcessIdentity&) override {
    return std::nullopt;
  }
};

TEST(FindDotaProcess, FirstGameProcessWithItsPathWhenItMayBeQueried) {
  FakeProcessTable table;
  table.entries = {{{10, 1}, "bash"}, {{20, 7}, "DOTA2.EXE"}, {{30, 9}, "dota2"}};
  table.paths[20] = "/games/dota 2 beta/game/bin/win64/dota2.exe";
  table.paths[30] = "/other/dota2";

  DotaProcess found = find_dota_process(table);
  EXPECT_TRUE(found.running);
  EXPECT_EQ(found.pid, 20U);
  EXPECT_EQ(found.start_time, 7U);
  EXPECT_EQ(found.image_path, Path("/games/dota 2 beta/game/bin/win64/dota2.exe"));
  EXPECT_EQ(table.path_queries, 1);  // only the match is queried

  // A process whose path may not be queried still runs, without a path.
  table.paths.erase(20);
  found = find_dota_process(table);
  EXPECT_TRUE(found.running);
  EXPECT_EQ(found.pid, 20U);
  EXPECT_FALSE(found.image_path);

  table.entries = {{{10, 1}, "bash"}, {{11, 1}, "dota2.exe.bak"}};
  found = find_dota_process(table);
  EXPECT_FALSE(found.running);
  EXPECT_FALSE(found.pid);
  EXPECT_FALSE(found.image_path);

  table.list_fails = true;
  EXPECT_FALSE(find_dota_process(table).running);
}

}  // namespace
}  // namespace orlu::dota
