// The one mapper from a record to the card the overlay draws: a match row and a search result
// both become an OverlayPlayerRow, and every text drawn of a player is composed here, once per
// view, so that the drawing only places the card's texts into their rectangles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native_overlay/renderer/overlay_view.h"

namespace orlu::native_overlay {

OverlayPlayerRow card_of_row(const NativePlayerRow& row);
OverlayPlayerRow card_of_search_result(const NativeRegistrySearchResult& result);

// A status and "N жалоб", whatever the count: a search result's line and the details' tile; a
// match row without a complaint shows the count alone ("0 жалоб").
ComplaintsText complaints_text(std::string_view status, std::uint32_t count);

std::vector<PoolHeroItem> to_pool_hero_items(const NativePoolHeroes& heroes);
std::vector<RecentHeroItem> to_recent_hero_items(const NativePoolHeroes& heroes);

// The form's texts and counts of a card, the same for match rows and search cards.
void fill_form_fields(OverlayPlayerRow& card, const NativeFormSummary& form);

// One line per side met in at least one game, together first; none for the viewer's own row or
// when no side counts.
std::optional<std::vector<EncounterLine>> encounter_lines(
    const std::optional<NativeEncounterPeers>& peers, bool is_viewer);

}  // namespace orlu::native_overlay
