/*
 * Builds the same kind of flat card from two sources, a match row or a registry search result.
 * Each builder copies the source's fields, lets fill_form_fields take over the form summary, and
 * calls compose_texts last, because that step reads the copied fields to make the finished lines.
 * A search result carries no encounter summaries, so its card gets the missing-value text there.
 * The hero and encounter helpers turn counts and rates into text and keep no state.
 */
#include "native_overlay/renderer/player_card.h"

#include "native_overlay/renderer/view_texts.h"
#include "support/unicode_text.h"

namespace orlu::native_overlay {
namespace {

constexpr std::string_view kNicknamePlaceholder = "Сбор данных...";

// A side with zero games is treated like an absent one, so no line ever reads "0 игр".
std::optional<EncounterLine> side_line(const std::optional<NativeEncounterSide>& side,
                                       std::string_view label) {
  if (!side || side->games == 0) {
    return std::nullopt;
  }
  EncounterLine line;
  line.games_text = std::to_string(side->games) + " игр";
  line.label = std::string(label);
  // Without a win rate the line still carries its games and label, while the rate text, the tag
  // and the tone stay at their defaults.
  if (side->win_rate) {
    line.winrate_text = percent_text(side->win_rate);
    line.tag_text = "· " + isolated(*line.winrate_text);
    const double rate = *side->win_rate;
    // Both bounds are strict: 45.0 and 55.0 count as even, 44.9 as low and 55.1 as high.
    line.tone = rate < 45.0 ? EncounterTone::kLow
                            : (rate > 55.0 ? EncounterTone::kHigh : EncounterTone::kEven);
  }
  return line;
}

// The order decides: a hidden profile with a verified ID is reported as hidden even for the
// viewer. The viewer's own row reads as confirmed without looking at identity_verified.
std::string identity_line(const OverlayPlayerRow& card) {
  if (card.stats_visibility == NativeStatsVisibility::kHidden && card.identity_verified) {
    return "ПРОФИЛЬ СКРЫТ · ID ПОДТВЕРЖДЁН";
  }
  if (card.is_viewer) {
    return "ЭТО ВЫ · ID ПОДТВЕРЖДЁН";
  }
  return card.identity_verified ? "ID ПОДТВЕРЖДЁН" : "ID ОЖИДАЕТСЯ";
}

// Until the form is ready its summary text stands in for the counts. Once ready, 20 games with 12
// wins and 8 losses start the line as "20 игр · 12W 8L", followed by the win rate.
std::string form_line(const OverlayPlayerRow& card) {
  if (card.form_state != NativeDataState::kReady) {
    return card.form_summary;
  }
  return std::to_string(card.games) + " игр · " + std::to_string(card.wins) + "W " +
         std::to_string(card.losses) + "L · " + isolated(card.winrate_text);
}

// During editing the draft replaces both the note and the personal tag. Otherwise the tag stands
// in for a missing note, and the two are isolated only when they share a line.
std::string note_text(const OverlayPlayerRow& card) {
  if (card.note_editing) {
    return card.note_draft.empty() ? "Введите заметку…" : card.note_draft;
  }
  if (card.note.empty()) {
    return card.personal_tag.empty() ? "Добавить заметку" : card.personal_tag;
  }
  return card.personal_tag.empty() ? card.note
                                   : isolated(card.note) + " · " + isolated(card.personal_tag);
}

// How a card's own complaint line reads without a confirmed complaint: a match row's says only
// "0 жалоб", a search result's keeps its status.
enum class NoComplaints { kCountOnly, kWithStatus };

// The texts drawn of a card, from its fields and its confirmed complaints.
void compose_texts(OverlayPlayerRow& card, std::uint32_t complaints, NoComplaints none) {
  // The tile keeps the status whatever the count is. The card's own line drops it only for zero
  // complaints with kCountOnly, and reuses the tile's text in the other cases.
  card.complaints_tile = complaints_text(card.status, complaints);
  card.complaints_text = complaints == 0 && none == NoComplaints::kCountOnly
                             ? complaints_text({}, 0)
                             : card.complaints_tile;
  card.identity_line = identity_line(card);
  card.form_line = form_line(card);
  card.encounters_text = isolated(card.encounter_summary) + " · ЗА " + isolated(card.with_summary) +
                         " · ПРОТИВ " + isolated(card.against_summary);
  card.note_text = note_text(card);
  card.hero_line = card.hero_name ? *card.hero_name : "Герой неизвестен";
  // The leading space is part of the text: an extra count of 2 gives " +2". No badge, or a count
  // of 0, gives an empty string.
  card.friend_more = card.friend_badge && card.friend_badge->extra_count != 0
                         ? " +" + std::to_string(card.friend_badge->extra_count)
                         : std::string();
  // Loading is tested first, so a hidden profile whose form is still loading reads as loading.
  card.no_recent_heroes = card.form_state == NativeDataState::kLoading ? "Загрузка…"
                          : card.stats_visibility == NativeStatsVisibility::kHidden
                              ? "Профиль скрыт"
                              : "Нет данных";
  card.dota_id_line = row_dota_id_text(card.dota_id);
}

}  // namespace

void fill_form_fields(OverlayPlayerRow& card, const NativeFormSummary& form) {
  card.form_summary = form.summary;
  card.winrate_text = percent_text(form.winrate);
  card.classification_label = form.classification_label;
  card.classification_key = form.classification_key;
  // Clearing first lets the function run again on the same card without appending the results
  // twice.
  card.recent_results_text.clear();
  for (const std::string& result : form.recent_results) {
    if (!card.recent_results_text.empty()) {
      card.recent_results_text += ' ';
    }
    card.recent_results_text += result;
  }
  card.games = form.games;
  card.wins = form.wins;
  card.losses = form.losses;
  card.partial = form.partial;
  card.form_state = form.state;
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
    // Wins and losses become one text, so 7 wins and 3 losses read "7-3".
    items.push_back({hero.display_name, std::to_string(hero.games),
                     std::to_string(hero.wins) + "-" + std::to_string(hero.losses),
                     percent_text(hero.winrate), hero.asset_key});
  }
  return items;
}

