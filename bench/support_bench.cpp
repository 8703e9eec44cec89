// Throughput of the text helpers that run over every console-log line and request line.
#include <benchmark/benchmark.h>

#include <string>

#include "support/unicode_text.h"
#include "support/utf8.h"

namespace {

std::string sample_text() {
  std::string text;
  // Whole lines are appended until the text reaches 1,048,576 bytes, so it ends at or just past 1
  // MiB and never in the middle of a line or a character.
  while (text.size() < (1u << 20))
    text += "05/31 21:07:20 [Client] Игрок\u00a0one  Lobby MatchID: 1234 \n";
  return text;
}

void BM_Words(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state) {
    // The word reader is used up by the loop below, so each iteration needs a new one over the
    // same text.
    orlu::WhitespaceWords words(text);
    std::size_t count = 0;
    while (orlu::next_whitespace_word(words))
      ++count;
    benchmark::DoNotOptimize(count);
  }
  // Iterations times the text's size lets the library report bytes per second.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Words);

void BM_DecodeLossy(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state)
    benchmark::DoNotOptimize(orlu::utf8::decode_lossy(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeLossy);

}  // namespace
