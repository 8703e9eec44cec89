#include "page_packer.h"

#include <brotli/encode.h>
#include <png.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/sha256.h"

namespace orlu::page_packer {
namespace {

namespace fs = std::filesystem;

// Files above this size are mostly pictures that barely compress; a lower quality keeps the
// build quick at almost no cost in size.
constexpr std::size_t kBestQualityLimit = 1u << 20;

// A stream of an empty input with window bits 22: WBITS "1011", ISLAST, ISLASTEMPTY.
constexpr char kEmptyStream = '\x3b';

Result<std::string> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code failure;
  const auto size = fs::file_size(path, failure);
  if (!in || failure) {
    return error("cannot read " + path.string());
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) {
    return error("cannot read " + path.string());
  }
  return bytes;
}

// `text` between double quotes: a quote or a backslash gets a backslash before it, and a byte that
// `coded` picks is written by `format` (a printf format of the byte).
template <class Coded>
std::string quoted(std::string_view text, Coded coded, const char* format) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (coded(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, format, byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A C++ string literal of arbitrary bytes.
std::string literal(std::string_view bytes) {
  return quoted(
      bytes,
      [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte >= 0x7f || c == '?';
      },
      "\\%03o");
}

// The blob's path inside the assembler's .incbin directive.
std::string assembler_string(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string compress(std::string_view bytes) {
  if (bytes.empty()) {
    return std::string(1, kEmptyStream);
  }
  const int quality = bytes.size() <= kBestQualityLimit ? BROTLI_MAX_QUALITY : 9;
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  const bool done = BrotliEncoderCompress(quality, kWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                                          reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (!done) {
    return {};
  }
  out.resize(size);
  return out;
}

int declared_window_bits(std::string_view stream) {
  if (stream.empty()) {
    return 0;
  }
  const auto first = static_cast<unsigned>(static_cast<unsigned char>(stream[0]));
  if ((first & 1u) == 0) {
    return 16;
  }
  const unsigned n = (first >> 1) & 7u;
  if (n != 0) {
    return static_cast<int>(17 + n);
  }
  const unsigned m = (first >> 4) & 7u;
  return m == 0 ? 17 : (m == 1 ? 0 : static_cast<int>(8 + m));
}

std::string script_hash(std::string_view bytes) {
  const Sha256Digest digest = sha256(bytes);
  char encoded[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(encoded, sizeof encoded, digest.data(), digest.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(encoded) + "'";
}

namespace {

// A script's integrity value: its policy hash without the quotes ("sha256-...").
std::string integrity_of(std::string_view bytes) {
  const std::string hash = script_hash(bytes);
  return hash.substr(1, hash.size() - 2);
}

// The value of attribute `name` inside one tag's text, or nothing.
std::optional<std::string_view> attribute(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool starts_word = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' ||
                                        tag[at - 1] == '\n' || tag[at - 1] == '\r');
    std::size_t value = at + name.size();
    if (!starts_word || value >= tag.size() || tag[value] != '=') {
      continue;
    }
    ++value;
    if (value < tag.size() && (tag[value] == '"' || tag[value] == '\'')) {
      const std::size_t end = tag.find(tag[value], value + 1);
      if (end == std::string_view::npos) {
        return std::nullopt;
      }
      return tag.substr(value + 1, end - value - 1);
    }
    const std::size_t end = tag.find_first_of(" \t\r\n>", value);
    return tag.substr(value, end == std::string_view::npos ? std::string_view::npos : end - value);
  }
  return std::nullopt;
}

// The table path a page-relative or absolute src names ("./assets/a.js" from "/index.html").
std::string table_path(std::string_view html_path, std::string_view src) {
  if (src.starts_with('/')) {
    return std::string(src);
  }
  const std::string_view folder = html_path.substr(0, html_path.rfind('/') + 1);
  while (src.starts_with("./")) {
    src.remove_prefix(2);
  }
  return std::string(folder) + std::string(src);
}

// One script tag of an HTML text: where it opens, where its '>' is, and the table path of the
// file it names among ours (empty for an inline script, another address or a missing file).
struct ScriptTag {
  std::size_t open = 0;
  std::size_t close = 0;
  std::string own_path;
  bool has_integrity = false;
};

std::vector<ScriptTag> script_tags(std::string_view html, std::string_view html_path,
                                   const std::vector<PackedFile>& files) {
  std::vector<ScriptTag> tags;
  for (std::size_t open = html.find("<script"); open != std::string_view::npos;
       open = html.find("<script", open + 1)) {
    const std::size_t close = html.find('>', open);
    if (close == std::string_view::npos) {
      break;
    }
    const std::string_view tag = html.substr(open, close - open);
    ScriptTag found{open, close, {}, attribute(tag, "integrity").has_value()};
    const auto src = attribute(tag, "src");
    if (src && src->find("//") == std::string_view::npos) {
      const std::string path = table_path(html_path, *src);
      if (std::any_of(files.begin(), files.end(),
                      [&](const PackedFile& file) { return file.path == path; })) {
        found.own_path = path;
      }
    }
    tags.push_back(std::move(found));
  }
  return tags;
}

const PackedFile& file_at(const std::vector<PackedFile>& files, std::string_view path) {
  return *std::find_if(files.begin(), files.end(),
                       [&](const PackedFile& file) { return file.path == path; });
}

// A JSON string of `text`, with '<' escaped so that no "</script" can end the inline script.
std::string json_string(std::string_view text) {
  return quoted(
      text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '<'; }, "\\u%04x");
}

}  // namespace

std::string with_script_integrity(std::string_view html, std::string_view html_path,
                                  const std::vector<PackedFile>& files) {
  std::string out;
  std::size_t copied = 0;
  for (const ScriptTag& tag : script_tags(html, html_path, files)) {
    if (tag.own_path.empty() || tag.has_integrity) {
      continue;
    }
    const std::size_t insert_at = html[tag.close - 1] == '/' ? tag.close - 1 : tag.close;
    out.append(html.substr(copied, insert_at - copied));
    out += " integrity=\"" + integrity_of(file_at(files, tag.own_path).original) + "\"";
    copied = insert_at;
  }
  out.append(html.substr(copied));
  return out;
}

std::string integrity_import_map(const std::vector<PackedFile>& files) {
  std::string entries;
  for (const PackedFile& file : files) {
    if (!file.path.ends_with(".js")) {
      continue;
    }
    entries += (entries.empty() ? "" : ",") + json_string(file.path) + ":" +
               json_string(integrity_of(file.original));
  }
  return entries.empty() ? std::string() : "{\"imports\":{},\"integrity\":{" + entries + "}}";
}

std::string with_import_map(std::string_view html, std::string_view import_map) {
  const std::size_t first = html.find("<script");
  if (import_map.empty() || first == std::string_view::npos) {
    return std::string(html);
  }
  return std::string(html.substr(0, first)) + "<script type=\"importmap\">" +
         std::string(import_map) + "</script>" + std::string(html.substr(first));
}

namespace {

// The HTML file `file` as packed: its script tags with their integrity and, when it loads one of
// our scripts while others are not named by its tags, the import map before them.
void pack_html(PackedFile& file, const std::vector<PackedFile>& files) {
  const std::vector<ScriptTag> tags = script_tags(file.original, file.path, files);
  const bool loads_ours = std::any_of(tags.begin(), tags.end(),
                                      [](const ScriptTag& tag) { return !tag.own_path.empty(); });
  const bool others_later = std::any_of(files.begin(), files.end(), [&](const PackedFile& other) {
    return other.path.ends_with(".js") &&
           std::none_of(tags.begin(), tags.end(),
                        [&](const ScriptTag& tag) { return tag.own_path == other.path; });
  });
  std::string html = with_script_integrity(file.original, file.path, files);
  if (loads_ours && others_later) {
    const std::string map = integrity_import_map(files);
    html = with_import_map(html, map);
    file.inline_scripts.push_back(map);
  }
  file.original = std::move(html);
}

}  // namespace

Result<std::vector<PackedFile>> pack_folder(const fs::path& folder) {
  std::error_code failure;
  if (!fs::is_directory(folder, failure)) {
    return error("page folder missing: " + folder.string());
  }
  std::vector<PackedFile> files;
  for (fs::recursive_directory_iterator it(folder, failure), end; !failure && it != end;
       it.increment(failure)) {
    if (!it->is_regular_file(failure)) {
      continue;
    }
    auto bytes = read_whole(it->path());
    if (!bytes) {
      return Error{bytes.error()};
    }
    PackedFile file;
    file.path = fs::relative(it->path(), folder).generic_string();
    file.path.insert(file.path.begin(), '/');
    file.original = std::move(*bytes);
    files.push_back(std::move(file));
  }
  if (failure) {
    return error("cannot list " + folder.string() + ": " + failure.message());
  }
  std::sort(files.begin(), files.end(),
            [](const PackedFile& a, const PackedFile& b) { return a.path < b.path; });
  // The scripts are hashed as they are on disk; only HTML files change.
  const std::vector<PackedFile> unchanged = files;
  for (PackedFile& file : files) {
    if (file.path.ends_with(".html")) {
      pack_html(file, unchanged);
    }
  }
  for (PackedFile& file : files) {
    file.brotli = compress(file.original);
    if (file.brotli.empty()) {
      return error("cannot compress " + file.path);
    }
  }
  return files;
}

Result<Icon> read_icon(const fs::path& png_path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, png_path.c_str()) == 0) {
    return error("cannot read icon " + png_path.string() + ": " + image.message);
  }
  if (image.width != kIconSize || image.height != kIconSize) {
    png_image_free(&image);
    return error("icon must be 32 x 32: " + png_path.string());
  }
  image.format = PNG_FORMAT_RGBA;
  Icon icon{image.width, image.height, std::string(std::size_t{kIconSize} * kIconSize * 4, '\0')};
  if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr) == 0) {
    return error("cannot decode icon " + png_path.string() + ": " + image.message);
  }
  for (std::size_t alpha = 3; alpha < icon.rgba.size(); alpha += 4) {
    if (static_cast<unsigned char>(icon.rgba[alpha]) != 255) {
      return error("icon must be fully opaque: " + png_path.string());
    }
  }
  return icon;
}

