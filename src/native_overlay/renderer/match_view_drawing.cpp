/*
 * Paints the match view and the cards that belong to it: the expanded card's popup, the status
 * card and the card shown without any state. Every function works out its rectangles from the
 * client size or a parent rectangle, then paints from back to front, so later calls cover earlier
 * ones. Backgrounds and fixed captions of the main panel go to the painter's base, while pictures
 * and popups go to its canvas. Nothing is remembered between calls. Header, row, toggle band and
 * complaint button rectangles come from the functions the hit map uses, so a control has to be
 * moved there to keep drawing and clicks together.
 */
#include "native_overlay/renderer/match_view_drawing.h"

#include <algorithm>
#include <string>

#include "native_overlay/renderer/theme.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

namespace t = theme;

// The last argument of fill_gradient sets the direction: true here, false in hgradient.
void vgradient(Canvas& canvas, const Rect& rect, const Colour& from, const Colour& to) {
  canvas.fill_gradient(rect, from, to, true);
}

void hgradient(Canvas& canvas, const Rect& rect, const Colour& from, const Colour& to) {
  canvas.fill_gradient(rect, from, to, false);
}

// Each button's box is drawn before its label, which would otherwise be covered. The rectangles
// are those of the hit map's add_header.
void draw_header(Painter& p, const OverlayView& view, const Rect& panel) {
  const HeaderRects h = header_rects(panel);
  draw_button(p.base, h.home_tab, t::border);
  draw_button_label(p.base, "ГЛАВНАЯ", t::button, h.home_tab, t::text_secondary);
  // The active state is a constant because this header belongs to the match view, where the match
  // tab is the current one.
  draw_toggle_button(p.base, h.match_tab, t::border, t::border_active, true);
  draw_button_label(p.base, "ТЕКУЩИЙ МАТЧ", t::button, h.match_tab, t::text_primary);
  draw_toggle_button(p.base, h.search_button, t::border, t::border_active, false);
  draw_button_label(p.base, "ПОИСК", t::button, h.search_button, t::text_secondary);
  // Lit in every state but closed, including loading or error states, whereas the settings button
  // below is lit only when its status is exactly kOpen.
  draw_toggle_button(p.base, h.my_complaints_button, t::border, t::border_active,
                     view.my_complaints.status != NativeMyComplaintsStatus::kClosed);
  draw_button_label(p.base, "МОИ ЖАЛОБЫ", t::button, h.my_complaints_button, t::text_secondary);
  draw_toggle_button(p.base, h.settings_button, t::border, t::border_active,
                     view.settings.status == NativeSettingsStatus::kOpen);
  draw_button_label(p.base, "НАСТРОЙКИ", t::button, h.settings_button, t::text_secondary);
}

void draw_table_header(Painter& p, const Rect& panel) {
  const TableHeaderRects h = table_header_rects(panel);
  // The band goes down first, as the rule, the dividers and the titles all lie on top of it.
  vgradient(p.base, h.band, {0.053f, 0.082f, 0.106f, 0.992f}, {0.041f, 0.064f, 0.084f, 0.992f});
  p.base.fill_rect(h.rule, t::border);
  for (const Rect& divider : h.dividers) {
    p.base.fill_rect(divider, t::divider);
  }
  // Matched to h.titles by index, left to right. The loop runs over h.titles, so that array must
  // not grow past these six strings.
  const char* titles[6] = {"ГЕРОЙ", "ИГРОК", "СТАТИСТИКА 14Д", "РАНГ", "ПУЛ ГЕРОЕВ", "ЖАЛОБЫ"};
  for (std::size_t i = 0; i < h.titles.size(); ++i) {
    p.base.draw_text(titles[i], t::column_header, h.titles[i], t::text_muted);
  }
}

// Returns a reference to a theme colour, not to a temporary. An even tone leaves the switch and
// shares the final return with any unlisted value.
const Colour& tone_colour(EncounterTone tone) {
  switch (tone) {
    case EncounterTone::kLow:
      return t::accent_red;
    case EncounterTone::kHigh:
      return t::accent_green;
    case EncounterTone::kEven:
      break;
  }
  return t::text_primary;
}

