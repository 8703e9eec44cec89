/*
 * Checks how page requests become files, content types, headers or errors, and that the table
 * compiled into the program agrees with the folder it was packed from. The lookup tests use a
 * small page compressed in memory. The PreparedPageFiles tests take serve_page_file on the same
 * table as their reference, so a change there moves both sides of the comparison. The tests of the
 * embedded table read the folder at ORLU_PAGE_DIST_DIR, which has to be the one this program was
 * built from.
 */
#include "shell/page_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "page_packer.h"
#include "shell/brotli_decoder.h"
#include "shell/embedded_page_files.h"
#include "shell/prepared_page_files.h"

namespace orlu::shell {
namespace {

namespace fs = std::filesystem;

// A small table packed the way the build packs the page.
class FakePage {
 public:
  explicit FakePage(std::vector<std::pair<std::string, std::string>> files) {
    // Keeps the entries in path order, the order the embedded table is also checked for.
    std::sort(files.begin(), files.end());
    for (auto& [path, bytes] : files) {
      storage_.push_back({path, page_packer::compress(bytes)});
    }
    // A loop of its own, run once storage_ is complete: the entries refer to strings held there,
    // and growing the vector while they are being made would move those strings.
    for (const auto& [path, stream] : storage_) {
      entries_.push_back({path, stream});
    }
    // Set last, when entries_ will grow no more.
    table_.files = entries_;
  }
  // The table refers to this object's members and is usable only as long as the object lives.
  const EmbeddedPageFiles& table() const { return table_; }

