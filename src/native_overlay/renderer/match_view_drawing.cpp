#include "native_overlay/renderer/match_view_drawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "native_overlay/renderer/theme.h"
#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

namespace t = theme;

// The roster table's column edges between X0 and X1.
void vgradient(Canvas& canvas, const Rect& rect, const Colour& from, const Colour& to) {
  canvas.fill_gradient(rect, from, to, true);
}

void hgradient(Canvas& canvas, const Rect& rect, const Colour& from, const Colour& to) {
  canvas.fill_gradient(rect, from, to, false);
}

void draw_header(Painter& p, const OverlayView& view, const Rect& panel) {
  const HeaderRects h = header_rects(panel);
  draw_button(p.base, h.home_tab, t::border);
  draw_button_label(p.base, "ГЛАВНАЯ", t::button, h.home_tab, t::text_secondary);
  draw_toggle_button(p.base, h.match_tab, t::border, t::border_active, true);
  draw_button_label(p.base, "ТЕКУЩИЙ МАТЧ", t::button, h.match_tab, t::text_primary);
  draw_toggle_button(p.base, h.search_button, t::border, t::border_active, false);
  draw_button_label(p.base, "ПОИСК", t::button, h.search_button, t::text_secondary);
  draw_toggle_button(p.base, h.my_complaints_button, t::border, t::border_active,
                     view.my_complaints.status != NativeMyComplaintsStatus::kClosed);
  draw_button_label(p.base, "МОИ ЖАЛОБЫ", t::button, h.my_complaints_button, t::text_secondary);
  draw_toggle_button(p.base, h.settings_button, t::border, t::border_active,
                     view.settings.status == NativeSettingsStatus::kOpen);
  draw_button_label(p.base, "НАСТРОЙКИ", t::button, h.settings_button, t::text_secondary);
}

void draw_table_header(Painter& p, const RowColumns& c, double top) {
  vgradient(p.base, {c.x0, top + 60, c.x1, top + 90}, {0.053f, 0.082f, 0.106f, 0.992f},
            {0.041f, 0.064f, 0.084f, 0.992f});
  p.base.fill_rect({c.x0, top + 89, c.x1, top + 90}, t::border);
  for (int i = 0; i < 5; ++i) {
    p.base.fill_rect({c.edges(i), top + 65, c.edges(i) + 1, top + 85}, t::divider);
  }
  const struct {
    const char* title;
    double from, to;
  } titles[] = {{"ГЕРОЙ", c.x0, c.c1}, {"ИГРОК", c.c1, c.c2},      {"СТАТИСТИКА 14Д", c.c2, c.c3},
                {"РАНГ", c.c3, c.c4},  {"ПУЛ ГЕРОЕВ", c.c4, c.c5}, {"ЖАЛОБЫ", c.c5, c.x1}};
  for (const auto& column : titles) {
    p.base.draw_text(column.title, t::column_header,
                     {column.from + 5, top + 65, column.to - 5, top + 90}, t::text_muted);
  }
}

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

void draw_player_column(Painter& p, const OverlayPlayerRow& row, const RowColumns& c, double g,
                        double f) {
  const double wp = c.c2 - c.c1;
  const double left = c.c1 + 7;
  const double q = c.c1 + 0.56 * wp;
  const double e = c.c1 + 0.58 * wp;
  p.text(row.nickname, t::row_name, {left, g + 11, q, g + 39}, t::text_primary);
  p.text(row.hero_name ? std::string_view(*row.hero_name) : kMissingValue, t::body,
         {left, g + 29, q, g + 45}, t::text_secondary);
  if (row.friend_badge) {
    const Rect badge{left, g + 44, q, f - 2};
    p.canvas.fill_rounded_rect(badge, 4, t::panel_fill);
    stroke_rounded_rect(p.canvas, badge, 4, t::border_inner);
    p.text("В друзьях у:", t::badge, {c.c1 + 11, g + 44, c.c1 + 72, f - 2}, t::text_muted);
    const std::string more = row.friend_badge->extra_count != 0
                                 ? " +" + std::to_string(row.friend_badge->extra_count)
                                 : std::string();
    p.with_tail(row.friend_badge->relation_nickname, more, t::badge,
                {c.c1 + 72, g + 44, q - 4, f - 2}, t::text_secondary);
  }
  if (!row.note.empty()) {
    p.text(row.note, t::body, {row.friend_badge ? q + 4 : left, g + 43, q, f - 3}, t::text_muted);
  }
  if (row.encounter_lines) {
    double y = g + 10;
    for (const EncounterLine& line : *row.encounter_lines) {
      p.text(line.label, t::caption, {e, y, e + 50, y + 17}, t::text_muted);
      p.whole(line.games_text, t::caption, {e + 51, y, e + 82, y + 17}, t::text_primary);
      if (line.winrate_text) {
        p.whole("· " + isolated(*line.winrate_text), t::tag, {e + 83, y, c.c2 - 4, y + 17},
                tone_colour(line.tone));
      }
      y += 20;
    }
  }
}

