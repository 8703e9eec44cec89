/*
 * Paints the session view and the panels that open over it. Each draw function derives its panel
 * rectangle from the client area, then the inner rectangles from that panel, and paints the card
 * before its contents so that later calls land on top. Settings captions, complaint lines, search
 * cards and changelog lines arrive composed in the view, while the session view composes its texts
 * during the paint because they depend on the session context. No state is kept between paints,
 * and a list entry is matched to its rectangle by index alone.
 */
#include "native_overlay/renderer/panels_drawing.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/panel_texts.h"
#include "native_overlay/renderer/theme.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

namespace t = theme;

// A list row: a horizontal gradient lighter on even rows, and a rounded border.
void draw_list_row(Painter& p, const Rect& rect, std::size_t index, double radius,
                   const Colour& border) {
  const Colour even{0.059f, 0.090f, 0.114f, 0.992f};
  const Colour odd{0.067f, 0.102f, 0.129f, 0.992f};
  // Both kinds of row end in the same colour, so the striping shows at the start of the gradient
  // and fades out towards its end.
  p.canvas.fill_gradient(rect, index % 2 == 0 ? even : odd, {0.039f, 0.063f, 0.082f, 0.992f},
                         false);
  // The border comes after the fill, which would otherwise cover its inner edge.
  stroke_rounded_rect(p.canvas, rect, radius, border);
}

// The card every panel starts with, its title and, for the two side panels, the close mark
// over their close button.
void draw_panel_frame(Painter& p, const Rect& panel, const char* title, const Rect* close) {
  draw_card(p.canvas, panel, t::panel_fill, t::border);
  // The pointer does two jobs: it says where the close mark goes, and it chooses the title
  // rectangle. Null means a popover, whose title is placed by popover_title_rect and which gets no
  // mark.
  if (close != nullptr) {
    p.text(title, t::title_text, side_panel_title_rect(panel), t::text_primary);
    p.text("×", t::title_text, *close, t::text_secondary);
  } else {
    p.text(title, t::title_text, popover_title_rect(panel), t::text_primary);
  }
}

// The view may be null. Each test for an open panel checks the pointer first, so without a view
// the search, complaints and settings buttons are drawn as not active. The home tab is marked
// active unconditionally because this header belongs to the home view.
void draw_session_header(Painter& p, const OverlayView* view, const OverlaySessionContext& context,
                         const Rect& panel) {
  const HeaderRects h = header_rects(panel);
  const bool tracked = context.tracked_match_id.has_value();
  // The rectangle is held by reference on purpose: the loop recognises the current-match tab by
  // comparing addresses with h.match_tab. A copied Rect would have another address, the comparison
  // would fail, and the tab would look clickable with no match tracked.
  const struct {
    const Rect& rect;
    bool active;
    const char* label;
    const Colour& colour;
  } controls[] = {
      {h.home_tab, true, "ГЛАВНАЯ", t::text_secondary},
      {h.match_tab, false, "ТЕКУЩИЙ МАТЧ", tracked ? t::text_secondary : t::text_muted},
      {h.search_button, view && view->search.status != NativeRegistrySearchStatus::kClosed, "ПОИСК",
       t::text_secondary},
      {h.my_complaints_button,
       view && view->my_complaints.status != NativeMyComplaintsStatus::kClosed, "МОИ ЖАЛОБЫ",
       t::text_secondary},
      {h.settings_button, view && view->settings.status == NativeSettingsStatus::kOpen, "НАСТРОЙКИ",
       t::text_secondary},
  };
  for (const auto& control : controls) {
    // The current-match tab takes a click only while a match is tracked.
    if (&control.rect == &h.match_tab && !tracked) {
      draw_inactive_box(p.canvas, control.rect);
    } else {
      draw_toggle_button(p.canvas, control.rect, t::border, t::border_active, control.active);
    }
    // The label is drawn after either kind of box, so the box cannot cover it.
    draw_button_label(p.canvas, control.label, t::button, control.rect, control.colour);
  }
}

