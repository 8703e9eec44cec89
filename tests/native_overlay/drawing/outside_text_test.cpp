// Bidirectional controls and right-to-left letters in outside texts (names, notes, statuses)
// stay inside those texts: every text the overlay draws keeps them within balanced isolates,
// and the real canvas lays the overlay's own words after an isolated name in their own order.
#include <gtest/gtest.h>

#include "drawn_texts.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/overlay_renderer.h"
#include "native_overlay/renderer/view_texts.h"
#include "platform/graphics/cairo_canvas.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

constexpr const char* kOverride = "\u202E";  // RIGHT-TO-LEFT OVERRIDE
// An outside text that overrides, marks and holds a right-to-left letter.
const std::string kHostile = std::string(kOverride) + "Тень\u200Fש";

// A text whose bidirectional controls and right-to-left letters all lie inside balanced
// isolates, so that none of them acts on the words around them.
::testing::AssertionResult contained(const std::string& text) {
  int depth = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string point = text.substr(i, length);
    i += length;
    if (point == "\u2066" || point == "\u2067" || point == "\u2068") {
      ++depth;
    } else if (point == "\u2069") {
      if (--depth < 0) {
        return ::testing::AssertionFailure() << "a closing isolate too many in \"" << text << "\"";
      }
    } else if (depth == 0 && (point == kOverride || point == "\u200F" || point == "ש")) {
      return ::testing::AssertionFailure() << "outside an isolate in \"" << text << "\"";
    }
  }
  if (depth != 0) {
    return ::testing::AssertionFailure() << "an isolate left open in \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

// Every outside text the overlay shows beside its own words, hostile.
NativeOverlayState hostile_state() {
  NativeOverlayState state = full_native_state();
  const auto hostile = [](std::string& text) { text = kHostile; };
  for (auto* team : {&state.radiant, &state.dire}) {
    for (NativePlayerRow& row : *team) {
      hostile(row.orlu_status);
      hostile(row.rank);
      hostile(row.encounter.summary);
      hostile(row.encounter.with_summary);
      hostile(row.encounter.against_summary);
      hostile(row.encounter.personal_tag);
      hostile(row.note);
      if (row.hero) {
        hostile(row.hero->display_name);
      }
      if (row.friend_badge) {
        hostile(row.friend_badge->relation_nickname);
      }
    }
  }
  for (NativeRegistrySearchResult& result : state.search.results) {
    hostile(result.status);
  }
  for (NativeMyComplaintItem& item : state.my_complaints.items) {
    hostile(item.target);
    hostile(item.category);
    hostile(item.status);
    hostile(item.created_at);
    hostile(item.description);
    hostile(item.moderation_comment);
  }
  for (std::string& item : state.footer.changelog_items) {
    hostile(item);
  }
  hostile(state.settings.version);
  return state;
}

TEST(OutsideText, EveryDrawnTextKeepsOutsideDirectionsInsideIsolates) {
  const NativeOverlayState hostile = hostile_state();
  const auto request = [](NativeOverlayState state, auto change) {
    change(state);
    PaintRequest r;
    r.width = 1920;
    r.height = 1080;
    r.expanded = true;
    r.view = build_overlay_view(&state);
    return r;
  };
  const auto keep = [](NativeOverlayState& s) { close_every_panel(s); };
  // Every panel closed but the one `member` holds.
  const auto open_only = [](auto member) {
    return [member](NativeOverlayState& s) {
      const auto panel = s.*member;
      close_every_panel(s);
      s.*member = panel;
    };
  };
  const std::vector<std::pair<const char*, PaintRequest>> screens = {
      {"match view", request(hostile, keep)},
      {"own complaints", request(hostile, open_only(&NativeOverlayState::my_complaints))},
      {"search", request(hostile, open_only(&NativeOverlayState::search))},
      {"changelog", request(hostile, open_only(&NativeOverlayState::footer))},
      {"settings", request(hostile,
                           [](NativeOverlayState& s) {
                             close_every_panel(s);
                             s.settings.status = NativeSettingsStatus::kOpen;
                           })},
  };
  std::vector<PaintRequest> all;
  for (const auto& [name, r] : screens) {
    all.push_back(r);
  }
  for (const char* key : {"radiant-0", "radiant-2", "search:dota:100000007"}) {
    PaintRequest details = request(hostile, keep);
    details.details_key = key;
    all.push_back(details);
  }
  std::size_t checked = 0;
  for (const PaintRequest& r : all) {
    for (const DrawnText& text : drawn_texts(r)) {
      // Drawn alone it has a line of its own.
      if (text.text == kHostile) {
        continue;
      }
      EXPECT_TRUE(contained(text.text));
      checked += text.text.find(kOverride) != std::string::npos ? 1u : 0u;
    }
  }
  // The registry status has a line of its own on the rows and the details (the count under it),
  // so fewer hostile texts stand beside the overlay's words than before.
  EXPECT_GT(checked, 24u) << "the hostile texts were drawn beside the overlay's words";
}

struct Pixels {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  // The alpha of column x and beyond, row by row.
  std::vector<std::uint8_t> from_column(std::uint32_t x) const {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
      if ((i / 4) % width >= x) {
        out.push_back(bytes[i + 3]);
      }
    }
    return out;
  }
};

Pixels drawn(const std::string& text) {
  auto canvas = platform::CairoCanvas::create(400, 24, 1);
  EXPECT_TRUE(canvas);
  (*canvas)->clear();
  (*canvas)->draw_text(text, {12, false, platform::TextAlign::leading, false}, {0, 0, 400, 24},
                       {1, 1, 1, 1});
  auto pixels = (*canvas)->finish();
  return {{pixels->begin(), pixels->end()}, 400};
}

// Drawn for real: after a name that overrides to right-to-left, "· Dota ID 100000009" reads as
// it does after the same name without the override.
TEST(OutsideText, TheOwnWordsAfterAnIsolatedNameKeepTheirOrder) {
  const std::string own = " · Dota ID 100000009";
  auto fonts = platform::CairoCanvas::create(1, 1, 1);
  ASSERT_TRUE(fonts);
  const auto name_end = static_cast<std::uint32_t>(
      std::ceil((*fonts)->text_width("Тень", {12, false, platform::TextAlign::leading, false})));
  const Pixels plain = drawn(isolated("Тень") + own);
  const Pixels hostile = drawn(isolated(std::string(kOverride) + "Тень") + own);
  const Pixels leaked = drawn(std::string(kOverride) + "Тень" + own);
  EXPECT_EQ(hostile.from_column(name_end + 1), plain.from_column(name_end + 1));
  EXPECT_NE(leaked.from_column(name_end + 1), plain.from_column(name_end + 1))
      << "the override, not isolated, turns the whole line";
}

}  // namespace
}  // namespace orlu::native_overlay
