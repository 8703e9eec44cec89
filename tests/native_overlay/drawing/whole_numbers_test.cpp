// A number is never cut: every text that carries an ID, a count or a percentage fits its
// rectangle, measured with the real fonts, at scale 1 and 1.75, with the largest numbers and the
// longest neighbouring texts the records allow.
#include <gtest/gtest.h>

#include <limits>

#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "platform/graphics/cairo_canvas.h"
#include "platform/image/system_image_decoder.h"
#include "text_capture.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

constexpr std::uint32_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

// A text of `bytes` bytes of two-byte letters and no digit.
std::string letters(std::size_t bytes) {
  // Each letter takes two bytes, so 64 bytes give 32 letters and an odd count loses its last byte.
  // Without digits these texts only crowd the numbers beside them; has_digit leaves them out of
  // the check.
  return cyrillic(bytes / 2);
}

void largest(NativePoolHero& hero) {
  hero.display_name = letters(64);
  hero.games = kMax32;
  // The halves are 2147483647 and 2147483648, both ten digits wide, and they add up to games
  // exactly, so the record stays consistent while every count is as wide as it can be.
  hero.wins = kMax32 / 2;
  hero.losses = kMax32 - kMax32 / 2;
  hero.winrate = 100;
}

void largest(NativeFormSummary& form) {
  form.games = kMax32;
  form.wins = kMax32 / 2;
  form.losses = kMax32 - kMax32 / 2;
  form.winrate = 100;
  // Carries the same two halves as wins and losses above, since the summary is ready-made text and
  // does not follow the counts.
  form.summary = "2147483647-2147483648 за 14 дней";
}

NativeOverlayState longest_state() {
  NativeOverlayState state = full_native_state();
  std::uint32_t id = kMax32;
  for (auto* team : {&state.radiant, &state.dire}) {
    for (NativePlayerRow& row : *team) {
      // Counting down keeps the IDs distinct between rows and still ten digits long: 4294967295,
      // 4294967294 and so on.
      row.dota_id = id--;
      row.nickname = letters(128);
      row.orlu_status = letters(64);
      row.confirmed_complaints = kMax32;
      row.note = letters(2000);
      largest(row.form);
      for (NativePoolHero& hero : row.hero_pool) {
        largest(hero);
      }
      // The pool was enlarged just above, so its first hero is already at its widest. With an
      // empty pool a default hero is repeated instead, and the loop below gives it the large
      // values.
      row.recent_heroes.assign(20, row.hero_pool.empty() ? NativePoolHero{} : row.hero_pool[0]);
      for (NativePoolHero& hero : row.recent_heroes) {
        largest(hero);
      }
      // Optional parts are enlarged only where the fixture has them; a row without peers,
      // leaderboard rank or friend badge keeps its shape.
      if (row.encounter.peers) {
        for (auto* side : {&row.encounter.peers->together, &row.encounter.peers->against}) {
          *side = NativeEncounterSide{kMax32, kMax32, 100.0};
        }
      }
      if (row.rank_badge && row.rank_badge->leaderboard_rank) {
        row.rank_badge->leaderboard_rank = kMax32;
      }
      if (row.friend_badge) {
        row.friend_badge->relation_nickname = letters(128);
        row.friend_badge->extra_count = 8;
      }
    }
  }
  for (NativeRegistrySearchResult& result : state.search.results) {
    result.nickname = letters(128);
    result.dota_id = kMax32;
    result.confirmed_complaints = kMax32;
    result.status = letters(64);
  }
  for (NativeMyComplaintItem& item : state.my_complaints.items) {
    item.target = letters(128);
    item.dota_id = kMax32;
    // A match ID is 64 bits wide: 18446744073709551615 has twenty digits, twice as many as the
    // largest 32-bit ID.
    item.match_id = kMax64;
    item.category = letters(64);
    item.status = letters(64);
    item.created_at = letters(32);
  }
  return state;
}

bool has_digit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

TEST(WholeNumbers, EveryTextWithANumberFitsItsBox) {
  // Only its fonts are used, for measuring, so one pixel is enough. The capture canvases below
  // pass text_width on to it.
  auto fonts = platform::CairoCanvas::create(1, 1, 1);
  ASSERT_TRUE(fonts);
  const NativeOverlayState longest = longest_state();
  const auto screen = [&](auto change) {
    NativeOverlayState state = longest;
    // Closing comes before the change. The other way round, the panel that the change opens would
    // be closed again and its case would paint the bare match view.
    close_every_panel(state);
    change(state);
    return state;
  };
  const auto same = [](NativeOverlayState&) {};
  const NativeOverlayState match = screen(same);
  const NativeOverlayState search = screen([&](auto& s) { s.search = longest.search; });
  const NativeOverlayState mine = screen([&](auto& s) { s.my_complaints = longest.my_complaints; });
  const NativeOverlayState settings =
      screen([&](auto& s) { s.settings.status = NativeSettingsStatus::kOpen; });
  const NativeOverlayState complaint = screen([&](auto& s) {
    s.complaint = longest.complaint;
    s.complaint.status = NativeComplaintStatus::kEditing;
  });

  struct Case {
    const char* name;
    const NativeOverlayState* state;
    std::optional<std::string> details;
    std::optional<std::string> card;
    bool session = false;
  };
  const Case cases[] = {
      {"match view", &match, std::nullopt, std::nullopt},
      {"expanded card", &match, std::nullopt, "radiant-1"},
      {"row details", &match, "radiant-1", std::nullopt},
      {"search", &search, std::nullopt, std::nullopt},
      {"search result details", &search, "search:dota:100000007", std::nullopt},
      {"own complaints", &mine, std::nullopt, std::nullopt},
      {"settings", &settings, std::nullopt, std::nullopt},
      {"complaint form", &complaint, "radiant-2", std::nullopt},
      {"session view", &match, std::nullopt, std::nullopt, true},
  };
  for (const double scale : {1.0, 1.75}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
      PaintRequest request;
      request.width = 1920;
      request.height = 1080;
      request.scale = scale;
      request.expanded = true;
      request.view = build_overlay_view(c.state);
      request.details_key = c.details;
      request.expanded_card_key = c.card;
      request.context.session_view = c.session;
      request.context.tracked_match_id = kMax64;
      request.context.session_match_ids.assign(5, kMax64);
      request.context.minutes_open = kMax64;
      // Declared before the renderer because each capture canvas keeps a reference to it, and made
      // anew for each case so that no text is carried over from the last one.
      std::vector<DrawnText> texts;
      OverlayRenderer renderer(
          [&](std::uint32_t w, std::uint32_t h,
              double) -> Result<std::unique_ptr<platform::PictureCanvas>> {
            return std::unique_ptr<platform::PictureCanvas>(
                std::make_unique<TextCapture>(w, h, texts, fonts->get()));
          },
          platform::system_image_decoder(), nullptr);
      ASSERT_TRUE(renderer.paint(request));
      std::size_t numbers = 0;
      for (const DrawnText& text : texts) {
        if (!has_digit(text.text)) {
          continue;
        }
        ++numbers;
        // Width is measured with the format the renderer passed, against the rectangle it chose.
        // The small allowance absorbs floating-point rounding when a box was sized to the text
        // exactly.
        EXPECT_LE((*fonts)->text_width(text.text, text.format), text.rect.width() + 1e-6)
            << "\"" << text.text << "\" at " << text.format.size << " in " << text.rect.width();
      }
      // Without this a case that painted no number at all, such as a panel that failed to open,
      // would pass unnoticed.
      EXPECT_GT(numbers, 0u);
    }
  }
}

}  // namespace
}  // namespace orlu::native_overlay
