/*
 * Builds the view model that the drawing reads from the stored overlay state, and looks players up
 * in it by key. Rows, search results and panel texts are prepared once when the view is built, so
 * drawing needs no access to the state. The lookups return pointers into the view, which are valid
 * only while it lives and its lists stay unchanged.
 */
#include "native_overlay/renderer/overlay_view.h"

#include <algorithm>
#include <string_view>

#include "native_overlay/renderer/panel_texts.h"
#include "native_overlay/renderer/player_card.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

constexpr std::size_t kRowsShownPerTeam = 5;

// Radiant is searched before Dire and the first match wins, should a key occur twice.
const OverlayPlayerRow* find_row(const OverlayView& view, std::string_view key) {
  for (const auto* team : {&view.radiant_rows, &view.dire_rows}) {
    for (const OverlayPlayerRow& row : *team) {
      if (row.row_key == key) {
        return &row;
      }
    }
  }
  return nullptr;
}

}  // namespace

std::optional<OverlayView> build_overlay_view(const NativeOverlayState* state) {
  if (state == nullptr) {
    return std::nullopt;
  }
  OverlayView view;
  view.complaint = state->complaint;
  view.radiant_rows = build_roster_view_rows(state->radiant);
  view.dire_rows = build_roster_view_rows(state->dire);
  view.status_text = lifecycle_status_text(state->lifecycle);
  view.search = state->search;
  view.search_cards.reserve(state->search.results.size());
  for (const NativeRegistrySearchResult& result : state->search.results) {
    // One card for each result in the same order: player_card_for_key finds a result by its key
    // and takes the card at that index.
    view.search_cards.push_back(card_of_search_result(result));
  }
  view.settings = state->settings;
  view.settings_texts = settings_texts(state->settings);
  view.my_complaints = state->my_complaints;
  view.my_complaint_lines = my_complaint_lines(state->my_complaints);
  view.footer = state->footer;
  view.changelog_lines = changelog_lines(state->footer);
  view.lifecycle_state = state->lifecycle.state;
  return view;
}

std::vector<OverlayPlayerRow> build_roster_view_rows(const NativePlayerRows& rows) {
  std::vector<OverlayPlayerRow> out;
  // Of seven rows the first five are kept, of three all three. Rows beyond the limit are not in
  // the view, so their keys are not found either.
  const std::size_t shown = std::min(rows.size(), kRowsShownPerTeam);
  out.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    out.push_back(card_of_row(rows[i]));
  }
  return out;
}

std::string lifecycle_status_text(const NativeOverlayLifecycle& lifecycle) {
  switch (lifecycle.state) {
    case NativeOverlayLifecycleState::kNoMatch:
      return "Ожидание матча";
    case NativeOverlayLifecycleState::kMatchDetected:
      return "Матч найден";
    case NativeOverlayLifecycleState::kRosterLoading:
      return "Получаем игроков…";
    case NativeOverlayLifecycleState::kWaitingIdentity:
      // The total is fixed text: seven ready identities read as 7/10.
      return "Получаем ID игроков… " + std::to_string(lifecycle.identity_ready) + "/10";
    case NativeOverlayLifecycleState::kReady:
      // A ready match has no status line.
      return {};
    case NativeOverlayLifecycleState::kErrorRetrying:
      return "Получаем игроков… повторяем запрос";
  }
  // Reached only by a value outside the states listed above.
  return {};
}

const OverlayPlayerRow* player_card_for_key(const OverlayView& view, std::string_view key) {
  // Roster rows come first; the key is read as a search result's only when no row has it.
  if (const OverlayPlayerRow* row = find_row(view, key)) {
    return row;
  }
  if (const auto result_key = search_result_key(key)) {
    // Results and cards are separate lists, so the index is checked against both.
    for (std::size_t i = 0; i < view.search.results.size() && i < view.search_cards.size(); ++i) {
      if (view.search.results[i].key == *result_key) {
        return &view.search_cards[i];
      }
    }
  }
  return nullptr;
}

// Search results do not count here, which is why a key of theirs can open details but no card
// popup.
bool row_key_present(const OverlayView& view, std::string_view key) {
  return find_row(view, key) != nullptr;
}

}  // namespace orlu::native_overlay