void draw_form_column(Painter& p, const OverlayPlayerRow& row, const RowColumns& c, double g,
                      double f, const std::optional<HiddenProfileBoxes>& hidden) {
  if (hidden) {
    draw_hidden_profile_box(p.canvas, hidden->form, t::button, t::text_secondary, t::divider);
  } else if (row.form_state == NativeDataState::kLoading) {
    p.text("Загрузка…", t::button, {c.c2 + 8, g + 4, c.c3 - 8, f - 4}, t::text_muted);
  } else {
    p.whole(row.form_summary, t::strong_centered, {c.c2 + 6, g + 11, c.c3 - 6, g + 31},
            form_tone_colour(row.classification_key));
    draw_result_letters(p.canvas, row.recent_results_text, t::button,
                        {c.c2 + 6, g + 32, c.c3 - 6, f - 7}, t::accent_green, t::accent_red,
                        t::text_muted);
  }
}

void draw_rank_column(Painter& p, const OverlayPlayerRow& row, const RowColumns& c, double g,
                      double f) {
  const double cr = (c.c3 + c.c4) / 2;
  const Rect badge_box{cr - 24, g + 4, cr + 24, g + 52};
  if (row.rank_badge) {
    draw_rank_badge(p.canvas, p.pictures, *row.rank_badge, badge_box, t::strong_centered,
                    t::text_primary, t::border);
    return;
  }
  const bool loading = row.rank_state == NativeDataState::kLoading;
  const bool whole_cell = loading || row.rank == "Некалиброван";
  p.whole(row.rank, t::strong_centered,
          whole_cell ? Rect{c.c3 + 6, g + 4, c.c4 - 6, f - 4} : badge_box,
          loading ? t::text_muted : t::text_primary);
}

void draw_pool_column(Painter& p, const OverlayPlayerRow& row, const RowColumns& c,
                      const Rect& cell, const std::optional<HiddenProfileBoxes>& hidden) {
  const double g = cell.top;
  const double f = cell.bottom;
  if (hidden) {
    draw_hidden_profile_box(p.canvas, hidden->pool, t::button, t::text_secondary, t::divider);
    return;
  }
  if (row.hero_pool.empty()) {
    p.text(row.pool_message, row.pool_state == NativeDataState::kLoading ? t::button : t::body,
           {c.c4 + 6, g + 4, c.c5 - 5, f - 4}, t::text_muted);
    return;
  }
  if (auto strip = hero_strip_bounds(cell, row.hero_pool.size())) {
    p.base.fill_rounded_rect(*strip, 4, t::tile_fill_even);
  }
  const std::vector<Rect> tiles = hero_strip_tiles(cell, row.hero_pool.size());
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const PoolHeroItem& hero = row.hero_pool[i];
    p.base.fill_rect(tiles[i], t::border);
    if (hero.asset_key) {
      draw_asset_image(p.canvas, p.pictures, *hero.asset_key, tiles[i]);
    }
    stroke_rounded_rect(p.canvas, tiles[i], 3, t::border_inner);
    p.whole(hero.stats_text, t::button, {tiles[i].left, g + 42, tiles[i].right, f},
            t::text_primary);
  }
}

