// page_packer DIST ICON OUT_SOURCE OUT_BLOB: packs the built page folder DIST and the 32 x 32
// PNG ICON into OUT_BLOB and the C++ table OUT_SOURCE. Outputs are rewritten only when they
// change, so an unchanged page does not relink the program.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "page_packer.h"

namespace {

bool write_if_changed(const std::filesystem::path& path, const std::string& bytes) {
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    if (in && old << in.rdbuf() && old.str() == bytes) {
      return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orlu::page_packer;
  if (argc != 5) {
    std::cerr << "usage: page_packer DIST ICON OUT_SOURCE OUT_BLOB\n";
    return 2;
  }
  auto files = pack_folder(argv[1]);
  if (!files) {
    std::cerr << "page_packer: " << files.error() << "\n";
    return 1;
  }
  if (files->empty()) {
    std::cerr << "page_packer: the page folder is empty: " << argv[1] << "\n";
    return 1;
  }
  auto icon = read_icon(argv[2]);
  if (!icon) {
    std::cerr << "page_packer: " << icon.error() << "\n";
    return 1;
  }
  const std::filesystem::path blob_path = std::filesystem::absolute(argv[4]);
  const GeneratedTable table = generate_table(*files, *icon, blob_path);
  if (!write_if_changed(blob_path, table.blob) || !write_if_changed(argv[3], table.source)) {
    std::cerr << "page_packer: cannot write the outputs\n";
    return 1;
  }
  return 0;
}
