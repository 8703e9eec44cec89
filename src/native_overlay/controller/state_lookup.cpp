/*
 * Resolves keys by scanning the snapshot's rows and search results in order, the first match
 * winning. The pointers returned point into the snapshot, so they must not be used after it is
 * gone.
 */
#include "native_overlay/controller/state_lookup.h"

#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {

const NativePlayerRow* find_row(const NativeOverlayState& snapshot, std::string_view key) {
  for (const NativePlayerRows* team : {&snapshot.radiant, &snapshot.dire}) {
    for (const NativePlayerRow& row : *team) {
      if (row.row_key == key) {
        return &row;
      }
    }
  }
  return nullptr;
}

const NativeRegistrySearchResult* find_result(const NativeOverlayState& snapshot,
                                              std::string_view details_key) {
  // For "search:42" the results are compared with "42"; a key without the prefix ends the lookup
  // here.
  const auto result_key = search_result_key(details_key);
  if (!result_key) {
    return nullptr;
  }
  for (const NativeRegistrySearchResult& result : snapshot.search.results) {
    if (result.key == *result_key) {
      return &result;
    }
  }
  return nullptr;
}

bool details_note_editing(const NativeOverlayState& snapshot, std::string_view details_key) {
  // A matching row settles the answer, even when its note is not being edited; search results are
  // tried only without one.
  if (const NativePlayerRow* row = find_row(snapshot, details_key)) {
    return row->note_editing;
  }
  const NativeRegistrySearchResult* result = find_result(snapshot, details_key);
  return result != nullptr && result->note_editing;
}

}  // namespace orlu::native_overlay
