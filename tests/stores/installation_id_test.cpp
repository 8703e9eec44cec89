/*
 * Checks where an installation ID comes from (memory, the file, the legacy value, then randomness)
 * and when the file may be replaced. Runs that touch the disk build their own StoreFixture, whose
 * files, randomness and environment can be made to fail, and an InstallationIdState that carries
 * the answer from one call to the next. They arrange the file first, call
 * initialize_installation_id, then compare the answer with what is left in the folder. Text that
 * is neither blank nor an ID is moved aside before a new file is written, while a file that cannot
 * be read stays in place and gives an error.
 */
#include "stores/installation_id.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace orlu::stores {
namespace {

using orlu::testing::FileOp;
using testing::StoreFixture;

const std::string kIdFile(kInstallationIdFileName);
const std::string kLower = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
const std::string kUpper = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";
const std::string kOther = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";  // version 1
// The first UUID the counting random source gives: bytes 01..10 with version 4 and the variant.
const std::string kFirstNew = "01020304-0506-4708-890a-0b0c0d0e0f10";

// The version is the first digit of the third group: 41d3 is version 4 and passes, 01d3 and 61d3
// do not. The fourth group is not checked for a variant, so both 0000 and c000 pass. White space
// is trimmed by Unicode rules, which covers U+00A0 and U+3000, but the text must hold exactly one
// ID and nothing else.
TEST(InstallationIdText, NormalisesOnlyTheHyphenatedFormOfVersionsOneToFive) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {kLower, kLower},
      {kUpper, kLower},
      {"  " + kUpper + "\r\n", kLower},
      {"\u00A0" + kLower + "\u3000", kLower},
      {kOther, kOther},
      {"00000000-0000-2000-0000-000000000000", "00000000-0000-2000-0000-000000000000"},
      {"00000000-0000-3000-c000-000000000000", "00000000-0000-3000-c000-000000000000"},
      {"00000000-0000-5000-0000-000000000000", "00000000-0000-5000-0000-000000000000"},
      {"{" + kLower + "}", std::nullopt},
      {"urn:uuid:" + kLower, std::nullopt},
      {"3f2504e04f8941d39a0c0305e82c3301", std::nullopt},
      {"3f2504e0-4f89-01d3-9a0c-0305e82c3301", std::nullopt},  // version 0
      {"3f2504e0-4f89-61d3-9a0c-0305e82c3301", std::nullopt},
      {"3f2504e0-4f89-71d3-9a0c-0305e82c3301", std::nullopt},
      {"3f2504e0-4f89-81d3-9a0c-0305e82c3301", std::nullopt},
      {kLower + " " + kOther, std::nullopt},
      {kLower + "x", std::nullopt},
      {"", std::nullopt},
      {"\xFF" + kLower, std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(normalize_installation_id(text), expected) << text;
}

TEST(InstallationIdSources, MemoryThenFileThenLegacyThenNew) {
  // A file of nullopt means that no file exists, which differs from an empty one. When written is
  // false, the file must keep its bytes exactly, even if they are not in the normalised form.
  struct Case {
    std::string name;
    std::optional<std::string> file;
    std::optional<std::string> legacy;
    std::string answer;
    bool written;
    bool kept_aside = false;  // the file's old text moved beside it, not overwritten
  };
  const std::vector<Case> cases = {
      {"nothing: a new ID", std::nullopt, std::nullopt, kFirstNew, true},
      {"legacy in upper case with spaces", std::nullopt, "  " + kUpper + " ", kLower, true},
      {"braced legacy is ignored", std::nullopt, "{" + kLower + "}", kFirstNew, true},
      {"URN legacy is ignored", std::nullopt, "urn:uuid:" + kLower, kFirstNew, true},
      {"32-digit legacy is ignored", std::nullopt, "3f2504e04f8941d39a0c0305e82c3301", kFirstNew,
       true},
      {"version 7 legacy is ignored", std::nullopt, "3f2504e0-4f89-71d3-9a0c-0305e82c3301",
       kFirstNew, true},
      {"valid file wins over legacy", kLower + "\n", kOther, kLower, false},
      {"upper-case file with CR LF is read, not rewritten", kUpper + "\r\n", std::nullopt, kLower,
       false},
      {"empty file, legacy replaces it", "", kOther, kOther, true},
      {"blank file, new ID", " \n", std::nullopt, kFirstNew, true},
      {"version 7 file, new ID", "3f2504e0-4f89-71d3-9a0c-0305e82c3301\n", std::nullopt, kFirstNew,
       true, true},
      {"version 8 file, new ID", "3f2504e0-4f89-81d3-9a0c-0305e82c3301\n", std::nullopt, kFirstNew,
       true, true},
      {"byte-order mark before the ID", "\xEF\xBB\xBF" + kLower + "\n", std::nullopt, kFirstNew,
       true, true},
      {"braced ID in the file", "{" + kLower + "}\n", std::nullopt, kFirstNew, true, true},
      {"two IDs in the file, legacy", kLower + "\n" + kOther + "\n", kOther, kOther, true, true},
      {"file not UTF-8", "\xFF\xFE", std::nullopt, kFirstNew, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture fx;
    if (c.file)
      fx.write(kIdFile, *c.file);
    InstallationIdState state;
    Result<std::string> first = initialize_installation_id(fx.context(), state, c.legacy);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first.value(), c.answer);
    // Moving the old file aside adds one to the count and the new file adds one: a version 7 file
    // gives 2, a blank file 1, a valid file 0.
    EXPECT_EQ(fx.files.writes, (c.written ? 1 : 0) + (c.kept_aside ? 1 : 0));
    if (c.written) {
      EXPECT_EQ(fx.read(kIdFile), c.answer + "\n");
      // An ID of 36 characters and one newline.
      EXPECT_EQ(fx.read(kIdFile)->size(), 37u);
    } else {
      EXPECT_EQ(fx.read(kIdFile), c.file);
    }
    // What remains after the ID file is taken out must be the copy kept aside or nothing, so a
    // forgotten temporary file fails the test too.
    std::set<std::string> others = fx.entries();
    others.erase(kIdFile);
    if (c.kept_aside) {
      ASSERT_EQ(others.size(), 1u);
      EXPECT_TRUE(
          std::regex_match(*others.begin(), std::regex(kIdFile + R"(\.unreadable-[0-9a-f-]{36})")));
      EXPECT_EQ(fx.read(*others.begin()), c.file);
    } else {
      EXPECT_TRUE(others.empty());
    }

    // Later calls answer from memory: the disk and the randomness are not touched.
    fx.files.failing = {FileOp::read, FileOp::create_directories, FileOp::write_new, FileOp::rename,
                        FileOp::remove};
    fx.random.failing = true;
    // The legacy value is now a different valid ID. Where the first answer was not kOther, taking
    // it again from the argument instead of from memory would show.
    Result<std::string> again =
        initialize_installation_id(fx.context(), state, std::string(kOther));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), c.answer);
  }
}

