#include "native_overlay/renderer/overlay_view.h"

#include <algorithm>
#include <string_view>

#include "native_overlay/renderer/player_card.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

constexpr std::size_t kRowsShownPerTeam = 5;
std::optional<EncounterLine> side_line(const std::optional<NativeEncounterSide>& side,
                                       std::string_view label) {
  if (!side || side->games == 0) {
    return std::nullopt;
  }
  EncounterLine line;
  line.games_text = std::to_string(side->games) + " игр";
  line.label = std::string(label);
  if (side->win_rate) {
    line.winrate_text = percent_text(side->win_rate);
    const double rate = *side->win_rate;
    line.tone = rate < 45.0 ? EncounterTone::kLow
                            : (rate > 55.0 ? EncounterTone::kHigh : EncounterTone::kEven);
  }
  return line;
}

}  // namespace

void fill_form_fields(OverlayPlayerRow& row, const NativeFormSummary& form) {
  row.form_summary = form.summary;
  row.winrate_text = percent_text(form.winrate);
  row.classification_label = form.classification_label;
  row.classification_key = form.classification_key;
  row.recent_results_text.clear();
  for (const std::string& result : form.recent_results) {
    if (!row.recent_results_text.empty()) {
      row.recent_results_text += ' ';
    }
    row.recent_results_text += result;
  }
  row.games = form.games;
  row.wins = form.wins;
  row.losses = form.losses;
  row.partial = form.partial;
  row.form_state = form.state;
}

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
  view.settings = state->settings;
  view.my_complaints = state->my_complaints;
  view.footer = state->footer;
  view.lifecycle_state = state->lifecycle.state;
  return view;
}

std::vector<OverlayPlayerRow> build_roster_view_rows(const NativePlayerRows& rows) {
  std::vector<OverlayPlayerRow> out;
  const std::size_t shown = std::min(rows.size(), kRowsShownPerTeam);
  out.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    out.push_back(card_of_row(rows[i]));
  }
  return out;
}

std::vector<PoolHeroItem> to_pool_hero_items(const NativePoolHeroes& heroes) {
  std::vector<PoolHeroItem> items;
  items.reserve(heroes.size());
  for (const NativePoolHero& hero : heroes) {
    items.push_back({hero.display_name, hero.asset_key, pool_stats_text(hero.games, hero.winrate)});
  }
  return items;
}

std::vector<RecentHeroItem> to_recent_hero_items(const NativePoolHeroes& heroes) {
  std::vector<RecentHeroItem> items;
  items.reserve(heroes.size());
  for (const NativePoolHero& hero : heroes) {
    items.push_back({hero.display_name, std::to_string(hero.games),
                     std::to_string(hero.wins) + "-" + std::to_string(hero.losses),
                     percent_text(hero.winrate), hero.asset_key});
  }
  return items;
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
      return "Получаем ID игроков… " + std::to_string(lifecycle.identity_ready) + "/10";
    case NativeOverlayLifecycleState::kReady:
      return {};
    case NativeOverlayLifecycleState::kErrorRetrying:
      return "Получаем игроков… повторяем запрос";
  }
  return {};
}

std::optional<std::vector<EncounterLine>> encounter_lines(
    const std::optional<NativeEncounterPeers>& peers, bool is_viewer) {
  if (!peers || is_viewer) {
    return std::nullopt;
  }
  std::vector<EncounterLine> lines;
  if (auto together = side_line(peers->together, "ВМЕСТЕ")) {
    lines.push_back(std::move(*together));
  }
  if (auto against = side_line(peers->against, "ПРОТИВ")) {
    lines.push_back(std::move(*against));
  }
  if (lines.empty()) {
    return std::nullopt;
  }
  return lines;
}

}  // namespace orlu::native_overlay