GeneratedTable generate_table(const std::vector<PackedFile>& files, const Icon& icon,
                              const fs::path& blob_path) {
  GeneratedTable table;
  std::ostringstream entries;
  std::ostringstream hashes;
  for (const PackedFile& file : files) {
    entries << "    {" << literal(file.path) << ", {orlu_page_blob + " << table.blob.size() << ", "
            << file.brotli.size() << "}},\n";
    table.blob += file.brotli;
    const std::string_view path = file.path;
    if (path.ends_with(".js")) {
      hashes << "    " << literal(script_hash(file.original)) << ",\n";
    }
    for (const std::string& inline_script : file.inline_scripts) {
      hashes << "    " << literal(script_hash(inline_script)) << ",\n";
    }
  }
  const std::size_t icon_offset = table.blob.size();
  table.blob += icon.rgba;

  std::ostringstream source;
  source << "// Generated by tools/page_packer from the built page; do not edit.\n"
         << "#include <cstdint>\n#include <string_view>\n\n"
         << "#include \"shell/embedded_page_files.h\"\n\n"
         << "asm(\".section .rodata\\n\"\n"
         << "    \".balign 16\\n\"\n"
         << "    \".global orlu_page_blob\\n\"\n"
         << "    \".hidden orlu_page_blob\\n\"\n"
         << "    \"orlu_page_blob:\\n\"\n"
         << "    \".incbin \\\"" << assembler_string(assembler_string(blob_path.string()))
         << "\\\"\\n\"\n"
         << "    \".byte 0\\n\"\n"
         << "    \".previous\\n\");\n\n"
         << "extern \"C\" const char orlu_page_blob[];\n\n"
         << "namespace orlu::shell {\nnamespace {\n\n"
         << "const PageFile kFiles[] = {\n"
         << entries.str() << "};\n\n"
         << (hashes.str().empty()
                 ? std::string()
                 : "const std::string_view kScriptHashes[] = {\n" + hashes.str() + "};\n\n")
         << "}  // namespace\n\n"
         << "const EmbeddedPageFiles& embedded_page_files() {\n"
         << "  static const EmbeddedPageFiles table = [] {\n"
         << "    EmbeddedPageFiles files;\n"
         << "    files.files = kFiles;\n"
         << (hashes.str().empty() ? "" : "    files.script_hashes = kScriptHashes;\n")
         << "    const auto* icon = reinterpret_cast<const std::uint8_t*>(orlu_page_blob + "
         << icon_offset << ");\n"
         << "    files.default_icon = RgbaImage{" << icon.width << ", " << icon.height
         << ", {icon, icon + " << icon.rgba.size() << "}};\n"
         << "    return files;\n"
         << "  }();\n"
         << "  return table;\n"
         << "}\n\n"
         << "}  // namespace orlu::shell\n";
  table.source = source.str();
  return table;
}

}  // namespace orlu::page_packer