// The temporary file must lie in the data folder itself, since a rename can replace the target in
// one step only within one file system. Its name carries the process ID, 4242 in the fixture, and
// a UUID, so that two writers do not share a file.
TEST(InstallationIdWrite, GoesThroughAFreshTemporaryFile) {
  StoreFixture fx;
  InstallationIdState state;
  ASSERT_TRUE(initialize_installation_id(fx.context(), state, std::nullopt).ok());
  ASSERT_EQ(fx.files.created.size(), 1u);
  EXPECT_EQ(fx.files.created[0].parent_path(), fx.data_dir());
  EXPECT_TRUE(std::regex_match(
      fx.files.created[0].filename().string(),
      std::regex(R"(\.installation-id-4242-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\.tmp)")));
}

// The old text is no ID, so a successful call has to move it aside and write a new file. Each step
// is made to fail alone, and after each failure the folder must look as it did before the call.
TEST(InstallationIdFaults, AFailedWriteKeepsTheOldFileAndIsRetried) {
  for (const FileOp op : {FileOp::create_directories, FileOp::write_new, FileOp::rename}) {
    SCOPED_TRACE(static_cast<int>(op));
    StoreFixture fx;
    fx.write(kIdFile, "not an id\n");
    InstallationIdState state;
    fx.files.failing = {op};
    Result<std::string> failed = initialize_installation_id(fx.context(), state, kLower);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "injected failure");
    EXPECT_EQ(fx.read(kIdFile), "not an id\n");
    EXPECT_EQ(fx.entries(), std::set<std::string>{kIdFile}) << "no temporary file is left";
    // The state must stay empty after a failure. If it held the ID already, the retry would answer
    // from memory and the file would never be written.
    EXPECT_FALSE(state.lock().value()->has_value());

    fx.files.failing.clear();
    Result<std::string> retried = initialize_installation_id(fx.context(), state, kLower);
    ASSERT_TRUE(retried.ok());
    EXPECT_EQ(retried.value(), kLower);
    EXPECT_EQ(fx.read(kIdFile), kLower + "\n");
  }
}