// `tracked` is passed beside the texts because they hold only strings, and the status colour
// should not be worked out from their wording.
void draw_session_boxes(Painter& p, const SessionTexts& texts, bool tracked,
                        const SessionRects& rects) {
  draw_inset_box(p.canvas, rects.session_box, t::border);
  draw_inset_box(p.canvas, rects.profile_box, t::border);

  p.text("ТВОЯ СЕССИЯ", t::body, rects.session_caption, t::text_muted);
  // The count and the time go through whole(), as IDs do elsewhere, while free text such as a
  // nickname goes through text(), which may end it in "…".
  p.whole(texts.match_count, t::strong, rects.match_count, t::text_primary);
  p.whole(texts.duration, t::body, rects.duration, t::text_secondary);
  p.text(texts.status, t::body, rects.status, tracked ? t::accent_green : t::text_secondary);

  p.text("ТВОЙ ПРОФИЛЬ", t::body, rects.profile_caption, t::text_muted);
  p.text(texts.viewer_name, t::strong, rects.profile_name, t::text_primary);
  p.text(texts.viewer_rank, t::body, rects.profile_rank, t::text_secondary);
  p.text("Аватар: Нет данных", t::caption, rects.profile_avatar, t::text_muted);
}

void draw_recent_matches(Painter& p, const SessionTexts& texts, const Rect& panel,
                         const SessionRects& rects) {
  p.text("ПОСЛЕДНИЕ МАТЧИ", t::body, rects.recent_caption, t::text_muted);
  // The empty message replaces the rows, so the function stops here and asks for no row rectangle.
  if (texts.earlier_matches.empty()) {
    p.text("В этой сессии завершённых матчей пока нет", t::body, rects.recent_empty,
           t::text_secondary);
    return;
  }
  // No limit is needed here: session_texts() has already cut the list to five, so the index passed
  // to session_match_rects runs from 0 to 4 at most.
  for (std::size_t i = 0; i < texts.earlier_matches.size(); ++i) {
    const SessionMatchRects match = session_match_rects(panel, i);
    // An earlier match is listed, not opened.
    draw_inactive_box(p.canvas, match.row);
    p.whole(texts.earlier_matches[i], t::strong, match.match, t::text_primary);
    p.text("Завершён · данные сессии", t::body, match.status, t::text_secondary);
  }
}

void draw_coming_soon(Painter& p, const Rect& panel) {
  const struct {
    const char* title;
    const char* subtitle;
  } cards[] = {{"AI АНАЛИТИКА", "Рекомендации по игре"},
               {"РАЗБОР РЕПЛЕЯ", "Анализ завершённого матча"},
               {"МОЙ ПРОФИЛЬ", "Личная статистика ORLU"}};
  // The bound repeats the length of the array above. Adding a card means changing both, and
  // coming_soon_rects must be able to place index 3.
  for (std::size_t k = 0; k < 3; ++k) {
    const ComingSoonRects rects = coming_soon_rects(panel, k);
    draw_inactive_box(p.canvas, rects.card);
    p.text(cards[k].title, t::body, rects.title, t::text_muted);
    // The subtitle becomes a std::string first because two character pointers cannot be joined
    // with +.
    p.text(std::string(cards[k].subtitle) + " · Скоро", t::caption, rects.subtitle, t::text_muted);
  }
}

// How a settings row's value is drawn: an ID whole, a path the user types with its end in
// sight, a message ended in "…" when it is too long.
enum class ValueLook : std::uint8_t { kWhole, kTyped, kMessage };

// One settings row: label, value, error, the main button and, where the row has one, a second.
struct SettingsRow {
  const char* label;
  // The row owns none of its texts. The views and pointers refer to strings held elsewhere, which
  // must outlive the row, so a temporary string must not be put here.
  std::string_view value;
  ValueLook look;
  std::string_view error;
  std::string_view main_caption;
  // Must not be null: it is dereferenced without a test when the main caption is drawn.
  const Colour* main_colour;
  const char* second_caption;  // null: no second button
  bool main_enabled = true;    // a disabled main button is drawn inactive
};