// Returns no value for missing peers, for the viewer's own row, and when neither side has games. A
// returned list therefore has one or two lines, never zero, with the shared games before those
// against.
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

ComplaintsText complaints_text(std::string_view status, std::uint32_t count) {
  return {std::string(status), std::to_string(count) + " жалоб"};
}

OverlayPlayerRow card_of_row(const NativePlayerRow& row) {
  OverlayPlayerRow out;
  out.row_key = row.row_key;
  // A nickname of nothing but whitespace counts as missing. Trimming serves only this test: any
  // other nickname is kept with its spaces.
  out.nickname = trim(row.nickname).empty() ? std::string(kNicknamePlaceholder) : row.nickname;
  out.status = row.orlu_status;
  out.encounter_summary = row.encounter.summary;
  out.with_summary = row.encounter.with_summary;
  out.against_summary = row.encounter.against_summary;
  out.personal_tag = row.encounter.personal_tag;
  fill_form_fields(out, row.form);
  out.rank = row.rank;
  out.pool_message = row.pool_message;
  out.hero_pool = to_pool_hero_items(row.hero_pool);
  out.recent_heroes = to_recent_hero_items(row.recent_heroes);
  out.note = row.note;
  out.note_draft = row.note_draft;
  out.note_message = row.note_message;
  out.friend_badge = row.friend_badge;
  // Without a hero both fields stay unset, and compose_texts then writes the unknown-hero line.
  if (row.hero) {
    out.hero_name = row.hero->display_name;
    out.hero_asset_key = row.hero->asset_key;
  }
  out.avatar_url = row.profile_avatar_url;
  out.encounter_lines = encounter_lines(row.encounter.peers, row.is_viewer);
  out.rank_badge = row.rank_badge;
  out.dota_id = row.dota_id;
  out.identity_verified = row.identity_verified;
  out.is_viewer = row.is_viewer;
  out.note_editing = row.note_editing;
  out.complaint_available = row.complaint_available;
  out.stats_visibility = row.stats_visibility;
  out.rank_state = row.rank_state;
  out.pool_state = row.pool_state;
  compose_texts(out, row.confirmed_complaints, NoComplaints::kCountOnly);
  return out;
}

OverlayPlayerRow card_of_search_result(const NativeRegistrySearchResult& result) {
  const bool loading = result.details_state == NativeDataState::kLoading;
  OverlayPlayerRow card;
  // The prefix sets this key apart from the bare row_key that a match row's card carries.
  card.row_key = std::string(kSearchKeyPrefix) + result.key;
  card.nickname = result.nickname;
  card.status = result.status;
  card.encounter_summary = std::string(kMissingValue);
  card.with_summary = std::string(kMissingValue);
  card.against_summary = std::string(kMissingValue);
  fill_form_fields(card, result.form);
  // A key derived from the label is only a fallback. The test must follow fill_form_fields, which
  // overwrites the key with the form's own, possibly empty, value.
  if (!card.classification_key) {
    card.classification_key = classification_of_label(result.form.classification_label);
  }
  card.rank = result.rank;
  card.rank_badge = result.rank_badge;
  card.dota_id = result.dota_id;
  card.pool_message = loading ? "Загрузка…" : "Нет данных";
  // While details load, a single "…" item holds the pool's place. After that the list may be
  // empty, and pool_message carries the no-data text.
  if (loading) {
    card.hero_pool.push_back({"…", std::nullopt, ""});
  } else {
    card.hero_pool = to_pool_hero_items(result.hero_pool);
  }
  card.recent_heroes = to_recent_hero_items(result.recent_heroes);
  card.note = result.note;
  card.note_draft = result.note_draft;
  card.note_message = result.note_message;
  card.note_editing = result.note_editing;
  // Must be set before compose_texts, which reads it for the identity line.
  card.identity_verified = search_identity_confirmed(result);
  card.identity_label = result.identity_label;
  // Since this is not kHidden, the hidden-profile wordings in compose_texts cannot appear on a
  // search card.
  card.stats_visibility = NativeStatsVisibility::kUnavailable;
  // One details state covers both rank and pool, so the two leave loading together.
  card.rank_state = result.details_state;
  card.pool_state = result.details_state;
  compose_texts(card, result.confirmed_complaints, NoComplaints::kWithStatus);
  return card;
}

}  // namespace orlu::native_overlay
