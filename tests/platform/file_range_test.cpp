/*
 * Checks that a range read returns at most the requested bytes from an offset, and that paths
 * which are missing or are not regular files fail promptly with a text and no bytes.
 */
#include "platform/file_range.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

TEST(ReadFileRange, ReadsABoundedPartFromAnOffset) {
  testing::TempDir dir;
  const Path file = dir.path() / "console.log";
  std::ofstream(file, std::ios::binary) << "0123456789";
  struct Case {
    std::uint64_t offset;
    std::size_t max;
    const char* bytes;
  };
  // A range running past the end is cut: offset 8 with a maximum of 100 gives "89". Starting at
  // the end (10) or beyond it (50) is still ok, with no bytes.
  const Case cases[] = {
      {0, 100, "0123456789"}, {4, 3, "456"}, {8, 100, "89"}, {10, 5, ""}, {50, 5, ""}};
  for (const Case& c : cases) {
    const FileRange range = read_file_range(file, c.offset, c.max);
    ASSERT_EQ(range.outcome, FileRange::Outcome::ok) << c.offset;
    EXPECT_EQ(range.bytes, c.bytes) << c.offset << "+" << c.max;
  }
}

TEST(ReadFileRange, MissingFilesPipesAndDevicesFailWithoutBlocking) {
  testing::TempDir dir;
  EXPECT_EQ(read_file_range(dir.path() / "missing", 0, 10).outcome, FileRange::Outcome::not_found);
  EXPECT_EQ(read_file_range(dir.path() / "missing" / "x", 0, 10).outcome,
            FileRange::Outcome::not_found);

  const Path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has no writer, so a plain open for reading would wait, and /dev/zero has no end to
  // reach.
  for (const Path& path : {fifo, Path("/dev/zero"), dir.path()}) {
    const FileRange range = read_file_range(path, 0, 1 << 20);
    EXPECT_NE(range.outcome, FileRange::Outcome::ok) << path;
    EXPECT_TRUE(range.bytes.empty()) << path;
    EXPECT_FALSE(range.error_text.empty()) << path;
  }
}

}  // namespace
}  // namespace orlu::platform
