// Every view-model state the page's tests built must pass the back end's reader and validator.
#include <gtest/gtest.h>

#include "contract_runner.h"

namespace orlu::native_overlay {
namespace {

TEST(OverlayContract, EveryPageStatePassesReaderAndValidator) {
  const std::filesystem::path dir = testing::contract_dir();
  const std::vector<std::filesystem::path> files = testing::contract_files(dir);
  if (files.empty())
    GTEST_SKIP() << "no page states in " << dir << " (the page tests write them; run Vitest first)";
  for (const std::filesystem::path& file : files) {
    Status accepted = testing::run_contract_state(file);
    EXPECT_TRUE(accepted.ok()) << file.filename() << ": " << (accepted ? "" : accepted.error());
  }
}

}  // namespace
}  // namespace orlu::native_overlay
