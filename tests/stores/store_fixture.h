// A store context over a fresh temporary folder, with a fault-injecting file system, a fixed
// clock, a predictable random source and a chosen environment.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "stores/store_context.h"
#include "testing/fake_clock.h"
#include "testing/faulty_file_system.h"
#include "testing/listed_processes.h"
#include "testing/map_environment.h"
#include "testing/temp_dir.h"

namespace orlu::stores::testing {

// Bytes 1, 2, 3, ... so every UUID differs and tests can tell which one was drawn.
class CountingRandom final : public platform::RandomSource {
 public:
  bool failing = false;
  int draws = 0;
  Status fill(std::span<std::uint8_t> out) override {
    if (failing)
      return error("no randomness");
    ++draws;
    for (auto& byte : out)
      byte = static_cast<std::uint8_t>(++next_);
    return {};
  }

 private:
  std::uint8_t next_ = 0;
};

using orlu::testing::ListedProcesses;

// Records the files created new, to check temporary names.
class RecordingFileSystem final : public orlu::testing::FaultyFileSystem {
 public:
  std::vector<platform::Path> created;
  Status write_new_file(const platform::Path& path, std::string_view bytes) override {
    created.push_back(path);
    return FaultyFileSystem::write_new_file(path, bytes);
  }
};

struct StoreFixture {
  orlu::testing::TempDir dir;
  RecordingFileSystem files;
  orlu::testing::MapEnvironment environment;
  CountingRandom random;
  orlu::testing::FakeClock clock{1'700'000'000'999};
  ListedProcesses processes;
  static constexpr std::uint32_t kProcessId = 4242;

  StoreFixture() { environment.values["XDG_DATA_HOME"] = dir.path().string(); }

  StoreContext context() {
    return StoreContext{files, environment, random, clock, kProcessId, processes};
  }
  std::filesystem::path data_dir() const { return dir.path() / "orlu"; }

  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(data_dir());
    std::FILE* file = std::fopen((data_dir() / name).c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::optional<std::string> read(const std::string& name) const {
    Result<std::string> bytes =
        platform::real_file_system().read_file(data_dir() / name, 16 * 1024 * 1024);
    if (!bytes)
      return std::nullopt;
    return bytes.value();
  }
  // The names in the data folder, sorted.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    if (!std::filesystem::exists(data_dir()))
      return names;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir()))
      names.insert(entry.path().filename().string());
    return names;
  }
};

}  // namespace orlu::stores::testing