 private:
  std::vector<std::pair<std::string, std::string>> storage_;
  std::vector<PageFile> entries_;
  EmbeddedPageFiles table_;
};

// Packed once on first use and then only read, so the tests can share it. The paths cover a folder
// with its own index, a name reached by adding .html, an image and a name in UTF-8 beyond ASCII.
const FakePage& site() {
  static const FakePage page({{"/index.html", "<!doctype html>home"},
                              {"/main.js", "main script"},
                              {"/docs.html", "docs page"},
                              {"/guide/index.html", "guide page"},
                              {"/assets/app.js", "app script"},
                              {"/heroes/antimage.png", "\x89PNG\r\n\x1a\nanti-mage"},
                              {"/\xc3\xa9t\xc3\xa9.txt", "summer"}});
  return page;
}

// A request is percent-decoded, loses one trailing slash and is then tried under several names,
// with the index as last resort. "/assets/app.js/" finds the script, while "/assets/app.js//"
// keeps a slash, matches nothing and gets the index. Letter case counts, so "/MAIN.JS" gets the
// index too.
TEST(PageFileLookup, ServesTheFirstCandidateElseIndex) {
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"//", "/index.html"},
      {"/index.html", "/index.html"},
      {"/main.js", "/main.js"},
      {"/main.js/", "/main.js"},
      {"/assets/app.js/", "/assets/app.js"},
      {"/assets/app.js//", "/index.html"},
      {"/%6Dain.js", "/main.js"},
      {"/assets%2Fapp.js", "/assets/app.js"},
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/heroes/antimage.png", "/heroes/antimage.png"},
      {"/%C3%A9t%C3%A9.txt", "/\xc3\xa9t\xc3\xa9.txt"},
      {"/missing", "/index.html"},
      {"/missing/deeper/", "/index.html"},
      {"/%FF", "/index.html"},
      {"/%zz", "/index.html"},
      {"/../index.html", "/index.html"},
      {"/MAIN.JS", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto served = serve_page_file(site().table(), c.request);
    ASSERT_TRUE(served.ok()) << c.request << ": " << served.error();
    EXPECT_EQ(served->path, c.served) << c.request;
  }
}

TEST(PageFileLookup, TriesCandidatesInOrderWithInvalidBytesReplaced) {
  EXPECT_EQ(page_file_candidates("/docs/"),
            (std::vector<std::string>{"/docs", "/docs.html", "/docs/index.html", "/index.html"}));
  // A lone FF byte is not valid UTF-8 and becomes the three bytes of U+FFFD. The expected literal
  // is split because the b would otherwise be read as another digit of the last hex escape.
  EXPECT_EQ(page_file_candidates("/a%FFb")[0],
            "/a\xef\xbf\xbd"
            "b");
  // A percent sign without two hex digits after it is kept as it stands.
  EXPECT_EQ(page_file_candidates("/100%")[0], "/100%");
}

TEST(PageFileLookup, ServesDecompressedBytesWithContentTypes) {
  const struct {
    const char* request;
    const char* bytes;
    const char* content_type;
  } cases[] = {
      {"/", "<!doctype html>home", "text/html; charset=utf-8"},
      {"/assets/app.js", "app script", "text/javascript; charset=utf-8"},
      {"/heroes/antimage.png", "\x89PNG\r\n\x1a\nanti-mage", "image/png"},
      {"/\xc3\xa9t\xc3\xa9.txt", "summer", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const auto served = serve_page_file(site().table(), c.request);
    ASSERT_TRUE(served.ok()) << c.request;
    EXPECT_EQ(served->bytes, c.bytes) << c.request;
    EXPECT_EQ(served->content_type, c.content_type) << c.request;
  }
  // The extension is matched regardless of case and settles the type here with no content to look
  // at.
  EXPECT_EQ(page_content_type("/x.CSS", ""), "text/css; charset=utf-8");
  EXPECT_EQ(page_content_type("/heroes/placeholder.svg", ""), "image/svg+xml");
  // Without an extension the leading bytes decide, and unrecognised ones fall back to
  // application/octet-stream.
  EXPECT_EQ(page_content_type("/blob", "\x89PNG\r\n\x1a\n...."), "image/png");
  EXPECT_EQ(page_content_type("/blob", "<!DOCTYPE html>"), "text/html; charset=utf-8");
  EXPECT_EQ(page_content_type("/blob", "\x01\x02"), "application/octet-stream");
}

TEST(PageFileLookup, FailsWithoutIndexAndForCorruptStreams) {
  const FakePage no_index(std::vector<std::pair<std::string, std::string>>{{"/main.js", "x"}});
  const auto missing = serve_page_file(no_index.table(), "/other");
  ASSERT_FALSE(missing.ok());
  // The index is itself just the last candidate, so a table without one turns an unknown path into
  // an error that names the request.
  EXPECT_EQ(missing.error(), "asset not found: /other");

  const PageFile corrupt[] = {{"/index.html", "\x1b\x02garbage"}};
  EmbeddedPageFiles broken;
  broken.files = corrupt;
  const auto served = serve_page_file(broken, "/");
  ASSERT_FALSE(served.ok());
  // The error names the file that was tried, /index.html, and not the "/" that was requested.
  EXPECT_EQ(served.error(), "corrupt brotli stream: /index.html");

  // One byte missing, one byte too many and a limit one below the real size must each be refused.
  // The limit is inclusive: 1000 bytes pass with a limit of 1000 and fail with 999.
  const std::string stream = page_packer::compress(std::string(1000, 'a'));
  EXPECT_FALSE(brotli_decompress(stream.substr(0, stream.size() - 1)).ok());
  EXPECT_FALSE(brotli_decompress(stream + "x").ok());
  EXPECT_FALSE(brotli_decompress(stream, 999).ok());
  EXPECT_EQ(*brotli_decompress(stream, 1000), std::string(1000, 'a'));
}

// Served as serve_page_file serves it: the same file, or the same error.
void expect_served_alike(const Result<ServedFile>& served, const Result<ServedFile>& expected,
                         const std::string& request) {
  // An ASSERT leaves only this helper, which is enough to keep the lines below from reading the
  // value of a failed result. The request goes into each message because the reported line is the
  // same for each caller.
  ASSERT_EQ(served.ok(), expected.ok()) << request;
  if (!expected.ok()) {
    EXPECT_EQ(served.error(), expected.error()) << request;
    return;
  }
  EXPECT_EQ(served->path, expected->path) << request;
  EXPECT_EQ(served->content_type, expected->content_type) << request;
  EXPECT_EQ(served->bytes, expected->bytes) << request;
  EXPECT_EQ(served->headers, expected->headers) << request;
}

TEST(PreparedPageFiles, ServeEveryRequestAsTheTableDoesTheFirstTimeAndAfter) {
  const std::string requests[] = {"",
                                  "/",
                                  "/main.js",
                                  "/assets/app.js",
                                  "/docs",
                                  "/guide/",
                                  "/index.html",
                                  "/heroes/antimage.png",
                                  "/none",
                                  "/%C3%A9t%C3%A9.txt"};
  PreparedPageFiles prepared(site().table());
  // The same object is asked twice, so an answer it may have kept from the first round is compared
  // as well.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& request : requests) {
      expect_served_alike(prepared.serve(request), serve_page_file(site().table(), request),
                          request + " round " + std::to_string(round));
    }
  }
}