// Fills the first text column of a row. Friend badge, note and encounter lines are each optional,
// and the rectangles in r already allow for whether the badge is there.
void draw_player_column(Painter& p, const OverlayPlayerRow& row, const Rect& cell,
                        const RowRects& r) {
  p.text(row.nickname, t::row_name, r.nickname, t::text_primary);
  // A row without a hero name shows the common placeholder instead of leaving a gap.
  p.text(row.hero_name ? std::string_view(*row.hero_name) : kMissingValue, t::body, r.hero_name,
         t::text_secondary);
  // Fill, outline, then texts, so that the caption and name stay visible on the badge.
  if (row.friend_badge) {
    p.canvas.fill_rounded_rect(r.friend_badge, 4, t::panel_fill);
    stroke_rounded_rect(p.canvas, r.friend_badge, 4, t::border_inner);
    p.text("В друзьях у:", t::badge, r.friend_caption, t::text_muted);
    // The count of further friends goes in as a tail, separate from the nickname.
    p.with_tail(row.friend_badge->relation_nickname, row.friend_more, t::badge, r.friend_name,
                t::text_secondary);
  }
  if (!row.note.empty()) {
    p.text(row.note, t::body, r.note, t::text_muted);
  }
  if (row.encounter_lines) {
    std::size_t i = 0;
    for (const EncounterLine& line : *row.encounter_lines) {
      // The index advances for every line, with or without a winrate, so each line keeps its own
      // vertical place.
      const EncounterLineRects rects = encounter_line_rects(cell, i++);
      p.text(line.label, t::caption, rects.label, t::text_muted);
      p.whole(line.games_text, t::caption, rects.games, t::text_primary);
      // winrate_text only decides whether the figure appears; what is drawn is tag_text, coloured
      // by the line's tone.
      if (line.winrate_text) {
        p.whole(line.tag_text, t::tag, rects.winrate, tone_colour(line.tone));
      }
    }
  }
}

// Exactly one of three things is drawn: the hidden profile box, the loading text, or the summary
// with its result letters. A hidden profile wins over loading.
void draw_form_column(Painter& p, const OverlayPlayerRow& row, const RowRects& r,
                      const std::optional<HiddenProfileBoxes>& hidden) {
  if (hidden) {
    draw_hidden_profile_box(p.canvas, hidden->form, t::button, t::text_secondary, t::divider);
  } else if (row.form_state == NativeDataState::kLoading) {
    p.text("Загрузка…", t::button, r.form_loading, t::text_muted);
  } else {
    p.whole(row.form_summary, t::strong_centered, r.form_summary,
            form_tone_colour(row.classification_key));
    draw_result_letters(p.canvas, row.recent_results_text, t::button, r.form_results,
                        t::accent_green, t::accent_red, t::text_muted);
  }
}

void draw_rank_column(Painter& p, const OverlayPlayerRow& row, const RowRects& r) {
  // A badge replaces the rank text entirely, so the code below deals with rows that have none.
  if (row.rank_badge) {
    draw_rank_badge(p.canvas, p.pictures, *row.rank_badge, r.rank_badge, t::strong_centered,
                    t::text_primary, t::border);
    return;
  }
  const bool loading = row.rank_state == NativeDataState::kLoading;
  // These two texts are laid out in the whole rank cell and other ranks in the badge's box. The
  // match is on the exact displayed wording, so changing that word where the row is built means
  // changing it here as well.
  const bool whole_cell = loading || row.rank == "Некалиброван";
  p.whole(row.rank, t::strong_centered, whole_cell ? r.rank_cell : r.rank_badge,
          loading ? t::text_muted : t::text_primary);
}