void draw_player_row(Painter& p, const OverlayPlayerRow& row, const Rect& cell) {
  const RowColumns c(cell);
  const double g = cell.top;
  const double f = cell.bottom;
  for (int i = 0; i < 5; ++i) {
    p.base.fill_rect({c.edges(i), g + 7, c.edges(i) + 1, f - 7}, t::border_inner);
  }
  const Rect hero_box{c.x0 + 7, g + 3, c.x0 + 103, f - 3};
  p.base.fill_rect(hero_box, t::border);
  const bool hero_drawn =
      row.hero_asset_key && draw_asset_image(p.canvas, p.pictures, *row.hero_asset_key, hero_box);
  if (row.avatar_url && !hero_drawn) {
    const double side = std::min(hero_box.width(), hero_box.height());
    const double cx = (hero_box.left + hero_box.right) / 2;
    const double cy = (hero_box.top + hero_box.bottom) / 2;
    draw_avatar(p.canvas, p.pictures, *row.avatar_url,
                {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2});
  }
  stroke_rounded_rect(p.canvas, hero_box, 3, t::border_inner);
  draw_player_column(p, row, c, g, f);
  const auto hidden = hidden_profile_boxes(cell, row);
  draw_form_column(p, row, c, g, f, hidden);
  draw_rank_column(p, row, c, g, f);
  draw_pool_column(p, row, c, cell, hidden);

  p.with_tail(row.complaints_text.status, row.complaints_text.count, t::button,
              {c.c5 + 4, g + 3, c.x1 - 4, g + 22}, t::text_secondary);
  if (row.complaint_available) {
    const Rect button = row_complaint_button(cell);
    draw_button(p.base, button, t::border);
    p.text("Пожаловаться", t::button, inset(button, 2, 5, 2, 0), t::text_primary);
  }
}

void draw_team(Painter& p, const Rect& panel, Team team,
               const std::vector<OverlayPlayerRow>& rows) {
  const Rect first = roster_row_rect(panel, team, 0);
  const RowColumns c(first);
  const double top = first.top;
  hgradient(p.base, {c.x0, top - 28, c.x1, top}, {0.055f, 0.086f, 0.110f, 0.992f},
            {0.043f, 0.067f, 0.086f, 0.992f});
  const bool dire = team == Team::kDire;
  if (dire) {
    p.base.fill_rect({c.x0, top - 32, c.x1, top - 31}, t::border);
  }
  p.base.fill_ellipse(c.x0 + 4, top - 14, 3, 3, dire ? t::accent_red : t::accent_green);
  p.base.draw_text(dire ? "DIRE" : "RADIANT", t::section, {c.x0 + 14, top - 26, c.x1, top},
                   t::text_primary);
  for (std::size_t j = 0; j < kRowsPerTeam; ++j) {
    const Rect cell = roster_row_rect(panel, team, j);
    const bool filled = j < rows.size();
    if (filled) {
      if (j % 2 == 0) {
        hgradient(p.base, cell, {0.056f, 0.087f, 0.112f, 0.992f}, {0.041f, 0.064f, 0.083f, 0.992f});
      } else {
        hgradient(p.base, cell, {0.073f, 0.111f, 0.139f, 0.992f}, {0.050f, 0.077f, 0.098f, 0.992f});
      }
      p.base.fill_rect({cell.left + 1, cell.top, cell.right - 1, cell.top + 1}, t::divider);
    } else {
      p.base.fill_rect(cell, t::border_inner);
    }
    p.base.fill_rect({cell.left, cell.bottom, cell.right, cell.bottom + 1}, t::border);
    if (filled) {
      draw_player_row(p, rows[j], cell);
    }
  }
}

struct UpdateLook {
  std::string_view label;
  const Colour* colour;
  bool dot;
};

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

