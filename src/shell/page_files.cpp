/*
 * Answers request paths from a table of Brotli-compressed files. serve_page_file turns the path
 * into candidate table paths, takes the first one that the table holds, decompresses it and adds
 * the content type and security headers. The lookup is a binary search, so it depends on the table
 * being sorted by path. Nothing is cached here: each call decompresses the file again.
 */
#include "shell/page_files.h"

#include <algorithm>
#include <array>

#include "shell/brotli_decoder.h"
#include "support/unicode_text.h"
#include "support/utf8.h"

namespace orlu::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// "%XX" becomes the byte XX; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  for (std::size_t index = 0; index < text.size(); ++index) {
    // The bound keeps both digits inside the text, so "%4" at the end is copied unchanged. Decoded
    // bytes are not scanned again: "%2541" gives "%41", not "A".
    if (text[index] == '%' && index + 2 < text.size()) {
      const int high = hex_value(text[index + 1]);
      const int low = hex_value(text[index + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        index += 2;
        continue;
      }
    }
    bytes.push_back(text[index]);
  }
  // UTF-8 is checked only once all bytes are joined, because one character may span several
  // escapes, as in "%C3%A9".
  return utf8::decode_lossy(bytes);
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

struct ContentTypeByExtension {
  std::string_view extension;
  std::string_view content_type;
};

// The array size has to match the number of rows. A spare element would have an empty extension,
// which matches any path and would answer an empty content type.
constexpr std::array<ContentTypeByExtension, 14> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
}};

}  // namespace

const PageFile* EmbeddedPageFiles::entry(std::string_view path) const {
  // lower_bound gives the first entry not less than `path`, which may be a different file, hence
  // the equality test below. The pointer returned refers to the table itself.
  const auto found = std::lower_bound(
      files.begin(), files.end(), path,
      [](const PageFile& file, std::string_view wanted) { return file.path < wanted; });
  return found == files.end() || found->path != path ? nullptr : &*found;
}

// Three outcomes: the bytes, an empty optional for a path not in the table, or an error for a
// stream that does not decompress. Callers have to test the Result before the optional.
Result<std::optional<std::string>> EmbeddedPageFiles::find(std::string_view path) const {
  const PageFile* found = entry(path);
  if (found == nullptr) {
    return std::optional<std::string>();
  }
  auto bytes = brotli_decompress(found->brotli);
  if (!bytes) {
    return Error{bytes.error() + ": " + std::string(path)};
  }
  return std::optional<std::string>(std::move(*bytes));
}

// "/about/" gives "/about", "/about.html", "/about/index.html" and "/index.html"; "/" starts from
// "index.html". The trailing slash goes before decoding, so an encoded "%2F" at the end is kept.
// Because of the last candidate, an unknown path is answered with the index page whenever the
// table has one.
std::vector<std::string> page_file_candidates(std::string_view request_path) {
  if (ends_with(request_path, "/")) {
    request_path.remove_suffix(1);
  }
  std::string path = percent_decode(request_path);
  if (path.empty()) {
    path = "index.html";
  } else if (path[0] == '/') {
    path.erase(0, 1);
  }
  return {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
}

std::string page_content_type(std::string_view path, std::string_view bytes) {
  // The extension decides before the content does, in either letter case; the bytes are looked at
  // only when no row matches.
  const std::string lower = to_ascii_lower(path);
  for (const ContentTypeByExtension& entry : kContentTypes) {
    if (ends_with(lower, entry.extension)) {
      return std::string(entry.content_type);
    }
  }
  if (bytes.substr(0, 8) == "\x89PNG\r\n\x1a\n") {
    return "image/png";
  }
  const std::string_view start = bytes.substr(0, 15);
  if (start.substr(0, 9) == "<!doctype" || start.substr(0, 9) == "<!DOCTYPE" ||
      start.substr(0, 5) == "<html") {
    return "text/html; charset=utf-8";
  }
  return "application/octet-stream";
}

std::string page_content_security_policy(std::span<const std::string_view> script_hashes) {
  // Each script by its hash (the page's script tags and its import map carry the same
  // integrity), nothing else.
  std::string scripts = script_hashes.empty() ? "script-src 'none'" : "script-src";
  for (const std::string_view hash : script_hashes) {
    scripts += ' ';
    scripts += hash;
  }
  // default-src covers fetch directives that are not named, but frame-ancestors, base-uri and
  // form-action do not fall back to it and have to be spelled out.
  return "default-src 'none'; " + scripts +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
         "connect-src 'self'; media-src 'none'; object-src 'none'; frame-src 'none'; "
         "child-src 'none'; worker-src 'none'; frame-ancestors 'none'; base-uri 'none'; "
         "form-action 'none'";
}

Result<ServedFile> serve_page_file(const EmbeddedPageFiles& files, std::string_view request_path) {
  for (std::string& candidate : page_file_candidates(request_path)) {
    auto bytes = files.find(candidate);
    // A corrupt file ends the search; going on would hide the failure behind a later candidate
    // such as the index page.
    if (!bytes) {
      return Error{bytes.error()};
    }
    if (*bytes) {
      // Worked out before the moves below, which take the contents of both the candidate and the
      // bytes.
      std::string content_type = page_content_type(candidate, **bytes);
      return ServedFile{
          std::move(candidate),
          std::move(content_type),
          std::move(**bytes),
          {{"Content-Security-Policy", page_content_security_policy(files.script_hashes)},
           {"X-Content-Type-Options", "nosniff"}}};
    }
  }
  return error("asset not found: " + std::string(request_path));
}

}  // namespace orlu::shell
