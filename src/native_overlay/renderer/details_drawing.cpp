/*
 * Paints the player details panel and the complaint form from a view that is only read. Each
 * function first asks the layout helpers for its rectangles and then paints back to front, so a
 * panel's background has to come before its contents. The details entry point looks the player up
 * once and passes the same card and panel rectangle to every section, which keeps the sections
 * aligned with one another. The complaint form draws either its success screen or its input
 * fields, never both.
 */
#include "native_overlay/renderer/details_drawing.h"

#include <algorithm>
#include <string>

#include "native_overlay/renderer/panel_rects.h"
#include "native_overlay/renderer/theme.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

namespace t = theme;

// The position in the table is also the tile's position in the layout, so reordering the entries
// moves the tiles on screen.
void draw_stat_tiles(Painter& p, const OverlayPlayerRow& card, const Rect& panel) {
  const struct {
    const char* label;
    std::string_view value;
  } tiles[4] = {{"ORLU", card.complaints_tile.status},
                {"РАНГ", card.rank},
                {"СТАТИСТИКА 14Д", card.form_summary},
                {"ВСТРЕЧИ", card.encounter_summary}};
  for (std::size_t i = 0; i < 4; ++i) {
    const DetailsTileRects tile = details_tile_rects(panel, i);
    p.canvas.fill_rect(tile.box, i % 2 == 0 ? t::tile_fill_even : t::tile_fill_odd);
    p.text(tiles[i].label, t::caption, tile.label, t::text_muted);
    // Two tiles can bypass the table's value. The first draws a status and a count on separate
    // lines from the whole complaints record, and the second draws a medal when there is a badge.
    // Without a badge the rank falls back to its text like the remaining tiles.
    if (i == 0) {
      draw_status_and_count(p, card.complaints_tile, t::emphasis, tile.status_line, tile.count_line,
                            t::text_primary);
    } else if (i == 1 && card.rank_badge) {
      draw_rank_badge(p.canvas, p.pictures, *card.rank_badge, tile.badge, t::strong_centered,
                      t::text_primary, t::border);
    } else {
      p.with_tail(tiles[i].value, {}, t::emphasis, tile.value, t::text_primary);
    }
  }
}

void draw_form_section(Painter& p, const OverlayPlayerRow& card, const Rect& panel) {
  const DetailsFormRects rects = details_form_rects(panel);
  p.text("СТАТИСТИКА 14Д", t::section, rects.caption, t::text_secondary);
  p.whole(card.form_line, t::emphasis, rects.line, t::text_primary);
  // The label and its colour come from two separate fields of the card, so both have to describe
  // the same classification.
  p.text(card.classification_label, t::emphasis, rects.classification,
         form_tone_colour(card.classification_key));
  draw_result_letters(p.canvas, card.recent_results_text, t::emphasis, rects.results,
                      t::accent_green, t::accent_red, t::text_muted);
}

void draw_pool_section(Painter& p, const OverlayPlayerRow& card, const Rect& panel) {
  const DetailsPoolRects rects = details_pool_rects(panel);
  p.text("ПУЛ ГЕРОЕВ", t::section, rects.caption, t::text_secondary);
  // The caption is already drawn at this point, so an empty pool still shows its heading, with the
  // message in place of the heroes.
  if (card.hero_pool.empty()) {
    p.text(card.pool_message, t::emphasis, rects.message, t::text_muted);
    return;
  }
  // At most three heroes are drawn: a pool of five shows entries 0, 1 and 2, and a pool of two
  // shows both.
  for (std::size_t i = 0; i < std::min<std::size_t>(card.hero_pool.size(), 3); ++i) {
    const PoolHeroItem& hero = card.hero_pool[i];
    const DetailsPoolHeroRects entry = details_pool_hero_rects(panel, i);
    draw_image_box(p.canvas, p.pictures, hero.asset_key, entry.image, t::border);
    p.text(hero.name, t::emphasis, entry.name, t::text_primary);
    p.whole(hero.stats_text, t::caption, entry.stats, t::text_muted);
  }
}