void draw_footer_bar(Painter& p, const OverlayView& view, const Rect& panel) {
  const double yf = panel.top + 768;
  vgradient(p.base, {panel.left + 1, yf, panel.right - 1, panel.bottom - 1},
            {0.047f, 0.073f, 0.094f, 0.992f}, {0.031f, 0.050f, 0.067f, 0.992f});
  p.base.fill_rect({panel.left + 1, yf, panel.right - 1, yf + 1}, t::border_inner);
  const struct {
    FooterButton button;
    const char* label;
  } links[] = {{FooterButton::kChangelog, "Что нового"},
               {FooterButton::kChannelLink, "Telegram"},
               {FooterButton::kFeedback, "Оставить пожелание"}};
  for (const auto& link : links) {
    Rect rect = footer_button_rect(p.client, link.button);
    rect.top += 4;
    p.base.draw_text(link.label, t::caption, rect, t::text_secondary);
  }
  const double x0 = panel.right - 175;
  const UpdateLook look = update_look(view.settings.update_status);
  const double offset = look.dot ? 14 : 0;
  if (look.dot) {
    p.canvas.fill_ellipse(x0 + 5, yf + 13, 3, 3, t::accent_amber);
  }
  p.text(look.label, t::caption, {x0 + offset, yf + 7, x0 + 158, panel.bottom - 4}, *look.colour);
}

struct FoundRow {
  const OverlayPlayerRow* row;
  Team team;
  std::size_t index;
};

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
void draw_app_header(Canvas& canvas, OverlayPictures& pictures, const Rect& box, const Rect& title,
                     const TextFormat& format, const Rect& tagline) {
  draw_app_glyph(canvas, pictures, {box.left + 16, box.top + 12, box.left + 52, box.top + 48},
                 0.94);
  canvas.draw_text("ORLU", t::title_text, title, t::text_primary);
  canvas.draw_text("Match intelligence", format, tagline, t::text_secondary);
}

}  // namespace

void draw_compact_app_header(Painter& p, const Rect& card) {
  const double l = card.left;
  const double top = card.top;
  draw_app_header(p.canvas, p.pictures, card, {l + 62, top + 10, l + 210, top + 32}, t::body,
                  {l + 62, top + 31, l + 240, top + 56});
}

void draw_match_view(Painter& p, const OverlayView& view) {
  const Rect panel = main_panel_rect(p.client);
  const double l = panel.left;
  const double top = panel.top;
  const double r = panel.right;
  p.base.fill_rounded_rect(panel, 8, t::panel_fill);
  vgradient(p.base, {l + 1, top + 8, r - 1, panel.bottom - 8}, {0.051f, 0.082f, 0.110f, 0.992f},
            {0.035f, 0.055f, 0.075f, 0.992f});
  vgradient(p.base, {l + 1, top + 8, r - 1, top + 60}, {0.063f, 0.098f, 0.129f, 0.992f},
            {0.043f, 0.067f, 0.090f, 0.992f});
  stroke_rounded_rect(p.base, panel, 8, t::border);
  stroke_rounded_rect(p.base, inset(panel, 2), 7, t::border_inner);
  draw_app_header(p.base, p.pictures, panel, {l + 62, top + 10, l + 210, top + 46}, t::caption,
                  {l + 62, top + 29, l + 270, top + 58});
  draw_header(p, view, panel);
  draw_table_header(p, RowColumns(roster_row_rect(panel, Team::kRadiant, 0)), top);
  draw_team(p, panel, Team::kRadiant, view.radiant_rows);
  draw_team(p, panel, Team::kDire, view.dire_rows);
  draw_footer_bar(p, view, panel);
}

