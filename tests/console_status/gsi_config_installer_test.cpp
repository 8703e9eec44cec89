/*
 * Checks how the game's integration config is installed, on real files in a temporary folder.
 * ensure_gsi_config creates the file, keeps one that already serves or rewrites it, then removes
 * an exact former legacy file. A GsiConfigState carried between calls makes finished work stay
 * finished and spaces out retries after a failure. The fixture collects diagnostic lines and
 * passes the time in, so the tests compare the reported outcome with the disk and jump ahead
 * without waiting.
 */
#include "console_status/gsi_config_installer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/environment.h"
#include "support/diagnostics.h"
#include "testing/faulty_file_system.h"
#include "testing/temp_dir.h"

namespace orlu::console_status {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The file byte for byte, as the game is given it.
constexpr std::string_view kFixture =
    "\"ORLU Game State Integration\"\n"
    "{\n"
    "    \"uri\"       \"http://127.0.0.1:7800/gsi/\"\n"
    "    \"timeout\"   \"5.0\"\n"
    "    \"heartbeat\" \"30.0\"\n"
    "    \"data\"\n"
    "    {\n"
    "        \"provider\" \"1\"\n"
    "        \"map\"      \"1\"\n"
    "        \"player\"   \"1\"\n"
    "    }\n"
    "}\n";

// With the default arguments this is the former legacy file that may be deleted. Other arguments
// change one value each, and an empty draft leaves that key out.
std::string legacy_text(std::string_view heartbeat = "30.0", std::string_view draft = "1") {
  std::string text =
      "\"Dota 2 Integration Configuration\"\n{\n \"uri\" \"http://127.0.0.1:7800/gsi/\"\n"
      " \"timeout\" \"5.0\"\n \"heartbeat\" \"" +
      std::string(heartbeat) + "\"\n \"data\"\n {\n";
  for (const char* key : {"provider", "map", "player", "allplayers", "hero", "abilities", "items",
                          "buildings", "minimap"}) {
    text += "  \"" + std::string(key) + "\" \"1\"\n";
  }
  if (!draft.empty()) {
    text += "  \"draft\" \"" + std::string(draft) + "\"\n";
  }
  return text + " }\n}\n";
}

// A file that can't be opened reads as an empty string, so a comparison with expected text fails
// rather than throws.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The stream is a temporary, so the bytes are flushed and the file closed before the function
// returns.
void write_bytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    set_diagnostic_sink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // The sink captures this fixture, so it must be cleared before the fixture is destroyed.
  void TearDown() override { set_diagnostic_sink({}); }

  fs::path root() const { return temp.path() / "dota 2 beta"; }
  fs::path folder() const { return gsi_config_folder(root()); }
  fs::path own() const { return folder() / "gamestate_integration_orlu.cfg"; }
  fs::path legacy() const { return folder() / "gamestate_integration_tolvaric.cfg"; }
  // The restart field is left out when the file was ready, or when a legacy_cleanup line follows
  // and carries it instead. The value is false here because ensure passes the game as not running
  // by default.
  std::string own_line(std::string_view status, bool restart_shown = true) const {
    return "GSI_CONFIG status=" + std::string(status) +
           (restart_shown ? " restart_required=false" : "") + " path=" + own().string();
  }

  void ensure(Clock::time_point now, platform::FileSystem& files = platform::real_file_system(),
              bool running = false) {
    ensure_gsi_config(state, root(), running, now, files);
  }

  testing::TempDir temp;
  GsiConfigState state;
  std::vector<std::string> lines;
  const Clock::time_point t0 = Clock::time_point{} + 1h;
};

TEST_F(Installer, TextIsTheExactFixture) {
  EXPECT_EQ(kGsiConfigText.size(), 216u);
  EXPECT_EQ(kGsiConfigText, kFixture);
}

struct OwnFileCase {
  const char* name;
  std::optional<std::string> content;  // none: no file
  const char* outcome;
};

