// The overlay's pictures: does a bounded picture cache hold a full match's paint, how long a
// hostile avatar takes to decode beside an ordinary one, and what a full match's paint costs
// with ten avatars that are hostile, ordinary or absent.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "native_overlay/assets/bounded_image_cache.h"
#include "native_overlay/assets/image_decoding.h"
#include "native_overlay/assets/image_fixtures.h"
#include "native_overlay/avatar_cache/avatar_cache.h"
#include "native_overlay/match_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"

namespace {

using namespace orlu;
using namespace orlu::native_overlay;

// A paint of ten rows asks for about 77 distinct pictures (portraits, hero pools, medals,
// stars, avatars) in the same order every time; the benchmark counts the decodes per paint for
// several byte limits (in MiB) of a cache of 256 x 144 portraits.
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
  BoundedImageCache<platform::BgraImage> cache(
      static_cast<std::size_t>(state.range(0)) << 20,
      [](const platform::BgraImage& image) { return image.pixels.size(); });
  std::int64_t decodes = 0;
  std::int64_t paints = 0;
  for (auto _ : state) {
    for (int key = 0; key < kKeysPerPaint; ++key) {
      auto image = cache.get_or_create(std::to_string(key), [&] {
        ++decodes;
        return decode_image_bytes(platform::system_image_decoder(),
                                  files[static_cast<std::size_t>(key)]);
      });
      benchmark::DoNotOptimize(image);
    }
    ++paints;
  }
  state.counters["decodes_per_paint"] =
      benchmark::Counter(static_cast<double>(decodes) / static_cast<double>(paints));
}
BENCHMARK(BM_PaintThroughCache)->Arg(8)->Arg(12)->Arg(16)->Unit(benchmark::kMicrosecond);

// 0: a 512 x 512 PNG (the reference); 1: a 512 KiB progressive JPEG of some 13,000 scans.
const std::vector<std::uint8_t>& avatar_file(std::int64_t kind) {
  static const std::vector<std::uint8_t> png =
      orlu::testing::encode_png(512, 512, {{200, 80, 40, 255}, {20, 90, 160, 255}});
  static const std::vector<std::uint8_t> hostile =
      orlu::testing::encode_many_scan_jpeg(512, 512, kMaxImageBytes);
  return kind == 0 ? png : hostile;
}

void BM_DecodeAvatar(benchmark::State& state) {
  const auto& file = avatar_file(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(decode_image_bytes(platform::system_image_decoder(), file));
  }
}
BENCHMARK(BM_DecodeAvatar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Serves the same picture for every address at once.
class PictureTransport final : public platform::HttpTransport {
 public:
  explicit PictureTransport(const std::vector<std::uint8_t>& file)
      : body_(file.begin(), file.end()) {}
  Status perform(const platform::HttpHop&, platform::HttpHopHandler& handler) override {
    if (handler.on_head({200, "", {{"content-type", "image/jpeg"}}})) {
      handler.on_body(body_);
    }
    return {};
  }

 private:
  std::string body_;
};

class AttemptCounter final : public AvatarListener {
 public:
  void avatar_attempt_finished() override {
    std::lock_guard lock(mutex_);
    ++attempts_;
    changed_.notify_all();
  }
  void wait_for(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return attempts_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int attempts_ = 0;
};

// The page's hero keys are the catalogue's full names; the fixture's are short.
void with_full_hero_keys(std::optional<std::string>& key) {
  if (key && !key->starts_with("npc_dota_hero_")) {
    *key = "npc_dota_hero_" + *key;
  }
}

// A warm paint of the full match whose ten rows show their avatars in the hero box (no hero
// picture): 0 no avatars, 1 ten hostile JPEGs, 2 ten 512 x 512 PNGs; 3 every hero picture
// and no avatars. Every download has finished before the first paint. Arguments: the kind,
// the width (1920 at scale 1, 2560 at scale 1.5), and whether the canvas keeps pictures as
// drawn (0: it scales every picture on every paint, the reference).
void BM_PaintWithAvatars(benchmark::State& state) {
  const std::int64_t kind = state.range(0);
  static const NativeOverlayState match = [] {
    NativeOverlayState full =
        native_overlay::testing::read_full_native_state().value_or(NativeOverlayState{});
    native_overlay::testing::close_every_panel(full);
    return full;
  }();
  PaintRequest request;
  request.width = static_cast<std::uint32_t>(state.range(1));
  request.height = request.width * 9 / 16;
  request.scale = request.width == 2560 ? 1.5 : 1.0;
  request.expanded = true;
  request.view = build_overlay_view(&match);
  PictureTransport transport(avatar_file(kind == 1 ? 1 : 0));
  AttemptCounter attempts;
  AvatarCache avatars;
  avatars.start(transport, platform::real_clock(), attempts);
  int requested = 0;
  for (auto* rows : {&request.view->radiant_rows, &request.view->dire_rows}) {
    for (OverlayPlayerRow& row : *rows) {
      if (kind == 3) {
        with_full_hero_keys(row.hero_asset_key);
        for (PoolHeroItem& hero : row.hero_pool) {
          with_full_hero_keys(hero.asset_key);
        }
        row.avatar_url.reset();
        continue;
      }
      row.hero_asset_key.reset();
      if (kind == 0) {
        row.avatar_url.reset();
      } else if (row.avatar_url) {
        avatars.enqueue_avatar_request(*row.avatar_url);
        ++requested;
      }
    }
  }
  attempts.wait_for(requested);
  platform::CairoCanvas* drawn_on = nullptr;
  OverlayRenderer renderer(
      [&](std::uint32_t w, std::uint32_t h,
          double scale) -> Result<std::unique_ptr<platform::PictureCanvas>> {
        auto canvas = platform::CairoCanvas::create(
            w, h, scale, state.range(2) != 0 ? platform::kScaledImageBudget : 0);
        if (!canvas) {
          return Error{canvas.error()};
        }
        drawn_on = canvas->get();
        return std::unique_ptr<platform::PictureCanvas>(std::move(*canvas));
      },
      platform::system_image_decoder(), &avatars);
  (void)renderer.paint(request);
  for (auto _ : state) {
    ++request.context.minutes_open;  // not drawn by the match view: every paint draws
    benchmark::DoNotOptimize(renderer.paint(request));
  }
  constexpr double kMiB = 1 << 20;
  state.counters["avatars"] = requested;
  state.counters["avatar_MiB"] = static_cast<double>(avatars.picture_bytes()) / kMiB;
  state.counters["assets_MiB"] =
      static_cast<double>(renderer.pictures().decoded_asset_bytes()) / kMiB;
  state.counters["scaled_MiB"] =
      drawn_on != nullptr ? static_cast<double>(drawn_on->scaled_image_bytes()) / kMiB : 0;
}
BENCHMARK(BM_PaintWithAvatars)
    ->ArgsProduct({{0, 1, 2, 3}, {1920}, {1}})
    ->ArgsProduct({{2, 3}, {1920, 2560}, {0}})
    ->Args({3, 2560, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
