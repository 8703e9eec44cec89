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
  EXPECT_EQ(read_registry_string(R"("Registry" { "SteamPath" "/x" })", kSteamKey, "SteamPath"),
            std::nullopt);
  EXPECT_EQ(read_registry_string("", kSteamKey, "SteamPath"), std::nullopt);
}

TEST(SteamRootCandidates, RecordedFolderFirstThenTheUsualFolders) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / ".steam");
  std::ofstream(home.path() / ".steam" / "registry.vdf") << kRegistry;
  testing::FaultyFileSystem files;

  MapEnvironment env;
  env.values["HOME"] = home.path().string();
  EXPECT_EQ(steam_root_candidates(env, files),
            (std::vector<Path>{"/home/u/.steam/debian-installation", home.path() / ".steam/steam",
                               home.path() / ".steam/root", home.path() / ".local/share/Steam"}));

  env.values["XDG_DATA_HOME"] = "/data";
  EXPECT_EQ(steam_root_candidates(env, files).back(), Path("/data/Steam"));
  env.values["XDG_DATA_HOME"] = "relative/data";  // ignored, as the XDG rules say
  EXPECT_EQ(steam_root_candidates(env, files).back(), home.path() / ".local/share/Steam");

  // An unreadable registry file only leaves its value out.
  files.failing.insert(testing::FileOp::read);
  EXPECT_EQ(steam_root_candidates(env, files).size(), 3U);

  MapEnvironment bare;
  EXPECT_TRUE(steam_root_candidates(bare, files).empty());
  bare.values["XDG_DATA_HOME"] = "/data";
  EXPECT_EQ(steam_root_candidates(bare, files), std::vector<Path>{"/data/Steam"});
}

TEST(SteamRootCandidates, APipeInPlaceOfTheRegistryFileOnlyLeavesItsValueOut) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / ".steam");
  ASSERT_EQ(::mkfifo((home.path() / ".steam" / "registry.vdf").c_str(), 0600), 0);
  testing::FaultyFileSystem files;
  MapEnvironment env;
  env.values["HOME"] = home.path().string();
  EXPECT_EQ(steam_root_candidates(env, files),
            (std::vector<Path>{home.path() / ".steam/steam", home.path() / ".steam/root",
                               home.path() / ".local/share/Steam"}));
}

}  // namespace
}  // namespace orlu::dota