TEST_F(Installer, CreatesKeepsOrRepairsTheOwnFile) {
  // Key case, layout, comments, additional keys and another timeout are all accepted. What counts
  // is the root name, the URI and the three data keys set to "1".
  const std::string ready_variant =
      "// ours\n\"ORLU Game State Integration\" {\n\t\"URI\" \"http://127.0.0.1:7800/gsi/\"\n"
      "\t\"timeout\" \"1.0\" \"extra\" \"x\"\n\t\"DATA\" { \"Provider\" \"1\" \"map\" \"1\" "
      "\"player\" \"1\" \"hero\" \"1\" }\n}";
  // The text must contain the searched part: otherwise find gives npos and replace throws. Only
  // the first occurrence changes.
  auto replaced = [](std::string text, std::string_view from, std::string_view to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const std::string fixture(kFixture);
  // Key names may differ in case, but the root name may not. TooLarge pads a valid file with a
  // comment to 65537 bytes, one over the limit, so size alone causes the rewrite.
  const OwnFileCase cases[] = {
      {"Missing", std::nullopt, "created"},
      {"Exact", fixture, "ready"},
      {"OtherLayout", ready_variant, "ready"},
      {"ByteOrderMark", "\xEF\xBB\xBF" + fixture, "ready"},
      {"RootNameCase", replaced(fixture, "ORLU Game", "orlu Game"), "repaired"},
      {"UriWithoutSlash", replaced(fixture, "/gsi/", "/gsi"), "repaired"},
      {"DataKeyOff", replaced(fixture, "\"map\"      \"1\"", "\"map\" \"0\""), "repaired"},
      {"DataKeyMissing", replaced(fixture, "\"player\"   \"1\"", ""), "repaired"},
      {"TooLarge", fixture + "//" + std::string(65537 - fixture.size() - 2, 'x'), "repaired"},
      {"NotUtf8", fixture + "// \xFF\n", "repaired"},
      {"UnquotedWord", replaced(fixture, "\"timeout\"", "timeout"), "repaired"},
      {"LoneSlash", fixture + "/\n", "repaired"},
      {"TextAfterBrace", fixture + "\"more\"\n", "repaired"},
      {"Empty", "", "repaired"},
  };
  for (const OwnFileCase& c : cases) {
    // Folder, lines and state all start anew, because a settled state from the previous case would
    // make ensure skip the check.
    fs::remove_all(temp.path() / "dota 2 beta");
    lines.clear();
    state = {};
    if (c.content) {
      write_bytes(own(), *c.content);
    }
    ensure(t0);
    const bool ready = std::string_view(c.outcome) == "ready";
    EXPECT_EQ(lines, (std::vector<std::string>{own_line(c.outcome, !ready)})) << c.name;
    // A ready file must keep its own bytes, not be normalised to the standard text.
    EXPECT_EQ(read_bytes(own()), ready ? *c.content : fixture) << c.name;
    EXPECT_TRUE(state.settled) << c.name;
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator{}), 1)
        << c.name;
  }
}

struct LegacyCase {
  const char* name;
  std::string content;
  bool removed;
};

TEST_F(Installer, RemovesOnlyTheExactFormerLegacyFile) {
  // One differing value, a missing key or a trailing character is enough to keep the file, since
  // it may be someone's own. In OtherRoot, substr(34) cuts off the old root name: 32 characters
  // and two quotes.
  const LegacyCase cases[] = {
      {"Former", legacy_text(), true},
      {"OtherHeartbeat", legacy_text("10.0"), false},
      {"DataKeyMissing", legacy_text("30.0", ""), false},
      {"DataKeyOff", legacy_text("30.0", "0"), false},
      {"OtherRoot", "\"Dota 2 Integration\"" + legacy_text().substr(34), false},
      {"Unreadable", legacy_text() + "x", false},
  };
  for (const LegacyCase& c : cases) {
    fs::remove_all(temp.path() / "dota 2 beta");
    lines.clear();
    state = {};
    write_bytes(legacy(), c.content);
    // The game is passed as running, so writing or removing a file reports restart_required=true.
    ensure_gsi_config(state, root(), true, t0);
    if (c.removed) {
      EXPECT_EQ(lines, (std::vector<std::string>{
                           own_line("created", false),
                           "GSI_CONFIG legacy_cleanup=removed restart_required=true path=" +
                               legacy().string()}))
          << c.name;
    } else {
      EXPECT_EQ(lines, (std::vector<std::string>{"GSI_CONFIG status=created restart_required=true "
                                                 "path=" +
                                                 own().string()}))
          << c.name;
    }
    EXPECT_EQ(fs::exists(legacy()), !c.removed) << c.name;
    // A legacy file left in place on purpose counts as finished, so it causes no retries.
    EXPECT_TRUE(state.settled) << c.name;
  }
}

TEST_F(Installer, LegacyRemovalFailureRetriesAfterTheInterval) {
  // The own file is already right, so the failed removal alone keeps the state unsettled.
  write_bytes(own(), kFixture);
  write_bytes(legacy(), legacy_text());
  testing::FaultyFileSystem faulty;
  faulty.failing = {testing::FileOp::remove};
  ensure(t0, faulty);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       own_line("ready", false),
                       "GSI_CONFIG legacy_cleanup=failed reason=remove_failed duplicate_risk=true "
                       "restart_required=false path=" +
                           legacy().string()}));
  EXPECT_FALSE(state.settled);

  lines.clear();
  // The skipped call at 29 s must not restart the interval, or the one at 30 s would come too
  // early. The 30 s run from the check at t0.
  ensure(t0 + 29s);
  EXPECT_TRUE(lines.empty());
  ensure(t0 + 30s);
  EXPECT_EQ(lines.back(),
            "GSI_CONFIG legacy_cleanup=removed restart_required=false path=" + legacy().string());
  EXPECT_FALSE(fs::exists(legacy()));
  EXPECT_TRUE(state.settled);
}