TEST(PreparedPageFiles, GiveTheTablesErrorForACorruptFile) {
  const PageFile corrupt[] = {{"/index.html", "\x1b\x02garbage"}};
  EmbeddedPageFiles broken;
  broken.files = corrupt;
  PreparedPageFiles prepared(broken);
  expect_served_alike(prepared.serve("/"), serve_page_file(broken, "/"), "/");
  // Asked again, the failure must come back as the same error and not as a file.
  expect_served_alike(prepared.serve("/"), serve_page_file(broken, "/"), "/ again");
}

// The index and the scripts and styles under /assets count as first-load files; images and fonts
// do not.
TEST(PreparedPageFiles, PrepareOnlyWhatAPageLoadAsksForBeforeItRuns) {
  EXPECT_TRUE(is_first_load_file("/index.html"));
  EXPECT_TRUE(is_first_load_file("/assets/index-abc.js"));
  EXPECT_TRUE(is_first_load_file("/assets/index-abc.css"));
  EXPECT_FALSE(is_first_load_file("/heroes/axe.png"));
  EXPECT_FALSE(is_first_load_file("/app-icon.png"));
  EXPECT_FALSE(is_first_load_file("/fonts/a.woff2"));
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps line endings as they are, since the result is compared byte for byte. A file
  // that cannot be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The table compiled into the program against the page folder it was packed from.
TEST(PageFiles, ServeOurPageUnderAPolicyOfItsOwnScriptHashes) {
  // Two hashes, to show that they are joined by a space inside script-src.
  const std::string_view hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const std::string policy = page_content_security_policy(hashes);
  EXPECT_EQ(policy,
            "default-src 'none'; script-src 'sha256-AAAA' 'sha256-BBBB'; style-src 'self' "
            "'unsafe-inline'; img-src 'self' data:; font-src 'self'; connect-src 'self'; "
            "media-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; "
            "worker-src 'none'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
  // With no hashes the directive says 'none', which refuses scripts outright, instead of being
  // left empty.
  EXPECT_NE(page_content_security_policy({}).find("script-src 'none';"), std::string::npos);

  const EmbeddedPageFiles& table = embedded_page_files();
  auto served = serve_page_file(table, "/");
  ASSERT_TRUE(served.ok()) << served.error();
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(served->headers,
            (Headers{{"Content-Security-Policy", page_content_security_policy(table.script_hashes)},
                     {"X-Content-Type-Options", "nosniff"}}));
}

// Compares the two sides as sets of paths, so a file missing from the table fails just as an extra
// one does, and then compares the contents of each entry.
TEST(EmbeddedPageFiles, HoldEveryBuiltFileAsOneStreamWithWindowBits22) {
  const fs::path dist = ORLU_PAGE_DIST_DIR;
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) {
      std::string path = fs::relative(entry.path(), dist).generic_string();
      // Table paths start with a slash and relative paths do not; generic_string() gives forward
      // slashes on each platform.
      path.insert(path.begin(), '/');
      on_disk.insert(path);
    }
  }
  const EmbeddedPageFiles& table = embedded_page_files();
  // The HTML files as the packer gives them: their script tags carry the scripts' integrity,
  // and the import map that of the chunks.
  const auto repacked = page_packer::pack_folder(dist);
  ASSERT_TRUE(repacked.ok()) << repacked.error();
  std::set<std::string> packed;
  for (const PageFile& file : table.files) {
    packed.insert(std::string(file.path));
    EXPECT_EQ(page_packer::declared_window_bits(file.brotli), 22) << file.path;
    const auto bytes = brotli_decompress(file.brotli);
    ASSERT_TRUE(bytes.ok()) << file.path;
    // Drops the leading slash, because joining an absolute path to dist would replace dist instead
    // of extending it.
    const std::string on_disk_bytes = read_file(dist / std::string(file.path.substr(1)));
    if (file.path.ends_with(".html")) {
      const auto again = std::find_if(repacked->begin(), repacked->end(),
                                      [&](const auto& other) { return other.path == file.path; });
      // Stops before the iterator is dereferenced if the packer gave no such file.
      ASSERT_NE(again, repacked->end()) << file.path;
      EXPECT_EQ(*bytes, again->original) << file.path;
    } else {
      EXPECT_EQ(*bytes, on_disk_bytes) << file.path;
    }
  }
  EXPECT_EQ(packed, on_disk);
  EXPECT_TRUE(std::is_sorted(table.files.begin(), table.files.end(),
                             [](const PageFile& a, const PageFile& b) { return a.path < b.path; }));
  EXPECT_TRUE(packed.count("/index.html"));
}