// Checks in order: hidden profile, empty pool with its message, then the hero tiles. Each earlier
// case returns.
void draw_pool_column(Painter& p, const OverlayPlayerRow& row, const Rect& cell, const RowRects& r,
                      const std::optional<HiddenProfileBoxes>& hidden) {
  if (hidden) {
    draw_hidden_profile_box(p.canvas, hidden->pool, t::button, t::text_secondary, t::divider);
    return;
  }
  // One message field serves both loading and an empty result; only the text format tells them
  // apart here.
  if (row.hero_pool.empty()) {
    p.text(row.pool_message, row.pool_state == NativeDataState::kLoading ? t::button : t::body,
           r.pool_message, t::text_muted);
    return;
  }
  // The strip behind the tiles is optional and has to be painted before them.
  if (auto strip = hero_strip_bounds(cell, row.hero_pool.size())) {
    p.base.fill_rounded_rect(*strip, 4, t::tile_fill_even);
  }
  const std::vector<Rect> tiles = hero_strip_tiles(cell, row.hero_pool.size());
  // Bounded by the tiles, not by the pool: tile i shows hero i, so hero_strip_tiles must not
  // return more tiles than the count it was given.
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const PoolHeroItem& hero = row.hero_pool[i];
    // Painted under the picture, so a tile whose hero has no asset still shows as a filled box.
    p.base.fill_rect(tiles[i], t::border);
    if (hero.asset_key) {
      draw_asset_image(p.canvas, p.pictures, *hero.asset_key, tiles[i]);
    }
    stroke_rounded_rect(p.canvas, tiles[i], 3, t::border_inner);
    p.whole(hero.stats_text, t::button, hero_tile_stats_rect(cell, tiles[i]), t::text_primary);
  }
}

// Draws a filled row's contents over the background that draw_team has already painted for the
// cell.
void draw_player_row(Painter& p, const OverlayPlayerRow& row, const Rect& cell) {
  // The presence of a friend badge is part of the row's layout, so draw_player_column must receive
  // these same rectangles.
  const RowRects r = row_rects(cell, row.friend_badge.has_value());
  for (const Rect& divider : r.dividers) {
    p.base.fill_rect(divider, t::border_inner);
  }
  p.base.fill_rect(r.hero, t::border);
  // draw_asset_image reports whether it drew, and it is not called without a key. The avatar below
  // is therefore used both when the hero is unknown and when its picture could not be drawn.
  const bool hero_drawn =
      row.hero_asset_key && draw_asset_image(p.canvas, p.pictures, *row.hero_asset_key, r.hero);
  if (row.avatar_url && !hero_drawn) {
    // Uses a centred square within the hero rectangle rather than the whole of it.
    draw_avatar(p.canvas, p.pictures, *row.avatar_url, centred_square(r.hero));
  }
  // Outlined after the picture, which would otherwise paint over the frame.
  stroke_rounded_rect(p.canvas, r.hero, 3, t::border_inner);
  draw_player_column(p, row, cell, r);
  // Computed once for the row: the form and pool columns must agree on whether the profile is
  // hidden.
  const auto hidden = hidden_profile_boxes(cell, row);
  draw_form_column(p, row, r, hidden);
  draw_rank_column(p, row, r);
  draw_pool_column(p, row, cell, r, hidden);

  draw_status_and_count(p, row.complaints_text, t::button, r.complaint_status, r.complaint_count,
                        t::text_secondary);
  // Follows the same flag as the hit map's add_rows, so the button is not drawn where no complaint
  // can be opened.
  if (row.complaint_available) {
    const Rect button = row_complaint_button(cell);
    draw_button(p.base, button, t::border);
    draw_button_label(p.canvas, "Пожаловаться", t::button, button, t::text_primary);
  }
}