// `k` is the row's position in the panel. Whether there is a second button is told to the layout
// as well, so rects.second_button is used only when it was asked for.
void draw_settings_row(Painter& p, const Rect& panel, int k, const SettingsRow& row) {
  const SettingsRowRects rects = settings_row_rects(panel, k, row.second_caption != nullptr);
  p.canvas.fill_rect(rects.separator, t::border_inner);
  p.text(row.label, t::body, rects.label, t::text_secondary);
  switch (row.look) {
    case ValueLook::kWhole:
      p.whole(row.value, t::emphasis, rects.value, t::text_primary);
      break;
    case ValueLook::kTyped:
      draw_typed_text(p.canvas, row.value, t::emphasis, rects.value, t::text_primary);
      break;
    case ValueLook::kMessage:
      p.text(row.value, t::emphasis, rects.value, t::text_primary);
      break;
  }
  if (!row.error.empty()) {
    p.text(row.error, t::body, rects.error, t::accent_amber);
  }
  // The flag changes only the box. The caption keeps the row's main_colour, so a caller that
  // disables the button must also pass a muted colour, as the update row does.
  if (row.main_enabled) {
    draw_button(p.canvas, rects.main_button, t::border);
  } else {
    draw_inactive_box(p.canvas, rects.main_button);
  }
  draw_button_label(p.canvas, row.main_caption, t::body, rects.main_button, *row.main_colour);
  if (row.second_caption != nullptr) {
    draw_button(p.canvas, rects.second_button, t::border);
    draw_button_label(p.canvas, row.second_caption, t::body, rects.second_button,
                      t::text_secondary);
  }
}

}  // namespace

// A null view is allowed and is only passed on, to the header and to session_texts(), which both
// test it before reading.
void draw_session_view(Painter& p, const OverlayView* view, const OverlaySessionContext& context) {
  const Rect panel = main_panel_rect(p.client);
  const SessionRects rects = session_rects(panel);
  draw_card(p.canvas, panel, t::panel_fill, t::border);
  draw_compact_app_header(p, panel);
  draw_session_header(p, view, context, panel);
  p.text("ТЕКУЩАЯ СЕССИЯ", t::body, rects.heading, t::text_muted);
  // The current-match card is where the hit map takes the click to the match.
  draw_inset_box(p.canvas, header_rects(panel).current_match_card, t::border);
  // Composed on each paint, since the time open and the tracked match come from the context and
  // not from the stored view.
  const SessionTexts texts = session_texts(view, context);
  const bool tracked = context.tracked_match_id.has_value();
  p.whole(texts.current_title, t::strong, rects.current_title,
          tracked ? t::accent_green : t::text_primary);
  p.text(texts.current_subtitle, t::body, rects.current_subtitle, t::text_secondary);
  draw_session_boxes(p, texts, tracked, rects);
  draw_recent_matches(p, texts, panel, rects);
  draw_coming_soon(p, panel);
}

void draw_search_panel(Painter& p, const OverlayView& view) {
  const NativeRegistrySearchState& search = view.search;
  // The rectangle is measured with the number of raw results, while the rows below are drawn from
  // view.search_cards. The two lists must have the same length for the rows to match the panel.
  const Rect panel = search_popover_rect(p.client, search.status, search.results.size());
  const SearchControls controls = search_controls(panel);
  const SearchTexts texts = search_texts(panel);
  draw_card(p.canvas, panel, t::panel_fill, t::border);
  p.text("ПОИСК ПО БАЗЕ", t::title_text, texts.title, t::text_primary);
  draw_inset_box(p.canvas, controls.query, t::border);
  // An empty query shows a hint in the muted colour, so that it is not mistaken for typed text.
  // The query itself is passed as a view, without a copy.
  const bool empty_query = search.query.empty();
  p.text(empty_query ? std::string_view("Dota ID или ник") : search.query, t::emphasis, texts.query,
         empty_query ? t::text_muted : t::text_primary);
  draw_button(p.canvas, controls.submit, t::border);
  draw_button_label(p.canvas, "НАЙТИ", t::body, controls.submit, t::text_primary);
  // Loading, empty and error show one line in place of the list and return, so cards still held in
  // the view are not painted beneath the message. The other states go on to the loop, which draws
  // nothing when there are no cards.
  switch (search.status) {
    case NativeRegistrySearchStatus::kLoading:
      p.text("Поиск…", t::emphasis, texts.loading, t::text_secondary);
      return;
    case NativeRegistrySearchStatus::kEmpty:
    case NativeRegistrySearchStatus::kError:
      p.text(search.message, t::emphasis, texts.message, t::text_secondary);
      return;
    case NativeRegistrySearchStatus::kEditing:
    case NativeRegistrySearchStatus::kResults:
    case NativeRegistrySearchStatus::kClosed:
      break;
  }
  for (std::size_t j = 0; j < view.search_cards.size(); ++j) {
    const OverlayPlayerRow& card = view.search_cards[j];
    const SearchResultRects rects = search_result_rects(panel, j);
    draw_list_row(p, rects.row, j, 4, t::border);
    p.text(card.nickname, t::emphasis, rects.nickname, t::text_primary);
    p.whole(dota_id_text(card.dota_id), t::body, rects.dota_id, t::text_secondary);
    // An identity that is not verified is drawn in amber, so the doubt is visible without reading
    // the label.
    p.text(card.identity_label, t::body, rects.identity,
           card.identity_verified ? t::text_primary : t::accent_amber);
    p.with_tail(card.complaints_text.status, card.complaints_text.tail(), t::body, rects.complaints,
                t::text_secondary);
  }
}

