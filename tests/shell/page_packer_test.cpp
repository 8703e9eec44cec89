/*
 * Packs small page folders built in temporary directories and checks the result, from path order
 * and compressed bytes to the generated source table. The first two tests run the whole path:
 * files on disk go through pack_folder, and its PackedFile list is then decompressed or handed to
 * generate_table. The later tests call single steps on hand-made input, so a break in the whole
 * path can be traced to one step.
 */
#include "page_packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/brotli_decoder.h"
#include "testing/temp_dir.h"

namespace orlu::page_packer {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary: it closes at the end of its statement, so the bytes are on disk
// before pack_folder or read_icon opens the file.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PagePacker, PacksEveryFileSortedAsOneRoundTrippingStream) {
  orlu::testing::TempDir dist;
  std::string big;
  // The product peaks at 199999 * 7919 = 1583792081, which still fits a 32-bit int. The bytes run
  // 0, 138, 25 and so on, repeating after 251.
  for (int i = 0; i < 200000; ++i) {
    big += static_cast<char>((i * 7919) % 251);
  }
  const struct {
    const char* path;
    std::string bytes;
  } files[] = {
      {"index.html", "<!doctype html><script type=module src=./assets/index-a.js></script>"},
      {"assets/index-a.js", "console.log('x');"},
      {"assets/index-b.css", "body{}"},
      {"heroes/antimage.png", big},
      {"empty.txt", ""},
  };
  for (const auto& f : files) {
    write(dist.path() / f.path, f.bytes);
  }
  const auto packed = pack_folder(dist.path());
  ASSERT_TRUE(packed.ok()) << packed.error();
  ASSERT_EQ(packed->size(), 5u);
  const char* order[] = {"/assets/index-a.js", "/assets/index-b.css", "/empty.txt",
                         "/heroes/antimage.png", "/index.html"};
  for (std::size_t i = 0; i < packed->size(); ++i) {
    const PackedFile& file = (*packed)[i];
    EXPECT_EQ(file.path, order[i]);
    // The window is read from the stream itself and must be the same for the 200000-byte image and
    // the empty file.
    EXPECT_EQ(declared_window_bits(file.brotli), kWindowBits) << file.path;
    const auto round_trip = orlu::shell::brotli_decompress(file.brotli);
    ASSERT_TRUE(round_trip.ok()) << file.path;
    // Compared with original, not with the bytes written above: the packer adds integrity to the
    // page's script tag before compressing it.
    EXPECT_EQ(*round_trip, file.original) << file.path;
  }
  // One script, named by the page's tag: no import map.
  EXPECT_EQ((*packed)[4].original.find("importmap"), std::string::npos);
  EXPECT_TRUE((*packed)[4].inline_scripts.empty());
  EXPECT_FALSE(pack_folder(dist.path() / "missing").ok());
}

// A chunk loaded through import() has no tag: the page's import map gives it its integrity, and
// the map's own hash joins the script hashes.
TEST(PagePacker, GivesChunksLoadedLaterTheirIntegrityThroughAnImportMap) {
  orlu::testing::TempDir dist;
  const std::string entry = "import('./card-b.js');";
  const std::string chunk = "export const card = 1;";
  write(dist.path() / "index.html",
        "<!doctype html><head><script type=module src=./assets/index-a.js></script></head>");
  write(dist.path() / "assets/index-a.js", entry);
  write(dist.path() / "assets/card-b.js", chunk);
  write(dist.path() / "assets/index-c.css", "body{}");
  const auto packed = pack_folder(dist.path());
  ASSERT_TRUE(packed.ok()) << packed.error();
  ASSERT_EQ(packed->size(), 4u);
  const PackedFile& html = (*packed)[3];
  ASSERT_EQ(html.path, "/index.html");
  // script_hash wraps its text in single quotes, as a content security policy needs; integrity
  // values have none, so both ends are cut off.
  const auto bare = [](const std::string& hash) { return hash.substr(1, hash.size() - 2); };
  const std::string map = "{\"imports\":{},\"integrity\":{\"/assets/card-b.js\":\"" +
                          bare(script_hash(chunk)) + "\",\"/assets/index-a.js\":\"" +
                          bare(script_hash(entry)) + "\"}}";
  EXPECT_EQ(html.original, "<!doctype html><head><script type=\"importmap\">" + map +
                               "</script><script type=module src=./assets/index-a.js integrity=\"" +
                               bare(script_hash(entry)) + "\"></script></head>");
  // A policy hash covers the exact text between the script tags, so the map is kept byte for byte
  // as the page holds it.
  EXPECT_EQ(html.inline_scripts, std::vector<std::string>{map});
  // The scripts themselves are packed as built.
  EXPECT_EQ((*packed)[0].original, chunk);
  EXPECT_EQ((*packed)[1].original, entry);

  const GeneratedTable table =
      generate_table(*packed, Icon{32, 32, std::string(4096, '\xff')}, "/b");
  for (const std::string& text : {entry, chunk, map}) {
    EXPECT_NE(table.source.find(script_hash(text)), std::string::npos) << text;
  }
}