// Paints the team's header band and a fixed number of slots. A short list leaves plain filled
// cells at the end, and rows past kRowsPerTeam are not drawn.
void draw_team(Painter& p, const Rect& panel, Team team,
               const std::vector<OverlayPlayerRow>& rows) {
  const TeamHeaderRects header = team_header_rects(panel, team);
  hgradient(p.base, header.band, {0.055f, 0.086f, 0.110f, 0.992f},
            {0.043f, 0.067f, 0.086f, 0.992f});
  const bool dire = team == Team::kDire;
  if (dire) {
    p.base.fill_rect(header.rule, t::border);
  }
  p.base.fill_ellipse(header.dot.x, header.dot.y, header.dot.radius, header.dot.radius,
                      dire ? t::accent_red : t::accent_green);
  p.base.draw_text(dire ? "DIRE" : "RADIANT", t::section, header.name, t::text_primary);
  for (std::size_t j = 0; j < kRowsPerTeam; ++j) {
    const Rect cell = roster_row_rect(panel, team, j);
    const bool filled = j < rows.size();
    if (filled) {
      // Alternates two gradients by slot: 0 and 2 get the darker one, 1 the lighter.
      if (j % 2 == 0) {
        hgradient(p.base, cell, {0.056f, 0.087f, 0.112f, 0.992f}, {0.041f, 0.064f, 0.083f, 0.992f});
      } else {
        hgradient(p.base, cell, {0.073f, 0.111f, 0.139f, 0.992f}, {0.050f, 0.077f, 0.098f, 0.992f});
      }
      p.base.fill_rect(row_edges(cell).top_line, t::divider);
    } else {
      p.base.fill_rect(cell, t::border_inner);
    }
    // Every slot gets a bottom line, filled or not, while the top line is for filled rows only.
    // Both come before the row's contents.
    p.base.fill_rect(row_edges(cell).bottom_line, t::border);
    if (filled) {
      draw_player_row(p, rows[j], cell);
    }
  }
}

// Owns nothing: the label views a string literal and the colour points to a theme constant, so it
// can be copied and returned freely.
struct UpdateLook {
  std::string_view label;
  const Colour* colour;
  bool dot;
};

// Matches the status text exactly. The three statuses for work in progress share one label, and
// anything unrecognised, an empty status included, gets the neutral one at the end.
UpdateLook update_look(std::string_view status) {
  if (status == "checking" || status == "installing" || status == "downloading") {
    return {"Проверяем обновления…", &t::text_muted, false};
  }
  if (status == "available") {
    return {"Доступно обновление", &t::text_primary, true};
  }
  if (status == "up_to_date") {
    return {"Обновлений нет", &t::text_muted, false};
  }
  return {"Обновления", &t::text_muted, false};
}

void draw_footer_bar(Painter& p, const OverlayView& view) {
  const FooterBarRects bar = footer_bar_rects(p.client);
  vgradient(p.base, bar.band, {0.047f, 0.073f, 0.094f, 0.992f}, {0.031f, 0.050f, 0.067f, 0.992f});
  p.base.fill_rect(bar.rule, t::border_inner);
  // The entries hold references into bar, which has to stay alive until the loop is done.
  const struct {
    const Rect& rect;
    const char* label;
  } links[] = {{bar.changelog_label, "Что нового"},
               {bar.channel_link_label, "Telegram"},
               {bar.feedback_label, "Оставить пожелание"}};
  for (const auto& link : links) {
    p.base.draw_text(link.label, t::caption, link.rect, t::text_secondary);
  }
  const UpdateLook look = update_look(view.settings.update_status);
  if (look.dot) {
    p.canvas.fill_ellipse(bar.update_dot.x, bar.update_dot.y, bar.update_dot.radius,
                          bar.update_dot.radius, t::accent_amber);
  }
  // The dot takes up room at the left, so the label has a second rectangle for that case. Both
  // choices hang on look.dot and must stay together.
  p.text(look.label, t::caption, look.dot ? bar.update_label_after_dot : bar.update_label,
         *look.colour);
}

// Points into the view's row vectors, so it is valid only while the view is unchanged. Team and
// index are kept because the row's rectangle is computed from them.
struct FoundRow {
  const OverlayPlayerRow* row;
  Team team;
  std::size_t index;
};

