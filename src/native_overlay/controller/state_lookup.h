// Finding what a key of the overlay's view names in a state: a player row, or the search result
// a search details key ("search:" and the result's key) names.
#pragma once

#include <string_view>

#include "native_overlay/state/records.h"

namespace orlu::native_overlay {

// The first row with the key, radiant rows before dire rows; null when none has it.
const NativePlayerRow* find_row(const NativeOverlayState& snapshot, std::string_view key);

// The search result a search details key names; null for other keys and absent results.
const NativeRegistrySearchResult* find_result(const NativeOverlayState& snapshot,
                                              std::string_view details_key);

// The details a key names are being edited: its row's note, or for a search details key its
// result's note.
bool details_note_editing(const NativeOverlayState& snapshot, std::string_view details_key);

}  // namespace orlu::native_overlay
