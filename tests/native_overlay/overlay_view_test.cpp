/*
 * Checks how native overlay state becomes the rows, cards and texts of the view, mostly by
 * comparing exact strings, separators and dashes included. Tests of the whole view parse a new
 * state from the fixture, change their own copy, build the view and read the result. Row tests go
 * through two small helpers that run a single player row through the roster builder, and the small
 * text functions are called directly with tables of input and expected output. No state is shared
 * between tests, so they can run in any order. A view reflects the state it was built from, so a
 * test that edits the state afterwards builds again before reading.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native_overlay/renderer/overlay_view.h"
#include "native_overlay/renderer/panel_texts.h"
#include "native_overlay/renderer/player_card.h"
#include "native_overlay/renderer/view_texts.h"
#include "overlay_states.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

// Takes index 1 of the radiant side, not index 0. The row comes back by value from a newly parsed
// state, so a caller may overwrite its fields without affecting another case.
NativePlayerRow first_row() {
  return full_native_state().radiant.at(1);
}

// Sends one row through the same builder that makes the roster, so expectations cover the real row
// path. The result is read with at(), which throws if the builder drops the row.
OverlayPlayerRow shown(const NativePlayerRow& row) {
  NativePlayerRows rows{row};
  return build_roster_view_rows(rows).at(0);
}

// Null is accepted input and gives an empty result, so a caller has to test the view before
// dereferencing it.
TEST(OverlayView, NoStateGivesNoView) {
  EXPECT_FALSE(build_overlay_view(nullptr));
}

// The two builds are compared by value. A compared field that differed from build to build, such
// as a clock reading or an address, would break this equality.
TEST(OverlayView, TwoViewsOfOneStateAreEqual) {
  const NativeOverlayState state = full_native_state();
  EXPECT_EQ(build_overlay_view(&state), build_overlay_view(&state));
}

TEST(OverlayView, ATeamShowsAtMostFiveRows) {
  NativeOverlayState state = full_native_state();
  // This sixth entry repeats the first player but gets its own key below, so the check on the last
  // shown row proves that the cut keeps the first five in order and drops the tail.
  state.radiant.push_back(state.radiant[0]);
  state.radiant.back().row_key = "radiant-extra";
  const auto view = build_overlay_view(&state);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->radiant_rows.size(), 5u);
  EXPECT_EQ(view->radiant_rows[4].row_key, "radiant-4");
}

// Blank covers more than ASCII spaces: the ideographic space and the no-break space count too. A
// name with any visible character is kept exactly as it came, so " Ann " keeps its outer blanks.
TEST(OverlayView, NicknamePlaceholderOnlyForBlankNames) {
  const struct {
    std::string nickname;
    std::string shown;
  } cases[] = {
      {"", "Сбор данных..."}, {"   ", "Сбор данных..."}, {"\u3000\u00a0", "Сбор данных..."},
      {" Ann ", " Ann "},     {"Буран", "Буран"},
  };
  for (const auto& c : cases) {
    NativePlayerRow row = first_row();
    row.nickname = c.nickname;
    EXPECT_EQ(shown(row).nickname, c.shown) << "[" << c.nickname << "]";
  }
}

// The row and the tile differ only at zero complaints: the row then drops the status and shows "0
// жалоб", while the tile still shows "Токсик · 0 жалоб". With an empty status the separator goes
// as well, giving "2 жалоб". The noun is not declined, so a count of 1 reads "1 жалоб".
TEST(OverlayView, ComplaintsText) {
  const struct {
    std::uint32_t count;
    std::string status;
    std::string row_text;
    std::string tile_text;
  } cases[] = {
      {0, "Без жалоб", "0 жалоб", "Без жалоб · 0 жалоб"},
      {0, "Токсик", "0 жалоб", "Токсик · 0 жалоб"},
      {3, "Без жалоб", "Без жалоб · 3 жалоб", "Без жалоб · 3 жалоб"},
      {1, "Чист", "Чист · 1 жалоб", "Чист · 1 жалоб"},
      {2, "", "2 жалоб", "2 жалоб"},
  };
  for (const auto& c : cases) {
    NativePlayerRow row = first_row();
    row.confirmed_complaints = c.count;
    row.orlu_status = c.status;
    EXPECT_EQ(shown(row).complaints_text.joined(), c.row_text);
    EXPECT_EQ(shown(row).complaints_tile.joined(), c.tile_text);
    // The count the row and the details draw under the status.
    EXPECT_EQ(shown(row).complaints_tile.count, std::to_string(c.count) + " жалоб");
  }
}

// 2.5 tells the rounding modes apart: half away from zero gives 3%, half to even would give 2%. A
// missing rate becomes a dash, whereas a real rate of 0 is printed as "0%".
TEST(OverlayView, RatesRoundHalfAwayFromZero) {
  const struct {
    std::optional<float> rate;
    std::string text;
  } form_cases[] = {
      {49.5f, "50%"}, {57.4f, "57%"},  {0.5f, "1%"}, {2.5f, "3%"},   {0.49f, "0%"},
      {100, "100%"},  {99.5f, "100%"}, {0, "0%"},    {66.7f, "67%"}, {std::nullopt, "—"},
  };
  for (const auto& c : form_cases) {
    NativePlayerRow row = first_row();
    row.form.winrate = c.rate;
    // The -1 only labels the missing-rate case in a failure message; it is never passed to the
    // code under test.
    EXPECT_EQ(shown(row).winrate_text, c.text) << (c.rate ? *c.rate : -1);
  }
  // Encounter sides round their 64-bit rate.
  const struct {
    std::optional<double> rate;
    std::string text;
  } side_cases[] = {{44.5, "45%"}, {55.49999, "55%"}, {std::nullopt, "—"}};
  for (const auto& c : side_cases) {
    EXPECT_EQ(percent_text(c.rate), c.text);
  }
}

TEST(OverlayView, PoolAndRecentHeroTexts) {
  EXPECT_EQ(pool_stats_text(12, 58.33f), "12 · 58%");
  // Without a rate the separator disappears too, leaving the bare count.
  EXPECT_EQ(pool_stats_text(12, std::nullopt), "12");

  // The initializer is positional: 10, 7 and 3 come out below as "10" and "7-3". The missing rate
  // shows as a dash in a recent item, unlike the pool text, which leaves the rate out.
  NativePoolHero hero{74, "Invoker", std::nullopt, 10, 7, 3, std::nullopt};
  const std::vector<RecentHeroItem> recent = to_recent_hero_items({hero});
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0], (RecentHeroItem{"Invoker", "10", "7-3", "—", std::nullopt}));
  hero.asset_key = "invoker";
  hero.winrate = 70.f;
  // The same hero passed twice comes back twice, so the conversion neither merges nor removes
  // duplicates.
  EXPECT_EQ(to_pool_hero_items({hero, hero}),
            (std::vector<PoolHeroItem>{{"Invoker", "invoker", "10 · 70%"},
                                       {"Invoker", "invoker", "10 · 70%"}}));
}

// Blanks stand only between results, with none trailing, and an empty list gives an empty string
// instead of a placeholder.
TEST(OverlayView, RecentResultsJoinedWithBlanks) {
  NativePlayerRow row = first_row();
  row.form.recent_results = {"W", "L", "W"};
  EXPECT_EQ(shown(row).recent_results_text, "W L W");
  row.form.recent_results.clear();
  EXPECT_EQ(shown(row).recent_results_text, "");
}

// The ready state has an empty line, so nothing is shown once the roster is complete. Only the
// identity-waiting text carries a counter; the retry text is fixed.
TEST(OverlayView, StatusLineByLifecycle) {
  using S = NativeOverlayLifecycleState;
  const struct {
    S state;
    std::string text;
  } cases[] = {
      {S::kNoMatch, "Ожидание матча"},
      {S::kMatchDetected, "Матч найден"},
      {S::kRosterLoading, "Получаем игроков…"},
      {S::kWaitingIdentity, "Получаем ID игроков… 7/10"},
      {S::kReady, ""},
      {S::kErrorRetrying, "Получаем игроков… повторяем запрос"},
  };
  for (const auto& c : cases) {
    // The counter is the confirmed identities, not the detected players.
    EXPECT_EQ(lifecycle_status_text({c.state, 10, 7}), c.text);
  }
}

// Both 45 and 55 still count as even. The tone is chosen from the unrounded rate, so 55.01 prints
// "55%" but is high, and 44.99 prints "45%" but is low. A missing rate is even and leaves the
// combined text empty.
TEST(OverlayView, EncounterLinesAndTonesAtTheirEdges) {
  using T = EncounterTone;
  // Puts the games on the first side and leaves the second at zero games. A side without games
  // gets no line, which is why the loop below expects exactly one.
  const auto together = [](std::uint32_t games, std::optional<double> rate) {
    return NativeEncounterPeers{NativeEncounterSide{games, 0, rate}, NativeEncounterSide{0, 0, {}}};
  };
  const struct {
    NativeEncounterPeers peers;
    std::optional<std::string> winrate;
    T tone;
  } cases[] = {
      {together(4, 45.0), "45%", T::kEven},
      {together(4, 55.0), "55%", T::kEven},
      {together(4, 55.01), "55%", T::kHigh},
      {together(4, 44.99), "45%", T::kLow},
      {together(4, std::nullopt), std::nullopt, T::kEven},
  };
  for (const auto& c : cases) {
    const auto lines = encounter_lines(c.peers, false);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ((*lines)[0], (EncounterLine{"4 игр", c.winrate, "ВМЕСТЕ", c.tone,
                                          c.winrate ? "· " + *c.winrate : std::string()}));
  }

  // With games on both sides the first side's line precedes the second's. The second side's rate
  // of 0.0 is a real value: it prints "0%" with the low tone, unlike a missing rate.
  const NativeEncounterPeers both{NativeEncounterSide{2, 1, 50.0}, NativeEncounterSide{3, 0, 0.0}};
  const auto lines = encounter_lines(both, false);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[1], (EncounterLine{"3 игр", "0%", "ПРОТИВ", T::kLow, "· 0%"}));

  // The flag for the viewer's own row wins over existing games. When there is nothing to show the
  // result is an empty optional, not an empty list, so callers must test it before reading lines.
  EXPECT_FALSE(encounter_lines(both, true)) << "the viewer's own row";
  EXPECT_FALSE(encounter_lines(std::nullopt, false));
  EXPECT_FALSE(encounter_lines(together(0, std::nullopt), false)) << "no side met";
}

TEST(OverlayView, PlayerCardForKey) {
  NativeOverlayState state = full_native_state();
  state.search.results[1].key = "";
  state.search.results[0].details_state = NativeDataState::kLoading;
  // Gives a roster row the very key under which the first search result is looked up, to force a
  // collision between the two sources.
  state.dire[2].row_key = "search:dota:100000007";
  const auto view = build_overlay_view(&state);
  ASSERT_TRUE(view);

  const auto row = player_card_for_key(*view, "dire-0");
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, view->dire_rows[0]);

  // A row whose key looks like a search key is found first.
  EXPECT_EQ(player_card_for_key(*view, "search:dota:100000007")->row_key, "search:dota:100000007");
  // The search card would carry the same row_key, so the key check above cannot tell which source
  // answered. The nickname can.
  EXPECT_EQ(player_card_for_key(*view, "search:dota:100000007")->nickname,
            view->dire_rows[2].nickname);

  // "search:" alone names the result with the empty key; "search" names nothing.
  const auto empty_key = player_card_for_key(*view, "search:");
  ASSERT_TRUE(empty_key);
  EXPECT_EQ(empty_key->nickname, "Буран_2");
  EXPECT_FALSE(empty_key->identity_verified);
  EXPECT_FALSE(player_card_for_key(*view, "search"));
  EXPECT_FALSE(player_card_for_key(*view, "search:missing"));

  // With the row's usual key restored, the same lookup no longer matches the roster and falls
  // through to the search result. The view has to be rebuilt for the change to show.
  state.dire[2].row_key = "dire-2";
  const auto again = build_overlay_view(&state);
  const auto card = player_card_for_key(*again, "search:dota:100000007");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->row_key, "search:dota:100000007");
  EXPECT_EQ(card->complaints_text.joined(), "Чист · 0 жалоб");
  EXPECT_EQ(card->complaints_tile.joined(), "Чист · 0 жалоб");
  EXPECT_EQ(card->encounter_summary, "—");
  // While details load, the pool is a single "…" item without a picture key and the rank state is
  // loading too. The win rate still shows, so a card can be partly filled.
  EXPECT_EQ(card->pool_message, "Загрузка…");
  EXPECT_EQ(card->hero_pool, (std::vector<PoolHeroItem>{{"…", std::nullopt, ""}}));
  EXPECT_EQ(card->winrate_text, "67%");
  EXPECT_TRUE(card->identity_verified);
  EXPECT_FALSE(card->complaint_available);
  EXPECT_EQ(card->stats_visibility, NativeStatsVisibility::kUnavailable);
  EXPECT_EQ(card->rank_state, NativeDataState::kLoading);
  EXPECT_FALSE(card->avatar_url);
}

TEST(OverlayView, SmallTexts) {
  // The two ID texts agree when an ID is present and differ only when it is missing: a dash here,
  // a sentence in the row variant.
  EXPECT_EQ(dota_id_text(123), "Dota ID 123");
  EXPECT_EQ(dota_id_text(std::nullopt), "Dota ID —");
  EXPECT_EQ(row_dota_id_text(123), "Dota ID 123");
  EXPECT_EQ(row_dota_id_text(std::nullopt), "ID не получен");
  EXPECT_EQ(rank_line_text(nullptr), "Ранг: Нет данных");
  OverlayPlayerRow row;
  row.rank = "Титан";
  EXPECT_EQ(rank_line_text(&row), "Ранг: Титан");
  EXPECT_EQ(current_match_texts(8123456789, true),
            (CurrentMatchTexts{"LIVE · МАТЧ 8123456789", "Открыть текущий матч"}));
  EXPECT_EQ(current_match_texts(7, false),
            (CurrentMatchTexts{"LIVE · МАТЧ 7", "Получаем данные матча…"}));
  // Without a match ID the ready flag has no effect: even with true the waiting texts appear. With
  // an ID, the flag chooses the subtitle.
  EXPECT_EQ(current_match_texts(std::nullopt, true),
            (CurrentMatchTexts{"Нет активного матча", "Матч появится здесь автоматически"}));
}

// Outside texts that could turn the direction of the words beside them are isolated, with their
// own isolates balanced so that ours cannot end early or stay open.
TEST(OverlayView, OutsideTextsAreIsolatedWhenTheyTurnDirection) {
  const std::string fsi = "\u2068";
  const std::string pdi = "\u2069";
  const struct {
    std::string outside;
    std::string shown;
  } cases[] = {
      {"Тень", "Тень"},
      {"Mirana42 · 60%", "Mirana42 · 60%"},
      {"", ""},
      {"\u202EТень", fsi + "\u202EТень" + pdi},
      {"שלום", fsi + "שלום" + pdi},
      {"علي", fsi + "علي" + pdi},
      {"a\u200Fb", fsi + "a\u200Fb" + pdi},
      {"x\u2069\u202Ey", fsi + "x\u202Ey" + pdi},        // a stray closing isolate is dropped
      {"\u2067abc", fsi + "\u2067abc" + pdi + pdi},      // an open one is closed first
      {"\u2066a\u2069b", fsi + "\u2066a\u2069b" + pdi},  // a balanced one is kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isolated(c.outside), c.shown) << c.outside;
  }
}

// Statuses are matched case-sensitively: "Checking" is not "checking" and falls back to the idle
// label, as the empty string does. The flag is false only for the three statuses that describe
// work in progress.
TEST(OverlayView, UpdateButtonLabel) {
  const struct {
    std::string status;
    UpdateButtonLabel label;
  } cases[] = {
      {"error", {"ПОВТОРИТЬ", true}},         {"checking", {"ПРОВЕРЯЕМ…", false}},
      {"available", {"ОБНОВИТЬ", true}},      {"installing", {"УСТАНОВКА…", false}},
      {"downloading", {"СКАЧИВАЕМ…", false}}, {"idle", {"ПРОВЕРИТЬ", true}},
      {"Checking", {"ПРОВЕРИТЬ", true}},      {"", {"ПРОВЕРИТЬ", true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update_button_label(c.status), c.label) << c.status;
  }
}

// A search result's form carries its class only as the page's whole label: its card takes the
// class of that label, and of nothing else that merely contains one of its words.
TEST(OverlayView, ASearchCardTakesTheClassOfItsWholeLabel) {
  const struct {
    const char* label;
    std::optional<NativeFormClassification> key;
  } cases[] = {
      {"Отличная форма / смурф", NativeFormClassification::kExcellent},
      {"Хорошая форма", NativeFormClassification::kGood},
      {"Средняя форма", NativeFormClassification::kAverage},
      {"Плохая форма", NativeFormClassification::kPoor},
      {"Руинер", NativeFormClassification::kRuiner},
      {"Руинер? Нет", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NativeOverlayState state = full_native_state();
    // Clears the ready-made class so that the label is the only thing left to derive it from;
    // otherwise a key from the fixture could hide a failed match.
    state.search.results.at(0).form.classification_key.reset();
    state.search.results.at(0).form.classification_label = c.label;
    const auto view = build_overlay_view(&state);
    ASSERT_TRUE(view);
    const auto card = player_card_for_key(*view, "search:" + state.search.results.at(0).key);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->classification_key, c.key);
  }
}

// A search result's card is made once, with the view: the details read that card, not a copy.
TEST(OverlayView, SearchCardsAreMadeOnceWithTheView) {
  const NativeOverlayState state = full_native_state();
  const auto view = build_overlay_view(&state);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->search_cards.size(), state.search.results.size());
  for (std::size_t i = 0; i < state.search.results.size(); ++i) {
    EXPECT_EQ(view->search_cards[i], card_of_search_result(state.search.results[i]));
    // Compares addresses, not contents: the lookup returns a pointer into the view, so the view
    // must outlive any card taken from it.
    EXPECT_EQ(player_card_for_key(*view, "search:" + state.search.results[i].key),
              &view->search_cards[i]);
  }
  EXPECT_EQ(player_card_for_key(*view, "dire-1"), &view->dire_rows[1]);
}

TEST(OverlayView, OwnComplaintLines) {
  NativeOverlayState state = full_native_state();
  const auto view = build_overlay_view(&state);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->my_complaint_lines.size(), 2u);
  EXPECT_EQ(
      view->my_complaint_lines[0],
      (MyComplaintLine{"Тень", " · Dota ID 100000009", "12.05.2025 21:40", " · MatchID 8123400001",
                       "Токсичность · На проверке · Ругался весь матч · медиа"}));
  // Without a Dota ID or a match a dash stands in; empty parts are left out.
  EXPECT_EQ(view->my_complaint_lines[1],
            (MyComplaintLine{"Kappa Prime", " · Dota ID —", "10.05.2025 18:02", " · MatchID —",
                             "Фид · Подтверждена · Спасибо, меры приняты"}));
  // Of twelve complaints the panel shows eight.
  const NativeMyComplaintItem first = state.my_complaints.items[0];
  // The item is copied out first because assign() must not receive a reference to an element of
  // the vector it is replacing.
  state.my_complaints.items.assign(12, first);
  EXPECT_EQ(build_overlay_view(&state)->my_complaint_lines.size(), 8u);
}

TEST(OverlayView, SessionTexts) {
  const NativeOverlayState state = full_native_state();
  const auto view = build_overlay_view(&state);
  OverlaySessionContext context;
  context.tracked_match_id = 8123456789;
  // These are the earlier matches, without the tracked one. The expected total of 3 is these two
  // plus the tracked match.
  context.session_match_ids = {8123000002, 8123000001};
  // 125 minutes is 2 hours and 5 minutes; the minutes are padded to two digits, giving "2 ч 05
  // мин".
  context.minutes_open = 125;
  context.match_ready = true;
  const SessionTexts texts = session_texts(&*view, context);
  EXPECT_EQ(texts.current_title, "LIVE · МАТЧ 8123456789");
  EXPECT_EQ(texts.current_subtitle, "Открыть текущий матч");
  EXPECT_EQ(texts.match_count, "Матчей: 3");
  EXPECT_EQ(texts.duration, "Сессия: 2 ч 05 мин");
  EXPECT_EQ(texts.status, "Статус: матч идёт");
  EXPECT_EQ(texts.earlier_matches,
            (std::vector<std::string>{"Матч 8123000002", "Матч 8123000001"}));

  // No state, no match, seven earlier matches: the placeholders and the five most recent.
  OverlaySessionContext idle;
  // The limit of five applies to the list only, so the count still says 7. IDs are taken from the
  // front in the order given, which means the caller has to supply the newest first.
  idle.session_match_ids = {7, 6, 5, 4, 3, 2, 1};
  const SessionTexts empty = session_texts(nullptr, idle);
  EXPECT_EQ(empty.current_title, "Нет активного матча");
  EXPECT_EQ(empty.match_count, "Матчей: 7");
  EXPECT_EQ(empty.status, "Статус: ожидание матча");
  EXPECT_EQ(empty.viewer_name, "Имя пока недоступно");
  EXPECT_EQ(empty.viewer_rank, "Ранг: Нет данных");
  EXPECT_EQ(empty.earlier_matches,
            (std::vector<std::string>{"Матч 7", "Матч 6", "Матч 5", "Матч 4", "Матч 3"}));
}

TEST(OverlayView, SettingsAndChangelogTexts) {
  NativeOverlayState state = full_native_state();
  state.settings.id_copied = true;
  state.settings.hotkey_capture = true;
  state.settings.update_status = "checking";
  state.settings.console_path_editing = true;
  state.settings.console_path = "/tmp/console.log";
  state.settings.version = "1.0.6";
  // One item more than the panel shows: the fourth is cut, and each kept line gets a bullet.
  state.footer.changelog_items = {"a", "b", "c", "d"};
  const auto view = build_overlay_view(&state);
  ASSERT_TRUE(view);
  // While the console path is being edited, its text is the path itself and its button reads as
  // save. The false belongs to the update button, because "checking" is in progress.
  EXPECT_EQ(view->settings_texts, (SettingsTexts{"СКОПИРОВАНО", "ОТМЕНА", "ПРОВЕРЯЕМ…", false,
                                                 "/tmp/console.log", "СОХРАНИТЬ", "Версия 1.0.6"}));
  EXPECT_EQ(view->changelog_lines, (std::vector<std::string>{"• a", "• b", "• c"}));

  state.settings.id_copied = false;
  state.settings.hotkey_capture = false;
  state.settings.update_status = "idle";
  state.settings.console_path_editing = false;
  state.settings.console_message = "Лог найден";
  // Once editing ends, the console message replaces the path, although the path is still set in
  // the state. The texts are copied out of the returned view, so they stay valid after this
  // statement.
  const SettingsTexts idle = build_overlay_view(&state)->settings_texts;
  EXPECT_EQ(idle, (SettingsTexts{"COPY", "ИЗМЕНИТЬ", "ПРОВЕРИТЬ", true, "Лог найден", "ИЗМЕНИТЬ",
                                 "Версия 1.0.6"}));
}

}  // namespace
}  // namespace orlu::native_overlay