// Searches radiant before dire and stops at the first match, so a key present in both would give
// the radiant row.
std::optional<FoundRow> find_card_row(const OverlayView& view, std::string_view key) {
  for (std::size_t i = 0; i < view.radiant_rows.size(); ++i) {
    if (view.radiant_rows[i].row_key == key) {
      return FoundRow{&view.radiant_rows[i], Team::kRadiant, i};
    }
  }
  for (std::size_t i = 0; i < view.dire_rows.size(); ++i) {
    if (view.dire_rows[i].row_key == key) {
      return FoundRow{&view.dire_rows[i], Team::kDire, i};
    }
  }
  return std::nullopt;
}

// The glyph, the product name and its tagline at the top left of a panel or card.
void draw_app_header(Canvas& canvas, OverlayPictures& pictures, const AppHeaderRects& rects,
                     const TextFormat& format) {
  draw_app_glyph(canvas, pictures, rects.glyph, 0.94);
  canvas.draw_text("ORLU", t::title_text, rects.title, t::text_primary);
  canvas.draw_text("Match intelligence", format, rects.tagline, t::text_secondary);
}

}  // namespace

// The variant for small cards: it draws on the canvas and sets the tagline in the body format,
// while the main panel uses the base and the caption format.
void draw_compact_app_header(Painter& p, const Rect& card) {
  draw_app_header(p.canvas, p.pictures, compact_app_header_rects(card), t::body);
}

// The order is the layering: panel fill, gradients, outlines, then header, table and footer.
// main_panel_rect takes just the client size, so the hit map gets the same panel.
void draw_match_view(Painter& p, const OverlayView& view) {
  const Rect panel = main_panel_rect(p.client);
  const MainPanelBackdrop backdrop = main_panel_backdrop(panel);
  p.base.fill_rounded_rect(panel, 8, t::panel_fill);
  vgradient(p.base, backdrop.body, {0.051f, 0.082f, 0.110f, 0.992f},
            {0.035f, 0.055f, 0.075f, 0.992f});
  vgradient(p.base, backdrop.header_band, {0.063f, 0.098f, 0.129f, 0.992f},
            {0.043f, 0.067f, 0.090f, 0.992f});
  // The outlines follow the gradients, which would otherwise cover them.
  stroke_rounded_rect(p.base, panel, 8, t::border);
  stroke_rounded_rect(p.base, backdrop.inner_border, 7, t::border_inner);
  draw_app_header(p.base, p.pictures, app_header_rects(panel), t::caption);
  draw_header(p, view, panel);
  draw_table_header(p, panel);
  draw_team(p, panel, Team::kRadiant, view.radiant_rows);
  draw_team(p, panel, Team::kDire, view.dire_rows);
  draw_footer_bar(p, view);
}

void draw_card_popup(Painter& p, const OverlayView& view, std::string_view card_key) {
  const auto found = find_card_row(view, card_key);
  // The key may name a row that is no longer in the view; then no popup is drawn.
  if (!found) {
    return;
  }
  const OverlayPlayerRow& row = *found->row;
  // The popup is anchored to the row's toggle band, so the cell is worked out again from team and
  // index, just as draw_team does.
  const Rect cell = roster_row_rect(main_panel_rect(p.client), found->team, found->index);
  const Rect popup = card_popup_rect(p.client, card_toggle_band(cell), row.recent_heroes.size());
  const CardPopupRects rects = card_popup_rects(popup);
  draw_card(p.canvas, popup, t::panel_fill, t::border);
  p.text("СТАТИСТИКА 14Д", t::title_text, rects.title, t::text_primary);
  p.text("Рейтинговые All Pick за 14 дней", t::body, rects.subtitle, t::text_muted);
  // Paired by index with rects.column_titles, which must not hold more than these four.
  const char* titles[4] = {"ГЕРОЙ", "ИГР", "W-L", "WINRATE"};
  for (std::size_t k = 0; k < rects.column_titles.size(); ++k) {
    p.text(titles[k], t::body, rects.column_titles[k], t::text_muted);
  }
  // The capacity follows from the popup's final rectangle, so it can be smaller than the number of
  // heroes.
  const std::size_t visible = card_popup_visible_heroes(popup);
  const std::size_t count = row.recent_heroes.size();
  // With no heroes this message stands alone: the loop below does not run and 0 is never greater
  // than visible.
  if (count == 0) {
    p.text(row.no_recent_heroes, t::button, rects.empty_line, t::text_muted);
  }
  for (std::size_t i = 0; i < std::min(count, visible); ++i) {
    const RecentHeroItem& hero = row.recent_heroes[i];
    draw_recent_hero_line(p, hero, card_popup_hero_rects(popup, i), t::body, t::body);
  }
  // With 9 heroes and room for 6, the loop draws the first 6 and this line reads "+3 героев".
  if (count > visible) {
    p.whole("+" + std::to_string(count - visible) + " героев", t::body, rects.more_line,
            t::text_muted);
  }
}

