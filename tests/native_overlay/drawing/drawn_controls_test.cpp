// Every control a screen draws on top answers a click in its middle with its own target: each
// screen the renderer draws is painted, the labels of its controls are found among the texts
// of the topmost card drawn (the panel, popover, details or form over the rest), and the hit map
// of the same state is asked at each label's centre.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "control_labels.h"
#include "drawn_texts.h"
#include "native_overlay/overlay_states.h"
#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/renderer/overlay_renderer.h"

namespace orlu::native_overlay {
namespace {

using namespace testing;

// Combines two fixture states into a table of screens, then paints each one and asks the hit map
// about it from the same PaintRequest, so drawing and hit testing start from equal inputs. Most
// states are the plain match with one section of the full state copied in, which opens one panel
// at a time. Labels are matched by their whole text against control_labels() and looked for on the
// last drawn card alone. Unknown texts are passed over in silence, so a screen's must_check list
// is what proves that its controls were reached at all.
TEST(DrawnControls, EveryDrawnControlTakesTheClickInItsMiddle) {
  // The tracked id is the number inside the label "LIVE · МАТЧ 8123456789" in control_labels(), so
  // the two have to change together. The scale keeps its default here and is read back when the
  // click is placed.
  const auto request = [](const NativeOverlayState& state, bool session) {
    PaintRequest r;
    r.width = 1920;
    r.height = 1080;
    r.expanded = true;
    r.view = build_overlay_view(&state);
    r.context.tracked_match_id = 8123456789;
    r.context.session_view = session;
    return r;
  };
  const NativeOverlayState full = full_native_state();
  const NativeOverlayState plain = plain_match_state();
  // Works on a fresh copy of the plain state per call, so changes made for one screen don't leak
  // into the next.
  const auto with = [&plain](auto change) {
    NativeOverlayState state = plain;
    change(state);
    return state;
  };
  const NativeOverlayState search = with([&](auto& s) { s.search = full.search; });
  // The cleared query goes with the field's prompt "Dota ID или ник", which this screen must show,
  // while the results stay so that "Буран_2" can still be found.
  const NativeOverlayState search_typing = with([&](auto& s) {
    s.search = full.search;
    s.search.query.clear();
  });
  const NativeOverlayState settings = with([&](auto& s) { s.settings = full.settings; });
  const NativeOverlayState mine = with([&](auto& s) { s.my_complaints = full.my_complaints; });
  const NativeOverlayState mine_failed = with([&](auto& s) {
    s.my_complaints = full.my_complaints;
    s.my_complaints.status = NativeMyComplaintsStatus::kError;
  });
  const NativeOverlayState changelog = with([&](auto& s) { s.footer = full.footer; });
  const NativeOverlayState feedback = with([&](auto& s) {
    s.footer = full.footer;
    s.footer.popover = NativeFooterPopover::kFeedback;
  });
  const NativeOverlayState complaint = with([&](auto& s) { s.complaint = full.complaint; });
  // Index 1 is the row that the details key "radiant-1" opens below, and control_labels() expects
  // the note buttons to answer for that same key.
  const NativeOverlayState editing_note = with([](auto& s) {
    s.radiant[1].note = "x";
    s.radiant[1].note_editing = true;
  });
  const NativeOverlayState update_idle = with([&](auto& s) {
    s.settings = full.settings;
    s.settings.update_status = "idle";
  });

  const auto details = [](PaintRequest r, std::string key) {
    r.details_key = std::move(key);
    return r;
  };
  PaintRequest card = request(plain, false);
  card.expanded_card_key = "radiant-1";

  // The last row sets a details key while the search is open and requires the search's labels, so
  // it fails if the details end up as the top card.
  const struct {
    const char* name;
    PaintRequest request;
    std::vector<std::string> must_check;
  } screens[] = {
      {"match view",
       request(plain, false),
       {"ГЛАВНАЯ", "ТЕКУЩИЙ МАТЧ", "ПОИСК", "Пожаловаться", "Что нового", "Telegram",
        "Обновлений нет"}},
      {"session view", request(plain, true), {"ГЛАВНАЯ", "ТЕКУЩИЙ МАТЧ", "LIVE · МАТЧ 8123456789"}},
      {"search over the session view",
       request(search_typing, true),
       {"Dota ID или ник", "Буран_2", "НАЙТИ"}},
      {"search over the match view", request(search, false), {"Буран_2", "ПОИСК ПО БАЗЕ"}},
      {"settings over the session view",
       request(settings, true),
       {"COPY", "ИЗМЕНИТЬ", "СБРОСИТЬ", "ПЕРЕЧИТАТЬ", "×"}},
      {"settings over the match view", request(update_idle, false), {"ПРОВЕРИТЬ", "COPY"}},
      {"own complaints over the session view",
       request(mine, true),
       {"Тень · Dota ID 100000009", "×"}},
      {"own complaints failed over the match view", request(mine_failed, false), {"ПОВТОРИТЬ"}},
      {"changelog", request(changelog, false), {"ЧТО НОВОГО"}},
      {"feedback", request(feedback, false), {"Опишите идею или проблему…", "ОТПРАВИТЬ"}},
      {"expanded card", card, {"Рейтинговые All Pick за 14 дней"}},
      {"row details", details(request(plain, false), "radiant-1"), {"‹  Назад", "ИЗМЕНИТЬ"}},
      {"row details editing a note",
       details(request(editing_note, false), "radiant-1"),
       {"СОХР", "УДАЛ", "ОТМЕНА"}},
      {"search result details from the session view",
       details(request(search, true), "search:dota:100000007"),
       {"‹  Назад", "ИЗМЕНИТЬ"}},
      {"complaint form over details",
       details(request(complaint, false), "radiant-1"),
       {"Отмена", "Отправить", "Фид", "Оскорбляет союзников в чате", "https://example.com/clip/1"}},
      {"row details asked for under the search",
       details(request(search, false), "radiant-1"),
       {"НАЙТИ", "Буран_2"}},
  };
  for (const auto& screen : screens) {
    SCOPED_TRACE(screen.name);
    const std::vector<DrawnText> texts = drawn_texts(screen.request);
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(texts.empty());
    // Takes the card of the last text as the topmost, which relies on cards being drawn from
    // bottom to top.
    const int top_card = texts.back().card;
    std::set<std::string> checked;
    for (const DrawnText& text : texts) {
      const auto found = control_labels().find(text.text);
      // A label on a lower card is skipped because the card over it may take the click instead.
      if (text.card != top_card || found == control_labels().end()) {
        continue;
      }
      const Point middle{(text.rect.left + text.rect.right) / 2,
                         (text.rect.top + text.rect.bottom) / 2};
      // The hit map wants the window in drawing units, the same units as the text rectangles:
      // 1920x1080 at a scale of 1.5 would be 1280 by 720.
      const std::string target = describe(hit_at(screen.request,
                                                 {screen.request.width / screen.request.scale,
                                                  screen.request.height / screen.request.scale},
                                                 middle));
      EXPECT_TRUE(found->second.contains(target)) << "\"" << text.text << "\" drawn at " << middle.x
                                                  << "," << middle.y << " answers " << target;
      // Recorded even after a wrong answer, so a misdirected label is reported once and not again
      // as missing.
      checked.insert(text.text);
    }
    for (const std::string& label : screen.must_check) {
      EXPECT_TRUE(checked.contains(label)) << "\"" << label << "\" was not drawn";
    }
  }
}

}  // namespace
}  // namespace orlu::native_overlay
