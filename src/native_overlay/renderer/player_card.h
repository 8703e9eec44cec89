// The one mapper from a record to the card the overlay draws: a match row and a search result
// both become an OverlayPlayerRow, and every text drawn of a player is composed here, once, so
// that the drawing only places the card's texts into their rectangles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "native_overlay/renderer/overlay_view.h"

namespace orlu::native_overlay {

OverlayPlayerRow card_of_row(const NativePlayerRow& row);
OverlayPlayerRow card_of_search_result(const NativeRegistrySearchResult& result);

// "status · N жалоб", or "N жалоб" without a status, whatever the count: a search result's line
// and the details' tile; a match row without a complaint reads "0 жалоб" alone.
ComplaintsText complaints_text(std::string_view status, std::uint32_t count);

}  // namespace orlu::native_overlay