void draw_status_card(Painter& p, const OverlayView& view) {
  const Rect card = compact_status_card_rect(p.client);
  draw_card(p.canvas, card, t::panel_fill, t::border);
  draw_compact_app_header(p, card);
  // The header's buttons in the card's own header, drawn inactive: they take no click here (the
  // hit map's stay the main panel's).
  const HeaderRects h = header_rects(card);
  // The array refers to rectangles inside h, so h must outlive the loop below.
  const struct {
    const char* label;
    const Rect& button;
  } buttons[] = {{"ГЛАВНАЯ", h.home_tab},
                 {"ПОИСК", h.search_button},
                 {"МОИ ЖАЛОБЫ", h.my_complaints_button},
                 {"НАСТРОЙКИ", h.settings_button}};
  for (const auto& button : buttons) {
    draw_inactive_box(p.canvas, button.button);
    draw_button_label(p.canvas, button.label, t::button, button.button, t::text_muted);
  }
  const StatusCardRects rects = status_card_rects(card);
  draw_inset_box(p.canvas, rects.box, t::border);
  p.canvas.fill_ellipse(rects.dot.x, rects.dot.y, rects.dot.radius, rects.dot.radius,
                        t::border_active);
  p.whole(view.status_text, t::strong, rects.status, t::text_primary);
  p.text("Данные матча появятся автоматически", t::body, rects.hint, t::text_secondary);
}

// Takes no view because there is none to read; everything shown here is fixed text.
void draw_no_state_card(Painter& p) {
  const NoStateCardRects rects = no_state_card_rects(p.client);
  p.canvas.fill_rect(rects.card, t::panel_fill);
  p.text("ORLU", t::title_text, rects.title, t::text_primary);
  p.text("Ожидание матча", t::body, rects.line, t::text_muted);
}

// With no status text the count moves into the status rectangle, so the line does not start with a
// gap. Otherwise each part has its own place.
void draw_status_and_count(Painter& p, const ComplaintsText& line, const TextFormat& format,
                           const Rect& status_rect, const Rect& count_rect, const Colour& colour) {
  if (line.status.empty()) {
    p.whole(line.count, format, status_rect, colour);
    return;
  }
  p.text(line.status, format, status_rect, colour);
  p.whole(line.count, format, count_rect, colour);
}

// Draws one hero's line into rectangles supplied by the caller. The name and the figures have
// separate formats, though draw_card_popup passes the same one for both.
void draw_recent_hero_line(Painter& p, const RecentHeroItem& hero, const RecentHeroRects& line,
                           const TextFormat& name_format, const TextFormat& figure_format) {
  draw_image_box(p.canvas, p.pictures, hero.asset_key, line.image, t::border);
  p.text(hero.name, name_format, line.name, t::text_primary);
  p.whole(hero.games_text, figure_format, line.games, t::text_secondary);
  p.whole(hero.record_text, figure_format, line.record, t::text_secondary);
  p.whole(hero.winrate_text, figure_format, line.winrate, t::text_secondary);
}

}  // namespace orlu::native_overlay
