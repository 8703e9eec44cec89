/*
 * Checks where a Steam root is looked for: first the folder recorded in Steam's registry file,
 * then a fixed series of usual folders. One test hands registry text straight to
 * read_registry_string; the others prepare a temporary home and compare the ordered list that
 * steam_root_candidates returns. Position carries meaning, since earlier candidates are preferred.
 * Variables come from a MapEnvironment and file access goes through a FaultyFileSystem, so a test
 * decides both what is set and what fails.
 */
#include "dota_installation/steam_roots.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <map>

#include "testing/faulty_file_system.h"
#include "testing/map_environment.h"
#include "testing/temp_dir.h"

namespace orlu::dota {
namespace {

using orlu::testing::MapEnvironment;
using platform::Path;

constexpr std::array<std::string_view, 5> kSteamKey = {"Registry", "HKCU", "Software", "Valve",
                                                       "Steam"};

// The text sets traps for a loose search: a SteamPath in the neighbouring block "Other" comes
// first, "valve" and "steampath" differ in letter case from the names looked up, and
// SourceModInstallPath ends in InstallPath, which must still count as missing.
constexpr const char* kRegistry = R"("Registry"
{
	"HKCU"
	{
		"Software"
		{
			"Other"
			{
				"SteamPath"		"/not/this/one"
			}
			"valve"
			{
				"Steam"
				{
					"language"		"russian"
					"steampath"		"/home/u/.steam/debian-installation"
					"SourceModInstallPath"		"C:\\Games\\sourcemods"
					"Blank"		"   "
				}
			}
		}
	}
})";

TEST(ReadRegistryString, FindsTheValueInTheNamedBlockOnly) {
  struct Case {
    const char* name;
    std::string_view value_name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"keys and value name in any letter case", "SteamPath", "/home/u/.steam/debian-installation"},
      {"doubled backslashes made single", "SourceModInstallPath", "C:\\Games\\sourcemods"},
      {"only white space counts as absent", "Blank", std::nullopt},
      {"missing value", "InstallPath", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_registry_string(kRegistry, kSteamKey, c.value_name), c.expected) << c.name;

  // The same name at another depth or in another block is not taken.
  const std::array<std::string_view, 4> shallow = {"Registry", "HKCU", "Software", "Other"};
  EXPECT_EQ(read_registry_string(kRegistry, shallow, "SteamPath"), "/not/this/one");
  // Here the value sits directly below "Registry", four blocks short of the five-part key, so a
  // search by name alone would wrongly find it.
  EXPECT_EQ(read_registry_string(R"("Registry" { "SteamPath" "/x" })", kSteamKey, "SteamPath"),
            std::nullopt);
  EXPECT_EQ(read_registry_string("", kSteamKey, "SteamPath"), std::nullopt);
}

// The folders searched below the homes of a Flatpak and a snap Steam, after the user's own,
// when neither records a folder of its own.
std::vector<Path> sandboxed_roots(const Path& home) {
  std::vector<Path> roots;
  for (const Path& sandbox :
       {home / ".var/app/com.valvesoftware.Steam", home / "snap/steam/common"}) {
    // The data folder is spelled out for both sandboxes because XDG_DATA_HOME moves only the one
    // of the user's own home.
    for (const char* below : {".steam/steam", ".steam/root", ".local/share/Steam"})
      roots.push_back(sandbox / below);
  }
  return roots;
}

std::vector<Path> joined(std::vector<Path> first, const std::vector<Path>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(SteamRootCandidates, RecordedFolderFirstThenTheUsualFolders) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / ".steam");
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the candidates are asked for.
  std::ofstream(home.path() / ".steam" / "registry.vdf") << kRegistry;
  testing::FaultyFileSystem files;

  MapEnvironment env;
  env.values["HOME"] = home.path().string();
  const std::vector<Path> sandboxed = sandboxed_roots(home.path());
  EXPECT_EQ(steam_root_candidates(env, files),
            joined({"/home/u/.steam/debian-installation", home.path() / ".steam/steam",
                    home.path() / ".steam/root", home.path() / ".local/share/Steam"},
                   sandboxed));

