/*
 * Pins down when two library paths count as the same and how paths are read out of Steam's library
 * list text. The reader gets a whole text and must return its paths in order, unescaped, each once
 * by its normalised form, and no more than kMaxSteamLibraries of them. A change to the normalised
 * form therefore also changes what the reader drops as a duplicate. Everything works on strings,
 * so the folders named need not exist.
 */
#include "dota_installation/library_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlu::dota {
namespace {

TEST(SamePath, SeparatorsCountAlikeAndExtraOnesDoNotMatter) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"C:\\Games\\Steam", "C:/Games/Steam", true},
      {"C:\\Games\\\\Steam\\", "C:\\Games\\Steam", true},
      {"/home/u/.steam/steam", "/home/u//.steam/steam/", true},
      {"/home/u/steam", "home/u/steam", false},  // rooted and relative differ
      {"D:\\SteamLibrary", "d:\\steamlibrary", false},
      {"/a/b", "/a/b/c", false},
      {"/", "//", true},
      {"", "/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
  // The normalised form, which keys the hash sets that dedupe.
  EXPECT_EQ(normalized_path("C:\\Games\\\\Steam\\"), "C:/Games/Steam");
  // The leading run of slashes shrinks to one instead of vanishing, which keeps the path rooted;
  // the trailing slash goes.
  EXPECT_EQ(normalized_path("//home/u//x/"), "/home/u/x");
  EXPECT_EQ(normalized_path(""), "");
}

TEST(LibraryPathsFromVdf, ReadsBothFormsUnescapesAndDedupes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> paths;
  };
  // A value is taken when its key is "path" in any letter case, or when its key is all digits and
  // the value holds a slash or backslash. So "570" with "41234567890" names no library, while the
  // empty key passes, having no character that is not a digit.
  const Case cases[] = {
      {"current form: each block's path, app sizes passed over",
       R"("libraryfolders"
{
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"apps"
		{
			"228980"		"294402918"
		}
	}
	"1"
	{
		"PATH"		"/mnt/games/SteamLibrary"
		"apps" { "570" "41234567890" }
	}
})",
       {"C:\\Program Files (x86)\\Steam", "/mnt/games/SteamLibrary"}},
      {"older form: numbered keys mapping to paths, values without slash passed over",
       R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1584536422"
	"ContentStatsID"		"-3017498235235"
	"1"		"D:\\SteamLibrary"
	"2"		"E:/Games"
	"3"		"nolibrary"
	""		"/empty/key/counts/as/digits"
})",
       {"D:\\SteamLibrary", "E:/Games", "/empty/key/counts/as/digits"}},
      {"quadruple backslashes become double, forward slashes stay",
       R"("path" "\\\\server\\share" "path" "F:/x/y")",
       {"\\\\server\\share", "F:/x/y"}},
      {"paths equal as paths are kept once, the first spelling wins",
       R"("path" "D:\\Lib" "path" "D:/Lib/" "1" "D:\\\\Lib")",
       {"D:\\Lib"}},
      {"a backslash does not protect a quote; an unclosed quote ends the list",
       R"("path" "C:\\Steam\" "path" "/after" "path" "/unclosed)",
       {"C:\\Steam\\", "/after"}},
      {"the window moves by one token: a path value can be the next key",
       R"("path" "path" "/x")",
       {"path", "/x"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(library_paths_from_vdf(c.text), c.paths) << c.name;
}

TEST(LibraryPathsFromVdf, AHugeListGivesTheFirstSixtyFourDistinctPaths) {
  // About 1 MiB: 34,000 numbered libraries, each named twice with other separators.
  std::string text = "\"libraryfolders\"\n{\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 34'000; ++i) {
    const std::string path = "/mnt/lib" + std::to_string(i);
    text +=
        "\"" + std::to_string(i) + "\" { \"path\" \"" + path + "\" \"path\" \"" + path + "//\" }\n";
    // Only distinct paths use up the limit: with 64 places, counting both spellings would end the
    // list at /mnt/lib31 instead of /mnt/lib63.
    if (expected.size() < kMaxSteamLibraries)
      expected.push_back(path);
  }
  text += "}\n";
  ASSERT_GT(text.size(), 1'000'000u);
  EXPECT_EQ(library_paths_from_vdf(text), expected);
}

}  // namespace
}  // namespace orlu::dota
