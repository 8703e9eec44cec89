// The hit map asked the way the window asks it, and the labels of the overlay's controls with
// the targets each may answer, for the tests that check what is drawn against what is hit.
#pragma once

#include <map>
#include <set>
#include <string>

#include "native_overlay/renderer/hit_map.h"
#include "native_overlay/renderer/overlay_renderer.h"

namespace orlu::native_overlay::testing {

inline std::string describe(const std::optional<OverlayHitTarget>& target) {
  if (!target) {
    return "none";
  }
  std::string text(hit_kind_name(target->kind));
  return target->text.empty() ? text : text + "(" + target->text + ")";
}

// `client` is the window in the drawing's units.
inline std::optional<OverlayHitTarget> hit_at(const PaintRequest& request, ClientSize client,
                                              Point point) {
  OverlayLayoutInput input;
  input.client = client;
  input.expanded = request.expanded;
  input.view = request.view ? &*request.view : nullptr;
  if (request.details_key) {
    input.details_key = *request.details_key;
  }
  if (request.expanded_card_key) {
    input.expanded_card_key = *request.expanded_card_key;
  }
  input.tracked_match_id = request.context.tracked_match_id;
  input.session_view = request.context.session_view;
  return layout_overlay(input, point);
}

// The labels of the overlay's controls and the targets each may answer (one label serves a few
// controls: "ИЗМЕНИТЬ" changes the hotkey, the console path or a note).
inline const std::map<std::string, std::set<std::string>>& control_labels() {
  static const std::map<std::string, std::set<std::string>> labels = {
      {"ГЛАВНАЯ", {"SessionTab"}},
      {"ТЕКУЩИЙ МАТЧ", {"MatchTab"}},
      {"ПОИСК", {"SearchOpen", "SearchClose"}},
      {"МОИ ЖАЛОБЫ", {"MyComplaintsOpen", "MyComplaintsClose", "MyComplaintsPanel"}},
      {"НАСТРОЙКИ", {"SettingsOpen", "SettingsClose", "SettingsPanel"}},
      {"LIVE · МАТЧ 8123456789", {"MatchTab"}},  // the session view's current-match card
      {"ПОИСК ПО БАЗЕ", {"SearchPanel"}},
      {"Dota ID или ник", {"SearchField"}},
      {"Буран_2", {"SearchResult(nick:буран-2)"}},
      {"НАЙТИ", {"SearchSubmit"}},
      {"×", {"SettingsClose", "MyComplaintsClose"}},
      {"COPY", {"SettingsCopyId"}},
      {"ИЗМЕНИТЬ",
       {"SettingsHotkeyChange", "SettingsConsolePathEdit", "NoteEdit(radiant-0)",
        "NoteEdit(radiant-1)", "NoteEdit(radiant-2)", "NoteEdit(radiant-3)", "NoteEdit(radiant-4)",
        "NoteEdit(dire-0)", "NoteEdit(dire-1)", "NoteEdit(dire-2)", "NoteEdit(dire-3)",
        "NoteEdit(dire-4)", "NoteEdit(search:dota:100000007)", "NoteEdit(search:status:2)"}},
      {"СБРОСИТЬ", {"SettingsHotkeyReset"}},
      {"ПРОВЕРИТЬ", {"SettingsUpdateCheck"}},
      {"ПЕРЕЧИТАТЬ", {"SettingsConsoleReread"}},
      {"ПОВТОРИТЬ", {"MyComplaintsRetry"}},
      {"Тень · Dota ID 100000009", {"MyComplaintsPanel"}},
      {"Что нового", {"FooterChangelogToggle"}},
      {"Telegram", {"FooterTelegram"}},
      {"Оставить пожелание", {"FooterFeedbackToggle"}},
      {"Обновлений нет", {"FooterUpdate"}},
      {"ЧТО НОВОГО", {"FooterPopover"}},
      {"ОСТАВИТЬ ПОЖЕЛАНИЕ", {"FooterPopover"}},
      {"Опишите идею или проблему…", {"FeedbackField"}},
      {"ОТПРАВИТЬ", {"FeedbackSubmit"}},
      {"Пожаловаться",
       {"OpenComplaint(radiant-1)", "OpenComplaint(radiant-2)", "OpenComplaint(radiant-3)",
        "OpenComplaint(radiant-4)", "OpenComplaint(dire-0)", "OpenComplaint(dire-1)",
        "OpenComplaint(dire-2)", "OpenComplaint(dire-3)", "OpenComplaint(dire-4)",
        "OpenComplaint(search:dota:100000007)"}},
      {"Рейтинговые All Pick за 14 дней", {"CollapseCard"}},  // the card popup
      {"‹  Назад", {"DetailsBack"}},
      {"СОХР", {"NoteSave(radiant-1)"}},
      {"УДАЛ", {"NoteDelete(radiant-1)"}},
      {"ОТМЕНА", {"NoteCancel(radiant-1)"}},
      {"Отмена", {"ComplaintCancel"}},
      {"Отправить", {"ComplaintSubmit"}},
      {"Фид", {"ComplaintCategoryOption(feeding)"}},
      {"Оскорбляет союзников в чате", {"ComplaintField(description)"}},
      {"https://example.com/clip/1", {"ComplaintField(evidence_url)"}},
  };
  return labels;
}

}  // namespace orlu::native_overlay::testing
