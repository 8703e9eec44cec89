/*
 * Checks that a file's identity follows the file itself and not its name or size. One path is
 * taken through growing, cutting, and deletion with re-creation, and each state is compared with
 * the first query. Failures other than a missing file are kept apart and carry a text.
 */
#include "platform/file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/temp_dir.h"

namespace orlu::platform {
namespace {

namespace fs = std::filesystem;

TEST(QueryFile, TellsAReplacedFileFromTheSameFileGrownOrCut) {
  testing::TempDir dir;
  const Path log = dir.path() / "console.log";
  EXPECT_EQ(query_file(log).outcome, FileQuery::Outcome::not_found);
  EXPECT_EQ(query_file(dir.path() / "no folder" / "console.log").outcome,
            FileQuery::Outcome::not_found);

  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is queried. Ten characters and the line break make 11 bytes; "more\n" later brings
  // them to 16.
  std::ofstream(log, std::ios::binary) << "first line\n";
  const FileQuery first = query_file(log);
  ASSERT_EQ(first.outcome, FileQuery::Outcome::found);
  EXPECT_EQ(first.facts.size, 11U);
  EXPECT_FALSE(first.facts.is_directory);

  std::ofstream(log, std::ios::binary | std::ios::app) << "more\n";
  const FileQuery grown = query_file(log);
  EXPECT_EQ(grown.facts.identity, first.facts.identity);
  EXPECT_EQ(grown.facts.size, 16U);

  // Truncation empties the existing file in place, so the identity stays although the size falls
  // to 1.
  std::ofstream(log, std::ios::binary | std::ios::trunc) << "x";
  EXPECT_EQ(query_file(log).facts.identity, first.facts.identity);

  // Deleted and created anew. The old file is kept alive under another name, so the new one
  // cannot be handed the same inode number.
  fs::create_hard_link(log, dir.path() / "kept");
  fs::remove(log);
  std::ofstream(log, std::ios::binary) << "first line\n";
  EXPECT_NE(query_file(log).facts.identity, first.facts.identity);

  // Links are followed.
  fs::create_symlink(log, dir.path() / "link");
  EXPECT_EQ(query_file(dir.path() / "link").facts.identity, query_file(log).facts.identity);
  EXPECT_TRUE(is_existing_directory(dir.path()));
  EXPECT_FALSE(is_existing_directory(log));
  EXPECT_FALSE(is_existing_directory(dir.path() / "missing"));
}

TEST(QueryFile, OtherFailuresCarryTheSystemText) {
  // 5000 characters exceed the system's limits for a name, which is an error other than "no such
  // file".
  const FileQuery query = query_file(std::string(5000, 'a'));  // name too long
  EXPECT_EQ(query.outcome, FileQuery::Outcome::failed);
  EXPECT_NE(query.error_text.find("os error"), std::string::npos);
}

}  // namespace
}  // namespace orlu::platform
