// The page's files compiled into the executable, and how the main window's requests for
// them are answered.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace orlu::shell {

// One file: its path in the built page ("/index.html") and its content as one Brotli stream.
struct PageFile {
  std::string_view path;
  std::string_view brotli;
};

// A 32 x 32 picture, 4 bytes a pixel (red, green, blue, alpha), rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct EmbeddedPageFiles {
  std::span<const PageFile> files;  // sorted by path, each path once
  // "'sha256-" + Base64 of the SHA-256 of each script file + "'".
  std::span<const std::string_view> script_hashes;
  std::optional<RgbaImage> default_icon;

  // The table's entry at exactly `path`, still compressed; null when absent.
  const PageFile* entry(std::string_view path) const;
  // The decompressed file at exactly `path`; nothing when absent. Fails for a corrupt stream.
  Result<std::optional<std::string>> find(std::string_view path) const;
};

// A file as served: the bytes, their content type and the other response headers.
struct ServedFile {
  std::string path;  // the table path that was served
  std::string content_type;
  std::string bytes;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The Content-Security-Policy of our page: scripts only by the packer's script hashes (the
// packer gives the script tags the matching integrity, and the chunks loaded through import()
// theirs in the page's import map, itself allowed by its hash), no other inline script and none
// from elsewhere, no eval, no frames, no plugins; the page's own requests reach only our files
// (it reaches the network only through the shell's commands); styles and pictures only from our
// files (inline styles allowed).
std::string page_content_security_policy(std::span<const std::string_view> script_hashes);

// The table paths tried for a request path, in order: the path, the path + ".html", the
// path + "/index.html", then "/index.html" (one trailing "/" removed and percent-decoding
// done first; invalid UTF-8 is replaced).
std::vector<std::string> page_file_candidates(std::string_view request_path);

// The content type for a served file, from its extension, else from its first bytes.
std::string page_content_type(std::string_view path, std::string_view bytes);

// Serves a request path from the table: the first candidate found, decompressed, with the
// page's Content-Security-Policy and "X-Content-Type-Options: nosniff". Fails with
// "asset not found: " + path when none is found, or with the decoder's text.
Result<ServedFile> serve_page_file(const EmbeddedPageFiles& files, std::string_view request_path);

}  // namespace orlu::shell
