// The main of a fuzz target in the normal build: feeds every file of the folders (or files)
// named on the command line to LLVMFuzzerTestOneInput, in name order, and fails when there is
// none, so that a corpus that went missing is noticed. A crash or a sanitizer report fails it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path named(argv[i]);
    if (fs::is_directory(named)) {
      for (const auto& entry : fs::recursive_directory_iterator(named)) {
        if (entry.is_regular_file())
          files.push_back(entry.path());
      }
    } else if (fs::is_regular_file(named)) {
      files.push_back(named);
    } else {
      std::cerr << "no corpus at " << named << "\n";
      return 1;
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::cerr << "the corpus is empty\n";
    return 1;
  }
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::cerr << "cannot read " << file << "\n";
      return 1;
    }
    // A copy of its own, so that a read past the end shows in the sanitizer's report.
    const std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::cout << files.size() << " corpus files replayed\n";
  return 0;
}
