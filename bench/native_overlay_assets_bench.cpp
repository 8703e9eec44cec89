// Does a 64-entry insertion-order picture cache hold a full match's paint? A paint of ten rows
// asks for about 77 distinct pictures (portraits, hero pools, medals, stars, avatars) in the
// same order every time; the benchmark counts the decodes per paint for several limits.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "native_overlay/assets/bounded_image_cache.h"
#include "native_overlay/assets/image_decoding.h"
#include "native_overlay/assets/image_fixtures.h"
#include "platform/image/system_image_decoder.h"

namespace {

using orlu::native_overlay::BoundedImageCache;

constexpr int kKeysPerPaint = 77;

std::vector<std::vector<std::uint8_t>> pictures() {
  std::vector<std::vector<std::uint8_t>> out;
  for (int i = 0; i < kKeysPerPaint; ++i) {
    const auto shade = static_cast<std::uint8_t>(i * 3);
    out.push_back(orlu::testing::encode_png(256, 144, {{shade, 80, 160, 255}, {9, 9, 9, 255}}));
  }
  return out;
}

void BM_PaintThroughCache(benchmark::State& state) {
  const auto files = pictures();
  BoundedImageCache<orlu::platform::BgraImage> cache(static_cast<std::size_t>(state.range(0)));
  std::int64_t decodes = 0;
  std::int64_t paints = 0;
  for (auto _ : state) {
    for (int key = 0; key < kKeysPerPaint; ++key) {
      auto image = cache.get_or_create(std::to_string(key), [&] {
        ++decodes;
        return orlu::native_overlay::decode_image_bytes(orlu::platform::system_image_decoder(),
                                                        files[static_cast<std::size_t>(key)]);
      });
      benchmark::DoNotOptimize(image);
    }
    ++paints;
  }
  state.counters["decodes_per_paint"] =
      benchmark::Counter(static_cast<double>(decodes) / static_cast<double>(paints));
}
BENCHMARK(BM_PaintThroughCache)->Arg(64)->Arg(80)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