void draw_recent_heroes(Painter& p, const OverlayPlayerRow& card, const Rect& panel) {
  // Unlike the hero pool, an empty list leaves out the caption as well.
  if (card.recent_heroes.empty()) {
    return;
  }
  p.text("ГЕРОИ ЗА 14Д", t::section, details_recent_caption_rect(panel), t::text_secondary);
  // The layout helper turns the list's size into the number of lines. The loop indexes the list
  // directly, so that number must not exceed the size.
  for (std::size_t i = 0; i < details_recent_heroes_shown(card.recent_heroes.size()); ++i) {
    const RecentHeroItem& hero = card.recent_heroes[i];
    draw_recent_hero_line(p, hero, details_recent_hero_rects(panel, i), t::emphasis, t::button);
  }
}

void draw_lower_boxes(Painter& p, const OverlayPlayerRow& card, const Rect& panel) {
  // The note box and the buttons are where the hit map takes their clicks.
  const DetailsControls controls = details_controls(panel, card.recent_heroes.size());
  // Both layout calls need the same panel and the same recent hero count; otherwise the captions
  // and texts would drift away from the boxes and buttons they belong to.
  const DetailsLowerRects rects =
      details_lower_rects(panel, card.recent_heroes.size(), card.note_editing);
  p.canvas.fill_rect(rects.encounters_box, t::tile_fill_even);
  p.text("ВСТРЕЧИ", t::caption, rects.encounters_caption, t::text_muted);
  p.text(card.encounters_text, t::body, rects.encounters_text, t::text_secondary);

  p.canvas.fill_rect(controls.note_box, t::tile_fill_odd);
  p.text("ЛОКАЛЬНАЯ ЗАМЕТКА", t::caption, rects.note_caption, t::text_muted);
  // A draft being typed keeps its end in sight. While the draft is still empty, the card's
  // ordinary note text is drawn even in editing mode.
  if (card.note_editing && !card.note_draft.empty()) {
    draw_typed_text(p.canvas, card.note_draft, t::body, rects.note_text, t::text_secondary);
  } else {
    p.text(card.note_text, t::body, rects.note_text, t::text_secondary);
  }
  if (card.note_editing) {
    // The table holds references to the rectangles inside the controls, so it must not outlive
    // them. Deleting is offered by the stored note, not by the draft: typing a first note shows
    // two buttons, and editing an existing one shows three.
    const struct {
      const char* label;
      const Rect& button;
      bool shown;
    } buttons[] = {{"СОХР", controls.note_save, true},
                   {"УДАЛ", controls.note_delete, !card.note.empty()},
                   {"ОТМЕНА", controls.note_cancel, true}};
    for (const auto& [label, button, shown] : buttons) {
      if (shown) {
        draw_button(p.canvas, button, t::border);
        draw_button_label(p.canvas, label, t::caption, button, t::text_secondary);
      }
    }
  } else if (card.dota_id) {
    // Outside editing, the edit label needs a known player id; a card without one gets neither the
    // label nor the buttons.
    p.text("ИЗМЕНИТЬ", t::caption, rects.edit_label, t::text_secondary);
  }
  // The message does not depend on the editing state, so an error stays visible after editing ends
  // for as long as the card carries it.
  if (!card.note_message.empty()) {
    p.text(card.note_message, t::caption, rects.note_message, t::accent_red);
  }
  if (card.complaint_available) {
    draw_button(p.canvas, controls.complaint, t::border);
    draw_button_label(p.canvas, "Пожаловаться", t::body, controls.complaint, t::text_primary);
  }
}

}  // namespace

// The key is resolved anew on every call, so a player who has left the view simply makes the panel
// disappear.
void draw_details_view(Painter& p, const OverlayView& view, std::string_view details_key) {
  const OverlayPlayerRow* card = player_card_for_key(view, details_key);
  if (card == nullptr) {
    return;
  }
  const Rect panel = details_panel_rect(p.client, card);
  const DetailsHeadRects head = details_head_rects(panel);
  // The card fills the whole panel, so it has to be painted before the header and the sections.
  draw_card(p.canvas, panel, t::panel_fill, t::border);
  p.text("‹  Назад", t::button, head.back_label, t::text_secondary);
  draw_image_box(p.canvas, p.pictures, card->hero_asset_key, head.hero, t::border);
  p.text(card->nickname, t::row_name, head.nickname, t::text_primary);
  p.with_tail(card->hero_line, " · " + card->dota_id_line, t::body, head.hero_line, t::text_muted);
  p.text(card->identity_line, t::caption, head.identity, t::text_secondary);
  draw_stat_tiles(p, *card, panel);
  draw_form_section(p, *card, panel);
  draw_pool_section(p, *card, panel);
  draw_recent_heroes(p, *card, panel);
  draw_lower_boxes(p, *card, panel);
}

