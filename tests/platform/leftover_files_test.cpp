/*
 * Checks that partial files named after a process id are removed once that process has ended. The
 * fixture fills a fresh folder for each test and hands `process_id_between` to the clean-up as the
 * reader of names. A test sets the made-up process list first, then calls `remove` with the id to
 * act as, and compares the names left.
 */
#include "platform/leftover_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "testing/listed_processes.h"
#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

TEST(ProcessIdBetween, TakesOnlyDecimalDigitsBetweenTheParts) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> pid;
  };
  // Signs, letters and an empty middle are refused, and so is 99999999999, which is above the
  // 32-bit limit of 4294967295.
  const Case cases[] = {{".orlu.update-4242", 4242},
                        {".orlu.update-", std::nullopt},
                        {".orlu.update-42a", std::nullopt},
                        {".orlu.update-+42", std::nullopt},
                        {".orlu.update-99999999999", std::nullopt},
                        {"x.orlu.update-42", std::nullopt},
                        {".orlu.update-42.tmp", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(process_id_between(c.name, ".orlu.update-", ""), c.pid) << c.name;
  }
  EXPECT_EQ(process_id_between(".console-log.json.77.tmp", ".console-log.json.", ".tmp"), 77u);
  EXPECT_EQ(process_id_between(".console-log.json..tmp", ".console-log.json.", ".tmp"),
            std::nullopt);
}

class LeftoverFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {".orlu.update-100", ".orlu.update-200", ".orlu.update-300",
                             ".orlu.update-x", "orlu", ".console-log.json.100.tmp"}) {
      std::ofstream(dir_.path() / name) << "partial";
    }
  }
  // A set, because a directory lists its entries in no fixed order.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      out.insert(entry.path().filename().string());
    return out;
  }
  // Only the update prefix is asked for, so `.console-log.json.100.tmp` yields no id and stays,
  // although process 100 has ended.
  void remove(std::uint32_t own_pid) {
    remove_leftovers_of_ended_processes(
        real_file_system(), processes_, own_pid, dir_.path(),
        [](std::string_view name) { return process_id_between(name, ".orlu.update-", ""); });
  }

  orlu::testing::TempDir dir_;
  orlu::testing::ListedProcesses processes_;
};

TEST_F(LeftoverFiles, RemovesOnlyTheFilesOfProcessesThatNoLongerRun) {
  // 300 is left out of the list on purpose: its file can stay only because it is the caller's own
  // id.
  processes_.running = {200};
  remove(300);
  // 100 ended; 200 runs (another copy downloading); 300 is this process.
  EXPECT_EQ(names(),
            (std::set<std::string>{".orlu.update-200", ".orlu.update-300", ".orlu.update-x", "orlu",
                                   ".console-log.json.100.tmp"}));
}

TEST_F(LeftoverFiles, KeepsEverythingWithoutTheProcessList) {
  // Without a list nothing is known to have ended, so even the file of process 100 must stay.
  processes_.failing = true;
  const std::set<std::string> before = names();
  remove(300);
  EXPECT_EQ(names(), before);
}

}  // namespace
}  // namespace orlu::platform
