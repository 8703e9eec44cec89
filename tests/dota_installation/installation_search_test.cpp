/*
 * Checks the search for the game's folder, which starts from a running image's path and otherwise
 * goes through the given Steam folders and the libraries they list. The tests lay out Steam trees
 * in temporary folders, with library lists and manifests in Steam's text format, and compare the
 * root and console log found. Reads go through a file system object handed to the search, which
 * lets one test count them. Within a library, the folder named by the manifest is preferred and
 * "dota 2 beta" is the fallback.
 */
#include "dota_installation/installation_search.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "dota_installation/library_folders.h"
#include "testing/faulty_file_system.h"
#include "testing/temp_dir.h"

namespace orlu::dota {
namespace {

using platform::Path;
namespace fs = std::filesystem;

// Counts the library lists read, to show each is read once per distinct Steam folder.
class CountingFileSystem : public testing::FaultyFileSystem {
 public:
  // Keyed by the path as spelt, so one file reached through two spellings would show up as two
  // entries.
  std::map<std::string, int> reads;
  Result<std::string> read_file(const Path& path, std::size_t max_bytes) override {
    // Counts the attempt before the read, so files that do not exist are counted too.
    ++reads[path.string()];
    return FaultyFileSystem::read_file(path, max_bytes);
  }
};

// Creates missing parent folders and replaces an existing file, which lets later cases overwrite
// the list of an earlier one.
void write_file(const Path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// An empty folder is enough: the search does not ask for any game file inside it.
Path make_game(const Path& library) {
  const Path root = library / "steamapps" / "common" / "dota 2 beta";
  fs::create_directories(root);
  return root;
}

// Writes the current form of the list, where each numbered entry is a block with its own "path".
// Paths go in unescaped, so they must not contain quotes or backslashes.
std::string library_list(const std::vector<Path>& libraries) {
  std::string text = "\"libraryfolders\"\n{\n";
  for (std::size_t i = 0; i < libraries.size(); ++i) {
    text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i].string() +
            "\"\n\t\t\"apps\" { \"570\" \"123456\" }\n\t}\n";
  }
  return text + "}\n";
}

TEST(FindDotaInSteamLibraries, FromTheImagePath) {
  testing::FaultyFileSystem files;
  struct Case {
    const char* image;
    std::optional<Path> root;
  };
  // The folder name must match a whole path component, so "dota 2 beta2" does not count, but its
  // case may differ and is kept in the result. Of two matches the deepest wins. The Windows path
  // uses forward slashes because a backslash does not separate components on Linux.
  const Case cases[] = {
      {"/s/steamapps/common/dota 2 beta/game/bin/linuxsteamrt64/dota2",
       Path("/s/steamapps/common/dota 2 beta")},
      {"C:/Steam/steamapps/common/Dota 2 Beta/game/bin/win64/dota2.exe",
       Path("C:/Steam/steamapps/common/Dota 2 Beta")},
      {"/games/dota 2 beta", Path("/games/dota 2 beta")},  // the path itself first
      {"/a/dota 2 beta/b/dota 2 beta/dota2", Path("/a/dota 2 beta/b/dota 2 beta")},
      {"/games/dota 2 beta2/dota2", std::nullopt},
      {"/games/dota 2/dota2", std::nullopt},
  };
  for (const Case& c : cases) {
    // No Steam folders are given and none of these paths is created, so the answer has to come
    // from the text of the path.
    const auto found = find_dota_in_steam_libraries(Path(c.image), {}, files);
    ASSERT_EQ(found.has_value(), c.root.has_value()) << c.image;
    if (!found)
      continue;
    EXPECT_EQ(found->root, *c.root);
    EXPECT_EQ(found->console_log, *c.root / "game" / "dota" / "console.log");
    EXPECT_EQ(found->image_path, Path(c.image));
    EXPECT_TRUE(found->running);
    // The search receives a path and no process, so it has no pid to report.
    EXPECT_FALSE(found->pid);
  }
}

TEST(FindDotaInSteamLibraries, FromTheSteamFoldersAndTheirLibraryLists) {
  testing::TempDir dir;
  const Path steam = dir.path() / "steam";
  const Path second = dir.path() / "library two";
  fs::create_directories(steam / "steamapps");

  CountingFileSystem files;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<Path> folders;
    std::optional<Path> root;
  };
  // The cases share one tree and run in order, each building on what the one before left behind;
  // moving or removing one changes the others.
  const Case cases[] = {
      {"nothing installed", [] {}, {steam}, std::nullopt},
      {"current form: the first library is Steam itself, the second holds the game",
       [&] {
         write_file(steam / "steamapps" / "libraryfolders.vdf", library_list({steam, second}));
         make_game(second);
       },
       {steam},
       second / "steamapps/common/dota 2 beta"},
      {"a file named like the folder is passed over",
       [&] {
         // The list from the case before still names this library, so the search does reach the
         // plain file and has to reject it for not being a folder.
         fs::remove_all(second / "steamapps");
         write_file(second / "steamapps" / "common" / "dota 2 beta", "not a folder");
       },
       {steam},
       std::nullopt},
      {"a list that is not UTF-8 is ignored",
       [&] {
         // The game is put back, so the library named in the list would give a result if the text
         // before the two stray bytes were used.
         fs::remove_all(second);
         make_game(second);
         write_file(steam / "steamapps" / "libraryfolders.vdf",
                    "\"0\" { \"path\" \"" + second.string() + "\" } \xff\xfe");
       },
       {steam},
       std::nullopt},
      {"... but its Steam folder is still tested",
       [&] { make_game(steam); },
       {steam},
       steam / "steamapps/common/dota 2 beta"},
      {"older form with a path written with forward slashes; the game in a later Steam folder",
       [&] {
         // Removes the game left in Steam's own folder by the previous case, which would otherwise
         // be found in place of the one in the second library.
         fs::remove_all(steam / "steamapps" / "common");
         fs::remove_all(second);
         // In the older form the path is the value of the numbered key itself, with no block
         // around it.
         write_file(steam / "steamapps" / "libraryfolders.vdf",
                    "\"LibraryFolders\" { \"1\" \"" + second.string() + "\" }");
         make_game(second);
       },
       {dir.path() / "missing", steam},
       second / "steamapps/common/dota 2 beta"},
  };
  for (const Case& c : cases) {
    c.arrange();
    const auto found = find_dota_in_steam_libraries(std::nullopt, c.folders, files);
    // Must stop the test on a mismatch: the checks below dereference both optionals once `found`
    // is known to be set.
    ASSERT_EQ(found.has_value(), c.root.has_value()) << c.name;
    if (!found)
      continue;
    EXPECT_EQ(found->root, *c.root) << c.name;
    EXPECT_EQ(found->console_log, *c.root / "game/dota/console.log") << c.name;
    EXPECT_FALSE(found->image_path) << c.name;
    EXPECT_FALSE(found->running) << c.name;
  }
}

// The game's manifest as Steam writes it, naming `installdir`.
std::string manifest(const std::string& installdir) {
  // Puts installdir among other keys and ahead of nested blocks, so the reader has to pick it out
  // of a full manifest. The name is written unescaped.
  return "\"AppState\"\n{\n\t\"appid\"\t\t\"570\"\n\t\"Universe\"\t\t\"1\"\n"
         "\t\"name\"\t\t\"Dota 2\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" +
         installdir +
         "\"\n\t\"LastUpdated\"\t\t\"1765800000\"\n\t\"SizeOnDisk\"\t\t\"41563176520\"\n"
         "\t\"InstalledDepots\"\n\t{\n\t\t\"373301\"\n\t\t{\n\t\t\t\"manifest\"\t\t"
         "\"6457382920385436241\"\n\t\t\t\"size\"\t\t\"20371812346\"\n\t\t}\n\t}\n"
         "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"russian\"\n\t}\n}\n";
}

TEST(FindDotaInSteamLibraries, TheManifestsFolderAndTheOlderAppsFolder) {
  struct Case {
    const char* name;
    const char* apps;                       // the library's apps folder
    std::optional<std::string> manifest;    // the manifest's text, when there is one
    std::vector<std::string> game_folders;  // made below the apps folder's "common"
    std::optional<std::string> expected;    // the found folder below the library
  };
  // A manifest that is missing, unreadable, without installdir or naming an absent folder falls
  // back to "dota 2 beta". In the ".." case the target is the apps folder itself, which exists, so
  // only refusing the name gives no result.
  const Case cases[] = {
      {"the manifest names another folder",
       "steamapps",
       manifest("Dota 2"),
       {"Dota 2"},
       "steamapps/common/Dota 2"},
      {"the manifest's folder wins over the usual one",
       "steamapps",
       manifest("dota2"),
       {"dota2", "dota 2 beta"},
       "steamapps/common/dota2"},
      {"the manifest names the usual folder",
       "steamapps",
       manifest("dota 2 beta"),
       {"dota 2 beta"},
       "steamapps/common/dota 2 beta"},
      {"a manifest without installdir",
       "steamapps",
       "\"AppState\"\n{\n\t\"appid\"\t\t\"570\"\n}\n",
       {"dota 2 beta"},
       "steamapps/common/dota 2 beta"},
      {"a manifest whose folder is missing",
       "steamapps",
       manifest("Dota 2"),
       {"dota 2 beta"},
       "steamapps/common/dota 2 beta"},
      {"a manifest that does not read",
       "steamapps",
       "\"AppState\" { \"installdir\"",
       {"dota 2 beta"},
       "steamapps/common/dota 2 beta"},
      {"a folder leading out of the games folder is not taken",
       "steamapps",
       manifest("../../elsewhere"),
       {},
       std::nullopt},
      {"nor a parent", "steamapps", manifest(".."), {}, std::nullopt},
      {"the older apps folder",
       "SteamApps",
       std::nullopt,
       {"dota 2 beta"},
       "SteamApps/common/dota 2 beta"},
      {"the older apps folder with a manifest",
       "SteamApps",
       manifest("Dota 2"),
       {"Dota 2"},
       "SteamApps/common/Dota 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const Path library = dir.path() / "library";
    const Path apps = library / c.apps;
    // Made even when a case has no game folder, so that a missing "common" is not the reason for
    // an empty result.
    fs::create_directories(apps / "common");
    fs::create_directories(dir.path() / "elsewhere");
    if (c.manifest)
      write_file(apps / "appmanifest_570.acf", *c.manifest);
    for (const std::string& folder : c.game_folders)
      fs::create_directories(apps / "common" / folder);
    testing::FaultyFileSystem files;
    const auto found = find_dota_in_steam_libraries(std::nullopt, {library}, files);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found)
      continue;
    EXPECT_EQ(found->root, library / *c.expected);
    EXPECT_EQ(found->console_log, library / *c.expected / "game/dota/console.log");
  }
}

TEST(FindDotaInSteamLibraries, TheLibraryListInTheOlderAppsFolder) {
  testing::TempDir dir;
  const Path steam = dir.path() / "steam";
  const Path second = dir.path() / "library two";
  // The older list mixes plain settings with the numbered libraries at one level; only "1" leads
  // to a library here, and the other two values must not get in the way.
  write_file(steam / "SteamApps" / "libraryfolders.vdf",
             "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1765800000\"\n"
             "\t\"ContentStatsID\"\t\t\"-4180219461373620000\"\n\t\"1\"\t\t\"" +
                 second.string() + "\"\n}\n");
  // Steam's own folder has no game, so success depends on reading the list in "SteamApps" and on
  // trying that spelling in the second library as well.
  fs::create_directories(second / "SteamApps" / "common" / "dota 2 beta");
  testing::FaultyFileSystem files;
  const auto found = find_dota_in_steam_libraries(std::nullopt, {steam}, files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root, second / "SteamApps/common/dota 2 beta");
}

TEST(FindDotaInSteamLibraries, EachListReadOnceAndTheImagePathWinsOverTheFolders) {
  testing::TempDir dir;
  const Path steam = dir.path() / "steam";
  const Path game_library = dir.path() / "lib";
  // The same Steam folder three times over, spelt differently, as the registry views and the
  // usual folder may give it.
  write_file(steam / "steamapps" / "libraryfolders.vdf", library_list({steam, game_library}));
  make_game(game_library);
  CountingFileSystem files;
  // Steam is named four times in all: three spellings here and once in its own list. They must be
  // merged before anything is read.
  const auto found = find_dota_in_steam_libraries(
      std::nullopt, {steam, Path(steam.string() + "/"), Path(steam.string() + "//")}, files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root, game_library / "steamapps/common/dota 2 beta");
  // The list once, and each library's manifest once.
  EXPECT_EQ(files.reads.count((steam / "steamapps" / "libraryfolders.vdf").string()), 1U);
  // Three entries: the list, Steam's manifest and the second library's manifest. The manifests do
  // not exist, but the attempts count. A read through "steam/" or "steam//" would add a fourth
  // entry.
  EXPECT_EQ(files.reads.size(), 3U);
  for (const auto& [path, reads] : files.reads)
    EXPECT_EQ(reads, 1) << path;

  // An image path without the folder falls back to the Steam folders.
  const auto fallback = find_dota_in_steam_libraries(Path("/usr/bin/dota2"), {steam}, files);
  ASSERT_TRUE(fallback);
  // An image path was given, but it did not lead to the game, so the result does not claim that
  // the game runs.
  EXPECT_FALSE(fallback->running);
  // With the folder in the image path the Steam folders are not consulted.
  files.reads.clear();
  const auto from_image =
      find_dota_in_steam_libraries(Path("/x/dota 2 beta/dota2"), {steam}, files);
  ASSERT_TRUE(from_image);
  EXPECT_EQ(from_image->root, Path("/x/dota 2 beta"));
  EXPECT_TRUE(files.reads.empty());
}

TEST(FindDotaInSteamLibraries, TakesAtMostSixtyFourLibraries) {
  // The Steam folder itself is the first library, so its list's n-th entry is library n + 1.
  struct Case {
    std::size_t game_at;  // index in the list
    bool found;
  };
  // With a limit of 64, index 62 is library 64, the last one taken, and index 63 is library 65,
  // one too many. Index 10 is a plain case well inside the limit.
  const Case cases[] = {
      {10, true}, {kMaxSteamLibraries - 2, true}, {kMaxSteamLibraries - 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game_at);
    testing::TempDir dir;
    const Path steam = dir.path() / "steam";
    std::vector<Path> listed;
    // The number of entries must stay above the limit, as `game_at` indexes this vector unchecked.
    // Only the library with the game is created, so absent libraries use up places too.
    for (std::size_t i = 0; i < 100; ++i)
      listed.push_back(dir.path() / ("lib" + std::to_string(i)));
    write_file(steam / "steamapps" / "libraryfolders.vdf", library_list(listed));
    const Path root = make_game(listed[c.game_at]);
    testing::FaultyFileSystem files;
    // Steam is passed twice: if the duplicate took a place of its own, the game at index 62 would
    // fall outside the limit.
    const auto found = find_dota_in_steam_libraries(std::nullopt, {steam, steam}, files);
    EXPECT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->root, root);
    }
  }
}

TEST(FindDotaInSteamLibraries, APipeInPlaceOfTheLibraryListIsPassedOver) {
  testing::TempDir dir;
  const Path steam = dir.path() / "steam";
  fs::create_directories(steam / "steamapps");
  // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
  // plain read would hang the test. The assertion makes sure that the pipe really is in place.
  ASSERT_EQ(::mkfifo((steam / "steamapps" / "libraryfolders.vdf").c_str(), 0600), 0);
  // The game sits in the Steam folder itself, so it can be found without the list.
  const Path root = make_game(steam);
  testing::FaultyFileSystem files;
  const auto found = find_dota_in_steam_libraries(std::nullopt, {steam}, files);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->root, root);
}

}  // namespace
}  // namespace orlu::dota