TEST(PagePacker, WritesAnImportMapOnlyBeforeTheFirstScriptWithPathsAsJsonStrings) {
  const std::vector<PackedFile> files{{"/a\"<b.js", "x", ""}, {"/c.css", "y", ""}};
  EXPECT_EQ(integrity_import_map(files),
            "{\"imports\":{},\"integrity\":{\"/"
            "a\\\"\\u003cb.js\":\"sha256-LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE=\"}}");
  EXPECT_EQ(integrity_import_map({{"/c.css", "y", ""}}), "");
  EXPECT_EQ(
      with_import_map("<p><script src=a.js></script><script>b</script>", "{}"),
      "<p><script type=\"importmap\">{}</script><script src=a.js></script><script>b</script>");
  EXPECT_EQ(with_import_map("<p>no script</p>", "{}"), "<p>no script</p>");
  EXPECT_EQ(with_import_map("<script src=a.js></script>", ""), "<script src=a.js></script>");
}

TEST(PagePacker, GivesEachOwnScriptTagItsScriptsIntegrity) {
  const std::vector<PackedFile> files{{"/assets/a.js", "x", ""}, {"/b.js", "y", ""}};
  const std::string x = "integrity=\"sha256-LXEWQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE=\"";
  const std::string y = "integrity=\"sha256-ofzkNjhU/4iM/0uOeHXWAMJoI5BBKoz3mzfQsRFIsPo=\"";
  // The src is resolved against the page path: ./assets/a.js and assets/a.js both give
  // /assets/a.js. The attribute goes in before the closing > or />, after a space that also ends
  // an unquoted src. A tag stays unchanged when its script is on another host, not among the
  // files, inline, or already has an integrity.
  const struct {
    const char* html;
    std::string packed;
  } cases[] = {
      {R"(<script type="module" crossorigin src="./assets/a.js"></script>)",
       R"(<script type="module" crossorigin src="./assets/a.js" )" + x + "></script>"},
      {"<script type=module src=/b.js></script><script src='assets/a.js'/>",
       "<script type=module src=/b.js " + y + "></script><script src='assets/a.js' " + x + "/>"},
      {R"(<script src="https://cdn.example/a.js"></script>)",
       R"(<script src="https://cdn.example/a.js"></script>)"},
      {R"(<script src="./missing.js"></script><script>inline()</script>)",
       R"(<script src="./missing.js"></script><script>inline()</script>)"},
      {R"(<script src="./assets/a.js" integrity="sha384-kept"></script>)",
       R"(<script src="./assets/a.js" integrity="sha384-kept"></script>)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_script_integrity(c.html, "/index.html", files), c.packed) << c.html;
  }
}

TEST(PagePacker, HashesScriptsAsQuotedBase64Sha256) {
  // SHA-256 of "abc", Base64.
  EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // An empty script has a hash too: 2 quotes, 7 characters of sha256- and 44 of Base64 for 32
  // bytes make 53.
  EXPECT_EQ(script_hash("").size(), 53u);
}

TEST(PagePacker, GeneratesATableListingOnlyScriptsAmongHashes) {
  const std::vector<PackedFile> files{
      {"/a.js", "x", compress("x")}, {"/b.css", "y", compress("y")}, {"/c.js", "z", compress("z")}};
  const Icon icon{32, 32, std::string(4096, '\xff')};
  const GeneratedTable table = generate_table(files, icon, "/tmp/blob \"q\".bin");
  // The icon adds 32 * 32 * 4 = 4096 bytes; nothing pads or separates the parts.
  EXPECT_EQ(table.blob.size(),
            files[0].brotli.size() + files[1].brotli.size() + files[2].brotli.size() + 4096);
  EXPECT_NE(table.source.find(script_hash("x")), std::string::npos);
  EXPECT_NE(table.source.find(script_hash("z")), std::string::npos);
  EXPECT_EQ(table.source.find(script_hash("y")), std::string::npos);
  // The path is escaped twice, for the assembler's string and for the C++ literal around it, so a
  // quote ends up behind three backslashes.
  EXPECT_NE(table.source.find(R"(.incbin \"/tmp/blob \\\"q\\\".bin\")"), std::string::npos);
}

TEST(PagePacker, ReadsOnlyAnOpaque32By32Icon) {
  const fs::path icons = fs::path(ORLU_SOURCE_DIR) / "icons";
  const auto icon = read_icon(icons / "32x32.png");
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ(icon->rgba.size(), 4096u);

  orlu::testing::TempDir dir;
  write(dir.path() / "not.png", "not a png");
  // The contents decide, not the extension: a .png name without PNG data is refused.
  EXPECT_FALSE(read_icon(dir.path() / "not.png").ok());
  EXPECT_FALSE(read_icon(dir.path() / "missing.png").ok());
}

}  // namespace
}  // namespace orlu::page_packer
