// Runs view-model states that the page's tests wrote (one JSON file each) through the back end's
// update command, its reader and validator included. The folder is ORLU_OVERLAY_CONTRACT_DIR,
// else the build tree's overlay-contract folder.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "native_overlay/state/update_command.h"
#include "support/result.h"

namespace orlu::native_overlay::testing {

inline constexpr const char* kContractDirVariable = "ORLU_OVERLAY_CONTRACT_DIR";

inline std::filesystem::path contract_dir() {
  const char* given = std::getenv(kContractDirVariable);
  return given != nullptr && *given != '\0' ? std::filesystem::path(given)
                                            : std::filesystem::path(ORLU_OVERLAY_CONTRACT_DEFAULT);
}

// The .json files of `dir` whose names begin with `prefix`, sorted by name.
inline std::vector<std::filesystem::path> contract_files(const std::filesystem::path& dir,
                                                         std::string_view prefix = "") {
  std::vector<std::filesystem::path> files;
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(dir, failure)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && entry.path().extension() == ".json" && name.starts_with(prefix))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Sends the file's state as the page does ({"snapshot": state}) to a fresh store.
inline Status run_contract_state(const std::filesystem::path& file) {
  class Discarding : public OverlayController {
    void enqueue_avatar_request(std::string_view) override {}
    void record_applied_revision(std::uint64_t) override {}
    void notify_overlay_state_changed() override {}
  };
  std::ifstream input(file);
  std::stringstream text;
  text << input.rdbuf();
  nlohmann::json state = nlohmann::json::parse(text.str(), nullptr, false);
  if (state.is_discarded())
    return error("not JSON");
  NativeOverlayStore store;
  Discarding controller;
  Result<OverlayStateReply> reply =
      update_native_overlay_state_command(store, controller, {{"snapshot", std::move(state)}});
  if (!reply)
    return error(reply.error());
  return {};
}

}  // namespace orlu::native_overlay::testing