TEST(InstallationIdFaults, ErrorTexts) {
  {
    StoreFixture fx;
    InstallationIdState state;
    // A poisoned state cannot be locked, so the call fails even though a valid legacy ID is at
    // hand.
    state.poison_for_test();
    Result<std::string> got = initialize_installation_id(fx.context(), state, kLower);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "installation ID state unavailable");
  }
  {
    StoreFixture fx;
    // Without environment values there is no data folder. The legacy ID is not handed out either,
    // because it could not be stored.
    fx.environment.values.clear();
    InstallationIdState state;
    Result<std::string> got = initialize_installation_id(fx.context(), state, kLower);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "application data directory unavailable");
  }
  {
    StoreFixture fx;
    // No file and no legacy ID leave randomness as the one source left. Its failure must come
    // before anything is written.
    fx.random.failing = true;
    InstallationIdState state;
    Result<std::string> got = initialize_installation_id(fx.context(), state, std::nullopt);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "no randomness");
    EXPECT_FALSE(fx.read(kIdFile));
  }
}

TEST(InstallationIdFile, AValidIdWithMuchWhiteSpaceIsKept) {
  StoreFixture fx;
  // The file is 200,043 bytes long: 3 before the ID, 36 for the ID, 200,000 spaces and 4 at the
  // end. It has to be read whole and trimmed, not refused for being much longer than an ID.
  const std::string padded = "\n  " + kUpper + std::string(200'000, ' ') + "\r\n\t\n";
  fx.write(kIdFile, padded);
  InstallationIdState state;
  Result<std::string> got = initialize_installation_id(fx.context(), state, kOther);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got.value(), kLower);
  EXPECT_EQ(fx.files.writes, 0);
  EXPECT_EQ(fx.read(kIdFile), padded);
}

// A file that cannot be read may still hold the right ID, so it is neither moved aside nor
// replaced. The valid legacy ID passed in must not hide the error.
TEST(InstallationIdFile, AFileThatCannotBeReadIsNeverReplaced) {
  struct Case {
    std::string name;
    std::function<void(StoreFixture&)> arrange;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"read fails",
       [](StoreFixture& fx) {
         fx.write(kIdFile, kLower + "\n");
         fx.files.failing = {FileOp::read};
       },
       "installation ID file unreadable: injected failure"},
      {"a pipe in its place",
       [](StoreFixture& fx) {
         std::filesystem::create_directories(fx.data_dir());
         // A plain open of a pipe for reading waits for a writer, and there is none here, so code
         // that did not look at the file type first would hang.
         ASSERT_EQ(::mkfifo((fx.data_dir() / kIdFile).c_str(), 0600), 0);
       },
       "installation ID file unreadable: not a regular file"},
      {"larger than any ID file",
       [](StoreFixture& fx) { fx.write(kIdFile, kLower + std::string(2 << 20, ' ')); },
       "installation ID file unreadable: file is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture fx;
    c.arrange(fx);
    InstallationIdState state;
    Result<std::string> got = initialize_installation_id(fx.context(), state, kOther);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), c.error);
    EXPECT_EQ(fx.files.writes, 0);
    EXPECT_EQ(fx.entries(), std::set<std::string>{kIdFile});
    // Nothing is remembered, so a later call looks at the file again.
    EXPECT_FALSE(state.lock().value()->has_value());
  }
}

TEST(InstallationIdFile, AnIdInAnotherFormThatCannotBeMovedAsideIsNotReplaced) {
  StoreFixture fx;
  const std::string braced = "{" + kLower + "}\n";
  fx.write(kIdFile, braced);
  // Rename is what moves the old file aside. When it fails, the new ID must not be written over
  // the braced one, which would lose the only copy.
  fx.files.failing = {FileOp::rename};
  InstallationIdState state;
  Result<std::string> got = initialize_installation_id(fx.context(), state, std::nullopt);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), "injected failure");
  EXPECT_EQ(fx.read(kIdFile), braced);
  EXPECT_EQ(fx.entries(), std::set<std::string>{kIdFile});
}

}  // namespace
}  // namespace orlu::stores
