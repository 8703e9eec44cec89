/*
 * Four threads write fifty diagnostic lines each into a collecting sink, which must end up with
 * all 200, each starting as it was written.
 */
#include "support/diagnostics.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlu {
namespace {

TEST(Diagnostics, LinesFromManyThreadsArriveWhole) {
  std::mutex mutex;
  std::vector<std::string> lines;
  set_diagnostic_sink([&](std::string_view line) {
    std::lock_guard<std::mutex> held(mutex);
    lines.emplace_back(line);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i)
        write_diagnostic_line("LINE thread=" + std::to_string(t));
    });
  }
  for (auto& thread : threads)
    thread.join();
  // The sink refers to this test's locals, so it is replaced before they go away, and after the
  // joins so that it receives each line.
  set_diagnostic_sink({});
  ASSERT_EQ(lines.size(), 200u);
  for (const auto& line : lines)
    EXPECT_EQ(line.rfind("LINE thread=", 0), 0u);
}

}  // namespace
}  // namespace orlu
