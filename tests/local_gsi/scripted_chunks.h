// A chunk source that hands out prepared chunks, then ends with a close or a failed read.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "local_gsi/gsi_request.h"

namespace orlu::testing {

enum class StreamEnd { close, failure };

class ScriptedChunks final : public local_gsi::ChunkSource {
 public:
  ScriptedChunks(std::vector<std::string> chunks, StreamEnd end = StreamEnd::close)
      : chunks_(chunks.begin(), chunks.end()), end_(end) {}

  Result<std::size_t> read(std::span<char> into) override {
    requested.push_back(into.size());
    if (chunks_.empty()) {
      if (end_ == StreamEnd::failure) {
        return error("timed out");
      }
      return std::size_t{0};
    }
    std::string& chunk = chunks_.front();
    const std::size_t n = std::min(into.size(), chunk.size());
    std::copy_n(chunk.begin(), n, into.begin());
    chunk.erase(0, n);
    if (chunk.empty()) {
      chunks_.pop_front();
    }
    return n;
  }

  std::vector<std::size_t> requested;  // the size asked for by each read

 private:
  std::deque<std::string> chunks_;
  StreamEnd end_;
};

}  // namespace orlu::testing