// The scripts a script loads, as table paths beside it: through import("./name.js"), and the
// static imports of a chunk (from"./name.js", as the build writes them).
std::vector<std::string> loaded_scripts(std::string_view path, const std::string& script) {
  // Keeps the final slash, so a name can be appended directly: import("./x.js") found in
  // /assets/a.js gives /assets/x.js.
  const std::string folder(path.substr(0, path.rfind('/') + 1));
  std::vector<std::string> loaded;
  for (const std::string opening : {"import(\"./", "from\"./"}) {
    for (std::size_t at = script.find(opening); at != std::string::npos;
         at = script.find(opening, at + 1)) {
      const std::size_t begin = at + opening.size();
      const std::size_t end = script.find('"', begin);
      // A name without a closing quote is passed over.
      if (end != std::string::npos) {
        loaded.push_back(folder + script.substr(begin, end - begin));
      }
    }
  }
  return loaded;
}

// Every script of the page is allowed by its hash, every chunk a script loads is in the table,
// and every one is reached from the one script index.html loads.
TEST(EmbeddedPageFiles, CarryEveryScriptsHashAndEveryChunkTheScriptsLoad) {
  const EmbeddedPageFiles& table = embedded_page_files();
  // A path that is not in the table gives an empty text, which then fails the checks made on it.
  const auto text_of = [&](std::string_view path) {
    const PageFile* file = table.entry(path);
    return file == nullptr ? std::string() : *brotli_decompress(file->brotli);
  };
  std::set<std::string> scripts;
  std::set<std::string_view> hashes(table.script_hashes.begin(), table.script_hashes.end());
  for (const PageFile& file : table.files) {
    if (file.path.ends_with(".js")) {
      scripts.insert(std::string(file.path));
      // The hash is taken over the decompressed text, because that is what the browser hashes
      // before it runs a script.
      EXPECT_TRUE(hashes.count(page_packer::script_hash(text_of(file.path)))) << file.path;
    }
  }
  // With fewer than two scripts there would be no chunk to follow and the walk below would prove
  // nothing.
  ASSERT_GE(scripts.size(), 2u);
  for (const std::string_view hash : table.script_hashes) {
    // Eight characters of 'sha256- with its opening quote, 44 of Base64 for a 32-byte digest and
    // the closing quote make 53.
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_EQ(hash.substr(0, 8), "'sha256-");
    EXPECT_EQ(hash.back(), '\'');
  }

  const std::string html = text_of("/index.html");
  // Has to match the tag as the build writes it, attribute order included. It ends in "./", so
  // what follows up to the quote is the script's path without its leading slash.
  const std::string tag = "<script type=\"module\" crossorigin src=\"./";
  const std::size_t entry_at = html.find(tag);
  ASSERT_NE(entry_at, std::string::npos);
  const std::size_t entry_end = html.find('"', entry_at + tag.size());
  const std::string entry =
      "/" + html.substr(entry_at + tag.size(), entry_end - entry_at - tag.size());
  ASSERT_TRUE(scripts.count(entry)) << entry;
  // The import map stands before the script and names each script's integrity.
  const std::size_t map_at = html.find("<script type=\"importmap\">");
  // A missing map fails here as well, since npos is larger than any position found.
  ASSERT_LT(map_at, entry_at);
  // 25 is the length of the opening importmap tag, so this is the text between the tags and
  // nothing else.
  const std::string map = html.substr(map_at + 25, html.find("</script>", map_at) - map_at - 25);
  // The map is an inline script itself, so the policy has to list its hash too.
  EXPECT_TRUE(hashes.count(page_packer::script_hash(map)));
  EXPECT_EQ(map, page_packer::integrity_import_map(*page_packer::pack_folder(ORLU_PAGE_DIST_DIR)));

  // Follows the loads from the entry script. reached also serves as the visited mark: insert()
  // reports true only the first time, so scripts that load each other are queued once and the walk
  // ends.
  std::set<std::string> reached{entry};
  std::vector<std::string> pending{entry};
  while (!pending.empty()) {
    const std::string path = pending.back();
    pending.pop_back();
    for (const std::string& chunk : loaded_scripts(path, text_of(path))) {
      EXPECT_TRUE(scripts.count(chunk)) << path << " loads a missing " << chunk;
      // A chunk missing from the table has been reported just above and is not followed.
      if (scripts.count(chunk) && reached.insert(chunk).second) {
        pending.push_back(chunk);
      }
    }
  }
  // A chunk imports statically only the page's one script: the engine gives a static import no
  // integrity from the import map, so the policy would refuse any other.
  for (const std::string& script : scripts) {
    const std::string text = text_of(script);
    for (std::size_t at = text.find("from\"./"); at != std::string::npos;
         at = text.find("from\"./", at + 1)) {
      // 7 is the length of the text from"./ that was searched for, which puts begin on the first
      // letter of the name.
      const std::size_t begin = at + 7;
      EXPECT_EQ("/assets/" + text.substr(begin, text.find('"', begin) - begin), entry) << script;
    }
  }
  // No script is left out of the import map, nor unreached from the page's one script.
  for (const std::string& script : scripts) {
    // Searched for with its quotes, so a path cannot match as part of a longer one.
    EXPECT_NE(map.find("\"" + script + "\""), std::string::npos) << script;
  }
  // Equal sets mean that no script lies in the table without being loaded from the entry, directly
  // or through other chunks.
  EXPECT_EQ(reached, scripts);

  ASSERT_TRUE(table.default_icon.has_value());
  EXPECT_EQ(table.default_icon->width, 32u);
  EXPECT_EQ(table.default_icon->height, 32u);
  ASSERT_EQ(table.default_icon->rgba.size(), 4096u);
  // Alpha is the fourth byte of a pixel, so starting at 3 and stepping by 4 visits the alpha of
  // each of the 1024 pixels; the icon has to be fully opaque.
  for (std::size_t alpha = 3; alpha < 4096; alpha += 4) {
    ASSERT_EQ(table.default_icon->rgba[alpha], 255) << alpha;
  }
}

}  // namespace
}  // namespace orlu::shell