TEST_F(Installer, SettledStateIgnoresLaterChangesUntilTheFolderChanges) {
  ensure(t0);
  ASSERT_TRUE(state.settled);
  // Once settled, the disk is no longer looked at: the deleted file is still absent an hour later.
  fs::remove(own());
  lines.clear();
  ensure(t0 + 1h);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(own()));

  // Another folder is checked at once; losing the folder resets without touching the disk.
  const fs::path other = temp.path() / "elsewhere";
  ensure_gsi_config(state, other, false, t0 + 1h + 1s);
  EXPECT_TRUE(fs::exists(gsi_config_folder(other) / "gamestate_integration_orlu.cfg"));
  ensure_gsi_config(state, std::nullopt, false, t0 + 1h + 2s);
  EXPECT_FALSE(state.root || state.last_check || state.settled);
  // The reset forgot the first folder as well, so it is checked again within seconds and its file
  // comes back.
  ensure(t0 + 1h + 3s);
  EXPECT_TRUE(fs::exists(own()));
}

TEST_F(Installer, NoFolderTouchesNothing) {
  ensure_gsi_config(state, std::nullopt, false, t0);
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(root()));
}

TEST_F(Installer, FailedReplacementKeepsTheEarlierFileAndRetries) {
  const std::string damaged = "\"ORLU Game State Integration\" { \"uri\" \"http://x/\" }";
  write_bytes(own(), damaged);
  testing::FaultyFileSystem faulty;
  // The new text takes its place by a rename, so a failure there leaves the damaged file whole,
  // and no temporary file may remain beside it.
  faulty.failing = {testing::FileOp::rename};
  ensure(t0, faulty);
  EXPECT_EQ(lines, (std::vector<std::string>{"GSI_CONFIG status=error reason=write_failed"}));
  EXPECT_EQ(read_bytes(own()), damaged);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator{}), 1);
  EXPECT_FALSE(state.settled);

  lines.clear();
  ensure(t0 + 10s);
  EXPECT_TRUE(lines.empty());
  ensure(t0 + 30s);
  EXPECT_EQ(lines, (std::vector<std::string>{own_line("repaired")}));
  EXPECT_EQ(read_bytes(own()), kFixture);
}

TEST_F(Installer, WriteClearsLeftoversOfThisProcess) {
  // The temporary names contain the process ID, so the stale files must be built with the current
  // one to collide with the write.
  const std::string pid = std::to_string(platform::current_process_id());
  const fs::path tmp = folder() / (".gamestate_integration_orlu.cfg." + pid + ".tmp");
  const fs::path bak = folder() / (".gamestate_integration_orlu.cfg." + pid + ".bak");
  write_bytes(tmp, "stale");
  write_bytes(bak, "stale");
  ASSERT_TRUE(write_gsi_config(own()).ok());
  EXPECT_EQ(read_bytes(own()), kFixture);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_FALSE(fs::exists(bak));
  // A bare file name has no parent folder and is refused.
  EXPECT_FALSE(write_gsi_config("no-parent.cfg").ok());
}

TEST_F(Installer, ReadRefusesLargeAndNonUtf8Files) {
  // 65536 bytes is the largest size accepted. Blanks pass because reading checks size and
  // encoding, not whether the text is a valid config.
  write_bytes(own(), std::string(65536, ' '));
  EXPECT_TRUE(read_gsi_config_text(own()).ok());
  write_bytes(own(), std::string(65537, ' '));
  EXPECT_EQ(read_gsi_config_text(own()).error(), "config too large");
  // A lone lead byte with no continuation byte after it is invalid UTF-8.
  write_bytes(own(), "\xC3");
  EXPECT_EQ(read_gsi_config_text(own()).error(), "config is not UTF-8");
  EXPECT_FALSE(read_gsi_config_text(folder() / "absent.cfg").ok());
}

TEST_F(Installer, PipesInPlaceOfTheFilesNeitherBlockNorStopTheCheck) {
  fs::create_directories(folder());
  // Opening a pipe for reading normally waits for a writer, so a plain read of either path would
  // hang the check.
  ASSERT_EQ(::mkfifo(own().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(legacy().c_str(), 0600), 0);
  ensure(t0);
  // The own file is written anew over the pipe; the legacy one is not the former file.
  EXPECT_EQ(lines, (std::vector<std::string>{own_line("repaired")}));
  // Reading is fine here only because a regular file has replaced the pipe; the legacy path is
  // still one and is examined by type.
  EXPECT_EQ(read_bytes(own()), kFixture);
  EXPECT_TRUE(fs::is_fifo(legacy()));
  EXPECT_EQ(read_gsi_config_text(legacy()).error(), "not a regular file");
}

}  // namespace
}  // namespace orlu::console_status