void draw_card_popup(Painter& p, const OverlayView& view, std::string_view card_key) {
  const auto found = find_card_row(view, card_key);
  if (!found) {
    return;
  }
  const OverlayPlayerRow& row = *found->row;
  const Rect cell = roster_row_rect(main_panel_rect(p.client), found->team, found->index);
  const RowColumns c(cell);
  const Rect popup =
      card_popup_rect(p.client, {c.c2, cell.top, c.c3, cell.top + 60}, row.recent_heroes.size());
  const double l = popup.left;
  const double top = popup.top;
  const double r = popup.right;
  const double b = popup.bottom;
  draw_card(p.canvas, popup, t::panel_fill, t::border);
  p.text("СТАТИСТИКА 14Д", t::title_text, {l + 16, top + 12, r - 16, top + 33}, t::text_primary);
  p.text("Рейтинговые All Pick за 14 дней", t::body, {l + 16, top + 34, r - 16, top + 52},
         t::text_muted);
  const double stops[5] = {l + 16, r - 174, r - 128, r - 76, r - 16};
  const char* titles[4] = {"ГЕРОЙ", "ИГР", "W-L", "WINRATE"};
  for (int k = 0; k < 4; ++k) {
    p.text(titles[k], t::body, {stops[k], top + 58, stops[k + 1], top + 78}, t::text_muted);
  }
  const auto visible = static_cast<std::size_t>(std::max(0.0, std::floor((b - top - 86) / 36)));
  const std::size_t count = row.recent_heroes.size();
  if (count == 0) {
    const char* line = row.form_state == NativeDataState::kLoading ? "Загрузка…"
                       : row.stats_visibility == NativeStatsVisibility::kHidden ? "Профиль скрыт"
                                                                                : "Нет данных";
    p.text(line, t::button, {l + 16, top + 76, r - 16, b - 12}, t::text_muted);
  }
  for (std::size_t i = 0; i < std::min(count, visible); ++i) {
    const RecentHeroItem& hero = row.recent_heroes[i];
    const double y = top + 82 + 36 * static_cast<double>(i);
    const Rect image{l + 16, y + 2, l + 72, y + 33};
    draw_image_box(p.canvas, p.pictures, hero.asset_key, image, t::border);
    p.text(hero.name, t::body, {l + 80, y + 8, r - 179, y + 30}, t::text_primary);
    p.whole(hero.games_text, t::body, {stops[1], y + 8, stops[2] - 4, y + 30}, t::text_secondary);
    p.whole(hero.record_text, t::body, {stops[2], y + 8, stops[3] - 4, y + 30}, t::text_secondary);
    p.whole(hero.winrate_text, t::body, {stops[3], y + 8, stops[4] - 4, y + 30}, t::text_secondary);
  }
  if (count > visible) {
    p.whole("+" + std::to_string(count - visible) + " героев", t::body,
            {l + 16, b - 22, r - 16, b - 4}, t::text_muted);
  }
}

void draw_status_card(Painter& p, const OverlayView& view) {
  const Rect card = compact_status_card_rect(p.client);
  const double l = card.left;
  const double top = card.top;
  const double r = card.right;
  const double b = card.bottom;
  draw_card(p.canvas, card, t::panel_fill, t::border);
  draw_compact_app_header(p, card);
  // The header's buttons in the card's own header, drawn only: the hit map's stay the main
  // panel's.
  const HeaderRects h = header_rects(card);
  const struct {
    const char* label;
    const Rect& button;
  } buttons[] = {{"ГЛАВНАЯ", h.home_tab},
                 {"ПОИСК", h.search_button},
                 {"МОИ ЖАЛОБЫ", h.my_complaints_button},
                 {"НАСТРОЙКИ", h.settings_button}};
  for (const auto& button : buttons) {
    draw_button(p.canvas, button.button, t::border);
    draw_button_label(p.canvas, button.label, t::button, button.button, t::text_secondary);
  }
  draw_inset_box(p.canvas, {l + 18, top + 74, r - 18, b - 16}, t::border);
  p.canvas.fill_ellipse(l + 38, top + 95, 3.5, 3.5, t::border_active);
  p.whole(view.status_text, t::strong, {l + 52, top + 82, r - 36, top + 105}, t::text_primary);
  p.text("Данные матча появятся автоматически", t::body, {l + 52, top + 105, r - 36, b - 23},
         t::text_secondary);
}

void draw_no_state_card(Painter& p) {
  const double width = clamp_to(p.client.width - 40, 320, 520);
  const double height = clamp_to(p.client.height - 40, 100, 120);
  const double l = (p.client.width - width) / 2;
  const double top = (p.client.height - height) / 2;
  const Rect card{l, top, l + width, top + height};
  p.canvas.fill_rect(card, t::panel_fill);
  p.text("ORLU", t::title_text, {l + 24, top + 22, card.right - 24, top + 46}, t::text_primary);
  p.text("Ожидание матча", t::body, {l + 24, top + 57, card.right - 24, top + 85}, t::text_muted);
}

}  // namespace orlu::native_overlay