void draw_settings_panel(Painter& p, const OverlayView& view) {
  const NativeSettingsState& s = view.settings;
  const Rect panel = settings_panel_rect(p.client);
  const SettingsButtons buttons = settings_buttons(panel);
  draw_panel_frame(p, panel, "НАСТРОЙКИ", &buttons.close);
  // The rows below point into these texts and into the settings state, including a c_str() for the
  // second console caption. Both belong to the view, which outlives the loop that draws the rows.
  const SettingsTexts& texts = view.settings_texts;
  // Each error stands under the value of its own row.
  const SettingsRow rows[4] = {
      {"ORLU ID",
       s.orlu_id,
       ValueLook::kWhole,
       {},
       texts.copy_caption,
       &t::text_secondary,
       nullptr},
      {"ОТКРЫТЬ ORLU", s.hotkey, ValueLook::kMessage, s.hotkey_error, texts.hotkey_caption,
       &t::text_secondary, "СБРОСИТЬ"},
      {"ОБНОВЛЕНИЯ",
       s.update_message,
       ValueLook::kMessage,
       {},
       texts.update_caption,
       texts.update_enabled ? &t::text_secondary : &t::text_muted,
       nullptr,
       texts.update_enabled},
      {"DOTA CONSOLE.LOG", texts.console_value,
       s.console_path_editing ? ValueLook::kTyped : ValueLook::kMessage, s.console_path_error,
       "ПЕРЕЧИТАТЬ", &t::text_secondary, texts.console_path_caption.c_str()},
  };
  // The array index is also the row's place on screen, so reordering the entries moves the rows.
  // The second button's place follows from the entry itself, through its second_caption.
  for (int k = 0; k < 4; ++k) {
    draw_settings_row(p, panel, k, rows[k]);
  }
  // These lines show the console path at all times, while the row above shows it only during
  // editing and a message otherwise.
  const SettingsStatusRects lines = settings_status_rects(panel);
  p.text(texts.version_line, t::body, lines.version, t::text_muted);
  p.text(s.match_summary, t::body, lines.match_summary, t::text_secondary);
  // A path keeps its end (the file's name) in sight.
  draw_typed_text(p.canvas, s.console_path, t::body, lines.console_path, t::text_muted);
  p.text(s.gsi_summary, t::body, lines.gsi_summary, t::text_muted);
}

