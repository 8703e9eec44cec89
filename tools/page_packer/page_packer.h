// Packs the built page folder into the executable: each file as one Brotli stream with a
// 4 MiB window (window bits 22), the script hashes, and the default icon as raw RGBA; the
// result is a data blob and a C++ source that indexes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace orlu::page_packer {

inline constexpr int kWindowBits = 22;
inline constexpr std::uint32_t kIconSize = 32;

struct PackedFile {
  std::string path;      // "/index.html", "/assets/index-x.js"
  std::string original;  // the file's bytes
  std::string brotli;    // one stream of them
  // The texts of the inline scripts the packer wrote into this file (an HTML file's import map).
  std::vector<std::string> inline_scripts = {};
};

struct Icon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string rgba;
};

// One Brotli stream of `bytes` that declares window bits 22.
std::string compress(std::string_view bytes);

// The window bits a Brotli stream declares in its first bits (0 for a malformed header).
int declared_window_bits(std::string_view stream);

// "'sha256-" + standard padded Base64 of the SHA-256 of `bytes` + "'".
std::string script_hash(std::string_view bytes);

// `html` (the file at table path `html_path`) with an integrity attribute of the script's
// SHA-256 added to each script tag whose src names one of `files` by its table path,
// so that the page's policy can allow exactly these scripts by their hashes. Tags that name
// another address or already carry an integrity attribute are left as they are.
std::string with_script_integrity(std::string_view html, std::string_view html_path,
                                  const std::vector<PackedFile>& files);

// The import map that gives every script among `files` its integrity, keyed by its table path:
// a script loaded through import() has no tag to carry one, and the page's policy allows a script
// only by its hash. Empty when `files` holds no script.
std::string integrity_import_map(const std::vector<PackedFile>& files);

// `html` with `import_map` as an inline script before its first script tag (the map must come
// before any module loads); `html` itself when the map is empty or there is no script tag.
std::string with_import_map(std::string_view html, std::string_view import_map);

// Every regular file under `folder`, sorted by path, each compressed; the script tags of the
// HTML files carry their scripts' integrity (see with_script_integrity), and an HTML file that
// loads a script and sits beside scripts its tags do not name (chunks loaded later) carries the
// import map of every script's integrity, kept among its inline scripts.
Result<std::vector<PackedFile>> pack_folder(const std::filesystem::path& folder);

// Reads a 32 x 32 PNG into RGBA; fails for another size or a pixel that is not opaque.
Result<Icon> read_icon(const std::filesystem::path& png);

struct GeneratedTable {
  std::string blob;    // the streams and the icon, back to back
  std::string source;  // C++ defining orlu::shell::embedded_page_files() over the blob
};

// `blob_path` is where the build keeps the blob; the source includes it by that path. The
// script hashes are those of every ".js" file and of every file's inline scripts.
GeneratedTable generate_table(const std::vector<PackedFile>& files, const Icon& icon,
                              const std::filesystem::path& blob_path);

}  // namespace orlu::page_packer