// The status steers the whole form: success replaces the fields with one message and one button,
// submitting only changes the submit button, and every other status draws the editable look.
void draw_complaint_form(Painter& p, const OverlayView& view) {
  const NativeComplaintState& form = view.complaint;
  const Rect panel = complaint_panel_rect(p.client);
  const ComplaintControls controls = complaint_controls(panel);
  const ComplaintTexts texts = complaint_texts(panel);
  draw_card(p.canvas, panel, t::panel_fill, t::border);
  p.text("НОВАЯ ЖАЛОБА", t::section, texts.heading, t::text_muted);
  // A form without a target shows a generic word for the player instead of a nickname.
  p.text(form.target ? std::string_view(form.target->nickname) : "Игрок", t::title_text,
         texts.target, t::text_primary);
  const Rect& submit = controls.submit;
  // The finished form reuses the submit rectangle for its closing button and returns before any
  // input field is drawn.
  if (form.status == NativeComplaintStatus::kSuccess) {
    p.text(form.message, t::emphasis, texts.success, t::accent_green);
    draw_button(p.canvas, submit, t::border);
    draw_button_label(p.canvas, "Готово", t::button, submit, t::text_primary);
    return;
  }
  p.text("КАТЕГОРИЯ", t::caption, texts.category_caption, t::text_muted);
  for (std::size_t i = 0; i < form.options.size(); ++i) {
    const NativeComplaintOption& option = form.options[i];
    const Rect chip = complaint_option_rect(panel, i);
    // Selection is decided by the option's value, not its position. A category that matches no
    // option leaves every chip dark.
    const bool selected = option.value == form.selected_category;
    p.canvas.fill_rounded_rect(chip, 5, selected ? t::border_active : t::tile_fill_even);
    stroke_rounded_rect(p.canvas, chip, 5, t::border_inner);
    // Dark on the light chip that is selected, light on the dark ones.
    draw_button_label(p.canvas, option.label, t::button, chip,
                      selected ? t::text_on_light : t::text_primary);
  }
  p.text("ОПИСАНИЕ · 10–2000 СИМВОЛОВ", t::caption, texts.description_caption, t::text_muted);
  draw_inset_box(p.canvas, controls.description, t::border);
  // One flag picks both the text and its colour, so the placeholder is always muted and typed text
  // never is.
  const bool no_description = form.description.empty();
  draw_typed_text(p.canvas,
                  no_description ? std::string_view("Введите описание…") : form.description,
                  t::body, texts.description, no_description ? t::text_muted : t::text_primary);
  p.text("ДОБАВИТЬ МЕДИА · НЕОБЯЗАТЕЛЬНО", t::caption, texts.evidence_caption, t::text_muted);
  draw_inset_box(p.canvas, controls.evidence_url, t::border);
  const bool no_evidence = form.evidence_url.empty();
  draw_typed_text(p.canvas, no_evidence ? std::string_view("https://…") : form.evidence_url,
                  t::body, texts.evidence_url, no_evidence ? t::text_muted : t::text_primary);
  // This is reached in every status but success, so a message still set while sending is drawn
  // too.
  if (!form.message.empty()) {
    p.text(form.message, t::caption, controls.message, t::accent_red);
  }
  draw_button(p.canvas, controls.cancel, t::border);
  draw_button_label(p.canvas, "Отмена", t::button, controls.cancel, t::text_primary);
  const bool sending = form.status == NativeComplaintStatus::kSubmitting;
  // While sending, the button loses its gradient and outline and becomes a flat fill, and its
  // label changes below; the cancel button looks the same as before.
  if (sending) {
    p.canvas.fill_rounded_rect(submit, 5, t::border);
  } else {
    draw_button(p.canvas, submit, t::border);
  }
  draw_button_label(p.canvas, sending ? "Отправка…" : "Отправить", t::button, submit,
                    t::text_primary);
}

}  // namespace orlu::native_overlay