void draw_my_complaints_panel(Painter& p, const OverlayView& view) {
  const NativeMyComplaintsState& mine = view.my_complaints;
  const Rect panel = my_complaints_panel_rect(p.client);
  const MyComplaintsButtons buttons = my_complaints_buttons(panel);
  draw_panel_frame(p, panel, "МОИ ЖАЛОБЫ", &buttons.close);
  const Rect message = my_complaints_message_rect(panel);
  // Only the loaded state gets past this switch, so complaint lines are never drawn together with
  // a status message. The frame is already painted by then, so the closed state would leave an
  // empty panel with its title and close mark.
  switch (mine.status) {
    case NativeMyComplaintsStatus::kLoading:
      p.text("Загружаем жалобы…", t::emphasis, message, t::text_secondary);
      return;
    case NativeMyComplaintsStatus::kEmpty:
      p.text(mine.message, t::emphasis, message, t::text_secondary);
      return;
    // The error state alone offers a retry button; the empty state shows its message in the same
    // place without one.
    case NativeMyComplaintsStatus::kError:
      p.text(mine.message, t::emphasis, message, t::text_secondary);
      draw_button(p.canvas, buttons.retry, t::border);
      draw_button_label(p.canvas, "ПОВТОРИТЬ", t::body, buttons.retry, t::text_primary);
      return;
    case NativeMyComplaintsStatus::kClosed:
      return;
    case NativeMyComplaintsStatus::kLoaded:
      break;
  }
  // my_complaint_lines() has already cut the list to eight, so the index given to
  // my_complaint_item_rects stays between 0 and 7.
  for (std::size_t i = 0; i < view.my_complaint_lines.size(); ++i) {
    const MyComplaintLine& line = view.my_complaint_lines[i];
    const MyComplaintItemRects rects = my_complaint_item_rects(panel, i);
    draw_list_row(p, rects.row, i, 3, t::border_inner);
    p.with_tail(line.target, line.target_tail, t::emphasis, rects.target, t::text_primary);
    p.with_tail(line.when, line.when_tail, t::body, rects.when, t::text_secondary);
    p.text(line.details, t::body, rects.details, t::text_muted);
  }
}

void draw_changelog_popover(Painter& p, const OverlayView& view) {
  // The layout may give no rectangle for this popover. Then nothing is painted, and the test must
  // come before the rectangle is dereferenced.
  const auto rect = footer_popover_rect(p.client, NativeFooterPopover::kChangelog);
  if (!rect) {
    return;
  }
  const Rect panel = *rect;
  draw_panel_frame(p, panel, "ЧТО НОВОГО", nullptr);
  p.text(view.footer.changelog_version, t::body, changelog_version_rect(panel), t::text_secondary);
  // At most three lines arrive here, since changelog_lines() drops the rest.
  for (std::size_t i = 0; i < view.changelog_lines.size(); ++i) {
    p.text(view.changelog_lines[i], t::body, changelog_item_rect(panel, i), t::text_secondary);
  }
}

void draw_feedback_popover(Painter& p, const OverlayView& view) {
  // As with the changelog, no rectangle means no popover, and the function ends before it touches
  // the canvas.
  const auto rect = footer_popover_rect(p.client, NativeFooterPopover::kFeedback);
  if (!rect) {
    return;
  }
  const NativeFooterState& footer = view.footer;
  const Rect panel = *rect;
  draw_panel_frame(p, panel, "ОСТАВИТЬ ПОЖЕЛАНИЕ", nullptr);
  const FeedbackControls controls = feedback_controls(panel);
  draw_inset_box(p.canvas, controls.text, t::border);
  const Rect typed = feedback_typed_rect(panel);
  // Only a truly empty text brings up the hint; typed spaces count as text and remove it.
  if (footer.feedback_text.empty()) {
    p.text("Опишите идею или проблему…", t::body, typed, t::text_muted);
  } else {
    // What was typed last stays in sight.
    draw_typed_text(p.canvas, footer.feedback_text, t::body, typed, t::text_primary);
  }
  const bool success = footer.feedback_status == NativeFeedbackStatus::kSuccess;
  // Green is kept for success. A message in any other state, sending included, is drawn in amber.
  if (!footer.feedback_message.empty()) {
    p.text(footer.feedback_message, t::caption, controls.message,
           success ? t::accent_green : t::accent_amber);
  }
  // While sending and once sent the button takes no click.
  if (success || footer.feedback_status == NativeFeedbackStatus::kSubmitting) {
    draw_inactive_box(p.canvas, controls.send);
  } else {
    draw_button(p.canvas, controls.send, t::border);
  }
  // The box has two looks but the caption three, so the state is tested again: sending and sent
  // share the inactive box yet read differently. Any other state, such as a failed attempt, gives
  // back the live button with its normal caption.
  if (success) {
    draw_button_label(p.canvas, "ОТПРАВЛЕНО", t::button, controls.send, t::text_muted);
  } else if (footer.feedback_status == NativeFeedbackStatus::kSubmitting) {
    draw_button_label(p.canvas, "ОТПРАВЛЯЕМ…", t::button, controls.send, t::text_muted);
  } else {
    draw_button_label(p.canvas, "ОТПРАВИТЬ", t::button, controls.send, t::text_secondary);
  }
}

}  // namespace orlu::native_overlay
