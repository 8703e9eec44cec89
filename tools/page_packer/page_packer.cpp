#include "page_packer.h"

#include <brotli/encode.h>
#include <png.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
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

// A C++ string literal of arbitrary bytes.
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f || c == '?') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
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
    file.brotli = compress(*bytes);
    if (file.brotli.empty()) {
      return error("cannot compress " + file.path);
    }
    file.original = std::move(*bytes);
    files.push_back(std::move(file));
  }
  if (failure) {
    return error("cannot list " + folder.string() + ": " + failure.message());
  }
  std::sort(files.begin(), files.end(),
            [](const PackedFile& a, const PackedFile& b) { return a.path < b.path; });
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
    if (path.size() > 3 && path.substr(path.size() - 3) == ".js") {
      hashes << "    " << literal(script_hash(file.original)) << ",\n";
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