  env.values["XDG_DATA_HOME"] = "/data";
  // Index 3 is the data folder: the recorded folder is at 0, .steam/steam at 1 and .steam/root at
  // 2.
  EXPECT_EQ(steam_root_candidates(env, files)[3], Path("/data/Steam"));
  env.values["XDG_DATA_HOME"] = "relative/data";  // ignored, as the XDG rules say
  EXPECT_EQ(steam_root_candidates(env, files)[3], home.path() / ".local/share/Steam");

  // An unreadable registry file only leaves its value out.
  files.failing.insert(testing::FileOp::read);
  // XDG_DATA_HOME still holds the relative path from above, hence the default data folder; without
  // the recorded one the list starts at .steam/steam.
  EXPECT_EQ(steam_root_candidates(env, files),
            joined({home.path() / ".steam/steam", home.path() / ".steam/root",
                    home.path() / ".local/share/Steam"},
                   sandboxed));

  // Without a home only the data folder is known.
  MapEnvironment bare;
  EXPECT_TRUE(steam_root_candidates(bare, files).empty());
  bare.values["XDG_DATA_HOME"] = "/data";
  // The sandbox folders lie below the home, so they drop out together with it.
  EXPECT_EQ(steam_root_candidates(bare, files), std::vector<Path>{"/data/Steam"});
}

TEST(SteamRootCandidates, FlatpakAndSnapHomesAfterTheUsersOwn) {
  testing::TempDir home;
  const Path flatpak = home.path() / ".var/app/com.valvesoftware.Steam";
  const Path snap = home.path() / "snap/steam/common";
  // A Flatpak Steam's registry file, as Steam writes it in its own home.
  std::filesystem::create_directories(flatpak / ".steam");
  std::ofstream(flatpak / ".steam" / "registry.vdf")
      << "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n"
         "\t\t\t{\n\t\t\t\t\"Steam\"\n\t\t\t\t{\n\t\t\t\t\t\"language\"\t\t\"russian\"\n"
         "\t\t\t\t\t\"SteamPath\"\t\t\""
      << (flatpak / ".local/share/Steam").string() << "\"\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
  testing::FaultyFileSystem files;
  MapEnvironment env;
  env.values["HOME"] = home.path().string();
  env.values["XDG_DATA_HOME"] = (home.path() / "data").string();
  // The Flatpak's .local/share/Steam is expected twice, once as the recorded folder and once as a
  // usual one: the list is not deduplicated. The user's own home has no registry file here, so its
  // part starts with the usual folders.
  EXPECT_EQ(
      steam_root_candidates(env, files),
      (std::vector<Path>{
          home.path() / ".steam/steam", home.path() / ".steam/root", home.path() / "data/Steam",
          // The Flatpak's: its recorded folder first.
          flatpak / ".local/share/Steam", flatpak / ".steam/steam", flatpak / ".steam/root",
          flatpak / ".local/share/Steam",
          // The snap's, whose data folder XDG_DATA_HOME does not move.
          snap / ".steam/steam", snap / ".steam/root", snap / ".local/share/Steam"}));
}

TEST(SteamRootCandidates, APipeInPlaceOfTheRegistryFileOnlyLeavesItsValueOut) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / ".steam");
  // Nothing ever writes to this pipe. A plain blocking open for reading would wait for a writer
  // without end, so a reader that does not guard against pipes hangs here instead of failing an
  // expectation.
  ASSERT_EQ(::mkfifo((home.path() / ".steam" / "registry.vdf").c_str(), 0600), 0);
  testing::FaultyFileSystem files;
  MapEnvironment env;
  env.values["HOME"] = home.path().string();
  EXPECT_EQ(steam_root_candidates(env, files),
            joined({home.path() / ".steam/steam", home.path() / ".steam/root",
                    home.path() / ".local/share/Steam"},
                   sandboxed_roots(home.path())));
}

}  // namespace
}  // namespace orlu::dota
