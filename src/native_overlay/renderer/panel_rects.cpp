/*
 * Computes where the parts of the overlay lie, in DIP, as plain functions without shared state.
 * layout_scale() and layout_client() turn the window's pixels into the client size the rest works
 * in; main_panel_rect() places the main panel in it, and most other panels and popovers are placed
 * from that rectangle. Functions taking a panel, card or row rectangle then lay out its contents
 * from its edges, with RowColumns giving the roster's columns. Many offsets agree across
 * functions, so a change to one usually has to be followed in the others.
 */
#include "native_overlay/renderer/panel_rects.h"

#include <algorithm>
#include <cmath>

namespace orlu::native_overlay {
namespace {

// The footer is laid out for this height: its buttons start 771 below the panel's top and end 4
// above its bottom, so at 798 they are 23 high.
constexpr double kMainPanelMaxHeight = 798;
constexpr std::size_t kDetailsRecentHeroes = 3;
// The step from one recent hero's line to the next in the details; the room reserved for the lines
// and the lines themselves both use it.
constexpr double kRecentHeroLine = 34;

// The main panel's top stays this far down, where the client has the room, so that the toggle
// lies above its header rather than on it.
constexpr double kBelowToggle = kToggleSquare.bottom + 8;

// A box of the given size centred in the client area.
Rect centred(ClientSize client, double width, double height) {
  // A width of 1440 in a client 1920 wide runs from 240 to 1680. A box larger than the client
  // sticks out equally on both sides.
  return {(client.width - width) / 2, (client.height - height) / 2, (client.width + width) / 2,
          (client.height + height) / 2};
}

double main_panel_width(ClientSize client) {
  // Nine tenths of the client within 980 to 1440, then cut to leave 20 on each side, though not
  // below 500. A client 1920 wide gives 1440; one 1000 wide gives 980 at first and 960 after the
  // cut.
  return std::min(clamp_to(0.9 * client.width, 980, 1440), std::max(client.width - 40, 500.0));
}

double main_panel_height(ClientSize client) {
  // A client 1080 high gives the full 798, one 700 high gives 660. Below 340 the floor of 300
  // takes over and the margins shrink.
  return std::min(kMainPanelMaxHeight, std::max(client.height - 40, 300.0));
}

// A panel hanging from the main panel's header: `inset` from its right edge, kept 20 DIP inside
// the client area, starting 53 DIP below the panel's top.
Rect hanging_panel(ClientSize client, double inset, double width, double height) {
  // Clamping moves single edges, not the whole panel, so a panel short of room gets narrower or
  // lower. With the main panel's right edge at 1680, inset 16 and width 620 give 1044 to 1664.
  const Rect main = main_panel_rect(client);
  const double top = main.top + 53;
  return {std::max(main.right - inset - width, 20.0), top,
          std::min(main.right - inset, client.width - 20),
          std::min(top + height, client.height - 20)};
}

// The room below the main panel's header, as the hanging panels clamp it.
double room_below_header(ClientSize client) {
  // Measured from 47, where the header's buttons end, while hanging_panel() starts at 53; the cut
  // at the client's bottom there has the last word on the height.
  return client.height - (main_panel_rect(client).top + 47) - 20;
}

}  // namespace

double layout_scale(double width, double height, double device_scale) {
  // The fit compares the window in unscaled DIP with the room the layout wants and is at most 1,
  // so the layout shrinks but is not enlarged. A window half as wide as that room, at device scale
  // 1.5, asks for 0.75.
  const double fit = std::min(
      {1.0, width / device_scale / kLayoutRoom.width, height / device_scale / kLayoutRoom.height});
  // The floor keeps the layout from shrinking without end. It is itself capped by the device
  // scale, so that it cannot enlarge a layout that already fits.
  return std::max(device_scale * fit, std::min(device_scale, kSmallestLayoutScale));
}

// The size is in units of layout_scale(), so what is laid out in it must be drawn at that same
// scale. Unless the floor there applies, both sides come out at least as large as kLayoutRoom.
ClientSize layout_client(double width, double height, double device_scale) {
  const double scale = layout_scale(width, height, device_scale);
  return {width / scale, height / scale};
}

Rect main_panel_rect(ClientSize client) {
  const double height = main_panel_height(client);
  Rect panel = centred(client, main_panel_width(client), height);
  const double spare = client.height - height;
  // Moves the panel down from the centre towards kBelowToggle, but leaves 20 below it. With 282 to
  // spare it starts at 141 and may go down to 262; with less than 40 to spare it stays centred.
  const double top = std::max(panel.top, std::min(kBelowToggle, spare - 20));
  // The bottom moves first, while panel.top still holds the old value; the other way round the
  // shift would be zero and the panel would lose height.
  panel.bottom += top - panel.top;
  panel.top = top;
  return panel;
}

std::size_t details_recent_heroes_shown(std::size_t count) {
  return std::min<std::size_t>(count, kDetailsRecentHeroes);
}

// The two extra DIP come only with at least one line: 0 heroes take 0, one takes 36, two take 70,
// and three or more take 104. details_panel_rect() and details_controls() both add this, so the
// panel grows as its lower part moves down.
double details_recent_heroes_room(std::size_t count) {
  const std::size_t shown = details_recent_heroes_shown(count);
  return shown == 0 ? 0 : 2 + kRecentHeroLine * static_cast<double>(shown);
}

Rect details_panel_rect(ClientSize client, const OverlayPlayerRow* card) {
  if (card == nullptr) {
    // Without a card there is no content to size the panel by, so it takes the main panel's place.
    return main_panel_rect(client);
  }
  // 583 without recent heroes, 687 with three or more. The lowest control of details_controls()
  // ends at 565 plus the same room, which leaves 18 below it.
  const double grown = 583 + details_recent_heroes_room(card->recent_heroes.size());
  // Over the main panel from its table header down, so that the header's column titles lie
  // wholly under it and the tabs above it stay in sight (dimmed, since they take no click).
  const Rect main = main_panel_rect(client);
  const double top = main.top + 60;
  // Kept within the main panel's bottom where that leaves at least 300; a full main panel leaves
  // 738, enough for the tallest card.
  return {main.left, top, main.right, top + std::min(grown, std::max(main.bottom - top, 300.0))};
}

// Takes its right edge from the main panel but is centred vertically in the client. A client of
// 1920 by 1080 gives 1098 to 1658 across and 315 to 765 down.
Rect complaint_panel_rect(ClientSize client) {
  const Rect main = main_panel_rect(client);
  const double width = clamp_to(client.width - 40, 420, 560);
  const double height = clamp_to(client.height - 40, 360, 450);
  return {std::max(main.right - 22 - width, 20.0), (client.height - height) / 2,
          std::min(main.right - 22, client.width - 20), (client.height + height) / 2};
}

Rect settings_panel_rect(ClientSize client) {
  // The inset of 16 is the right edge of the last button in header_rects(). The full height of 500
  // holds the status lines, which end at 494.
  return hanging_panel(client, 16, clamp_to(client.width - 40, 420, 620),
                       clamp_to(room_below_header(client), 340, 500));
}

Rect my_complaints_panel_rect(ClientSize client) {
  // The inset of 150 matches the right edge of the fourth header button.
  return hanging_panel(client, 150, clamp_to(client.width - 40, 420, 700),
                       clamp_to(room_below_header(client), 300, 500));
}

Rect search_popover_rect(ClientSize client, NativeRegistrySearchStatus status,
                         std::size_t result_count) {
  double content = 102;
  if (status == NativeRegistrySearchStatus::kResults) {
    // Each result takes the 46 DIP step of search_result_rect(), for at most five: one result
    // gives 148, five give 332. No results leave 102, which the clamp below raises to 118.
    content = 102 + 46 * static_cast<double>(std::min<std::size_t>(result_count, 5));
  } else if (status == NativeRegistrySearchStatus::kLoading ||
             status == NativeRegistrySearchStatus::kEmpty ||
             status == NativeRegistrySearchStatus::kError) {
    content = 144;
  }
  // The room below the header can lower the popover, but not under 118, where the query field
  // still fits.
  const double height =
      std::min(clamp_to(content, 118, 340), std::max(room_below_header(client), 118.0));
  return hanging_panel(client, 284, clamp_to(client.width - 40, 380, 460), height);
}

// The update button is measured from the panel's right edge, the others from its left, so a wider
// panel only widens the gap between them. The left ones stand 8 apart: the first ends at 105, the
// next starts at 113.
Rect footer_button_rect(ClientSize client, FooterButton button) {
  const Rect main = main_panel_rect(client);
  const double top = main.top + 771;
  const double bottom = main.bottom - 4;
  switch (button) {
    case FooterButton::kChangelog:
      return {main.left + 17, top, main.left + 17 + 88, bottom};
    case FooterButton::kChannelLink:
      return {main.left + 113, top, main.left + 113 + 72, bottom};
    case FooterButton::kFeedback:
      return {main.left + 193, top, main.left + 193 + 142, bottom};
    case FooterButton::kUpdate:
      break;
  }
  return {main.right - 175, top, main.right - 175 + 158, bottom};
}

std::optional<Rect> footer_popover_rect(ClientSize client, NativeFooterPopover popover) {
  const Rect main = main_panel_rect(client);
  // Both popovers start at the left edge of the button they belong to and end at 762, just above
  // the footer bar at 768.
  switch (popover) {
    case NativeFooterPopover::kChangelog:
      return Rect{main.left + 17, main.top + 612, main.left + 397, main.top + 762};
    case NativeFooterPopover::kFeedback:
      return Rect{main.left + 193, main.top + 542, main.left + 653, main.top + 762};
    case NativeFooterPopover::kClosed:
      break;
  }
  return std::nullopt;
}

Rect card_popup_rect(ClientSize client, const Rect& anchor, std::size_t recent_hero_count) {
  // Five heroes give 272; the cap of 620 takes effect from fifteen, and
  // card_popup_visible_heroes() then tells how many lines fit.
  double height = recent_hero_count > 0
                      ? std::min(92 + 36 * static_cast<double>(recent_hero_count), 620.0)
                      : 132;
  const double width = std::min(460.0, client.width - 24);
  height = std::min(height, client.height - 24);
  // Centred on the anchor, then kept 12 inside the client.
  const double x = clamp_to((anchor.left + anchor.right - width) / 2, 12,
                            std::max(client.width - width - 12, 12.0));
  const double below = client.height - 12 - (anchor.bottom + 6);
  const double above = anchor.top - 18;
  double y = anchor.bottom + 6;
  // Opens above only when the popup does not fit below and there is more room above. In a client
  // 1080 high, an anchor from 900 to 960 leaves 102 below and 882 above, so a popup of 272 starts
  // at 622.
  if (below < height && below < above) {
    y = anchor.top - 6 - height;
  }
  // Where neither side has the room, this keeps the popup in the client, even if it then covers
  // the anchor.
  y = clamp_to(y, 12, std::max(client.height - height - 12, 12.0));
  return {x, y, x + width, y + height};
}

Rect compact_status_card_rect(ClientSize client) {
  return centred(client, clamp_to(client.width - 40, 620, 920),
                 clamp_to(client.height - 40, 150, 170));
}

namespace {

// The card popup's column edges: hero, games, record, win rate.
std::array<double, 5> card_popup_stops(const Rect& popup) {
  // Fixed distances from the right give the last three columns 46, 52 and 60; the hero column
  // takes whatever width remains.
  return {popup.left + 16, popup.right - 174, popup.right - 128, popup.right - 76,
          popup.right - 16};
}

}  // namespace

CardPopupRects card_popup_rects(const Rect& popup) {
  const double l = popup.left;
  const double top = popup.top;
  const double r = popup.right;
  const double b = popup.bottom;
  const std::array<double, 5> stops = card_popup_stops(popup);
  CardPopupRects rects{{l + 16, top + 12, r - 16, top + 33},
                       {l + 16, top + 34, r - 16, top + 52},
                       {},
                       {l + 16, top + 76, r - 16, b - 12},
                       {l + 16, b - 22, r - 16, b - 4}};
  for (std::size_t k = 0; k < rects.column_titles.size(); ++k) {
    // A title spans from one stop to the next, so five stops serve at most four titles.
    rects.column_titles[k] = {stops[k], top + 58, stops[k + 1], top + 78};
  }
  return rects;
}

std::size_t card_popup_visible_heroes(const Rect& popup) {
  // Takes off 86 for the part above the lines and the margin below: a popup of 272 holds 5 lines,
  // one of 620 holds 14. The lower bound of zero comes before the cast, since a negative double
  // has no valid unsigned value.
  return static_cast<std::size_t>(std::max(0.0, std::floor((popup.bottom - popup.top - 86) / 36)));
}

// Uses the stops of the column titles, so the figures stand under them. The index should be below
// card_popup_visible_heroes(), or the line runs past the popup.
RecentHeroRects card_popup_hero_rects(const Rect& popup, std::size_t index) {
  const double l = popup.left;
  const double y = popup.top + 82 + 36 * static_cast<double>(index);
  const std::array<double, 5> stops = card_popup_stops(popup);
  return {{l + 16, y + 2, l + 72, y + 33},
          {l + 80, y + 8, popup.right - 179, y + 30},
          {stops[1], y + 8, stops[2] - 4, y + 30},
          {stops[2], y + 8, stops[3] - 4, y + 30},
          {stops[3], y + 8, stops[4] - 4, y + 30}};
}

StatusCardRects status_card_rects(const Rect& card) {
  const double l = card.left;
  const double top = card.top;
  const double r = card.right;
  const double b = card.bottom;
  // Only the bottom edges follow the card's height: the last text gets 42 in a card of 170 and 22
  // in one of 150.
  return {{l + 18, top + 74, r - 18, b - 16},
          {l + 38, top + 95, 3.5},
          {l + 52, top + 82, r - 36, top + 105},
          {l + 52, top + 105, r - 36, b - 23}};
}

// Independent of the main panel. The second text ends at 85, so both texts fit even at the least
// height of 100.
NoStateCardRects no_state_card_rects(ClientSize client) {
  const double width = clamp_to(client.width - 40, 320, 520);
  const double height = clamp_to(client.height - 40, 100, 120);
  const double l = (client.width - width) / 2;
  const double top = (client.height - height) / 2;
  const Rect card{l, top, l + width, top + height};
  return {card,
          {l + 24, top + 22, card.right - 24, top + 46},
          {l + 24, top + 57, card.right - 24, top + 85}};
}

HeaderRects header_rects(const Rect& main) {
  const double top = main.top + 13;
  const double bottom = main.top + 47;
  // The first two buttons keep to the left edge, the next three to the right. The right edges of
  // those three, at 284, 150 and 16, are also the insets of the search popover, the own complaints
  // and the settings, so they must change together.
  return {
      {main.left + 230, top, main.left + 342, bottom},
      {main.left + 350, top, main.left + 462, bottom},
      {main.right - 410, top, main.right - 284, bottom},
      {main.right - 276, top, main.right - 150, bottom},
      {main.right - 142, top, main.right - 16, bottom},
      {main.left + 18, main.top + 60, main.right - 18, main.top + 90},
      {main.left + 28, main.top + 112, main.right - 28, main.top + 178},
  };
}

Rect roster_row_rect(const Rect& main, Team team, std::size_t index) {
  // Rows are 60 high at a step of 61, which leaves one DIP for the line between them. Five radiant
  // rows end at 422, before the dire header begins at 427; five dire rows end at 763, before the
  // footer at 768.
  const double first = team == Team::kRadiant ? 118 : 459;
  const double top = main.top + first + 61 * static_cast<double>(index);
  return {main.left + 18, top, main.right - 18, top + 60};
}

// The full height of the column in which row_rects() places the form texts.
Rect card_toggle_band(const Rect& row) {
  const RowColumns c(row);
  return {c.c2, row.top, c.c3, row.bottom};
}

Rect row_complaint_button(const Rect& row) {
  const RowColumns c(row);
  // Centred in the last column and starting at 30, right under the complaint count, which ends at
  // 29.
  const double centre = (c.c5 + c.x1) / 2;
  return {centre - 48, row.top + 30, centre + 48, row.top + 57};
}

std::vector<Rect> hero_strip_tiles(const Rect& row, std::size_t hero_count) {
  const std::size_t shown = std::min<std::size_t>(hero_count, 5);
  std::vector<Rect> tiles;
  // Returns before the span is computed: with no tiles, shown - 1 would wrap round to a huge
  // unsigned number.
  if (shown == 0) {
    return tiles;
  }
  const RowColumns c(row);
  const double from = c.c4;
  // Tiles 58 wide with gaps of 6: three span 186, five span 314. The group is centred in its
  // column, or starts at the column's left edge when it is wider than that.
  const double span = 58 * static_cast<double>(shown) + 6 * static_cast<double>(shown - 1);
  const double start = from + std::max((c.c5 - from - span) / 2, 0.0);
  tiles.reserve(shown);
  for (std::size_t i = 0; i < shown; ++i) {
    const double left = start + 64 * static_cast<double>(i);
    tiles.push_back({left, row.top + 5, left + 58, row.top + 41});
  }
  return tiles;
}

// One area around all tiles, with 5 to spare at each end, reaching down over most of the figures
// beneath them.
std::optional<Rect> hero_strip_bounds(const Rect& row, std::size_t hero_count) {
  const std::vector<Rect> tiles = hero_strip_tiles(row, hero_count);
  if (tiles.empty()) {
    return std::nullopt;
  }
  return Rect{tiles.front().left - 5, row.top + 3, tiles.back().right + 5, row.bottom - 2};
}

std::optional<HiddenProfileBoxes> hidden_profile_boxes(const Rect& row,
                                                       const OverlayPlayerRow& player) {
  // Hidden statistics alone are not enough: a ready form or any pool hero is shown instead of the
  // boxes. The boxes cover the form and pool columns and leave the rank column between them free.
  if (player.stats_visibility != NativeStatsVisibility::kHidden ||
      player.form_state == NativeDataState::kReady || !player.hero_pool.empty()) {
    return std::nullopt;
  }
  const RowColumns c(row);
  return HiddenProfileBoxes{{c.c2 + 5, row.top + 7, c.c3 - 5, row.bottom - 7},
                            {c.c4 + 5, row.top + 7, c.c5 - 5, row.bottom - 7}};
}

MainPanelBackdrop main_panel_backdrop(const Rect& main) {
  return {{main.left + 1, main.top + 8, main.right - 1, main.bottom - 8},
          {main.left + 1, main.top + 8, main.right - 1, main.top + 60},
          {main.left + 2, main.top + 2, main.right - 2, main.bottom - 2}};
}

AppHeaderRects app_header_rects(const Rect& main) {
  const double l = main.left;
  const double top = main.top;
  return {{l + 16, top + 12, l + 52, top + 48},
          {l + 62, top + 10, l + 210, top + 46},
          {l + 62, top + 29, l + 270, top + 58}};
}

AppHeaderRects compact_app_header_rects(const Rect& card) {
  const double l = card.left;
  const double top = card.top;
  // The 36 DIP square is the same as in app_header_rects(), while the two texts beside it are set
  // closer and narrower.
  return {{l + 16, top + 12, l + 52, top + 48},
          {l + 62, top + 10, l + 210, top + 32},
          {l + 62, top + 31, l + 240, top + 56}};
}

TableHeaderRects table_header_rects(const Rect& main) {
  // Any row would do, since all share their left and right edges; taking the columns from one
  // keeps titles and dividers in line with the cells below.
  const RowColumns c(roster_row_rect(main, Team::kRadiant, 0));
  const double top = main.top;
  TableHeaderRects rects{
      {c.x0, top + 60, c.x1, top + 90}, {c.x0, top + 89, c.x1, top + 90}, {}, {}};
  for (int i = 0; i < 5; ++i) {
    rects.dividers[static_cast<std::size_t>(i)] = {c.edges(i), top + 65, c.edges(i) + 1, top + 85};
  }
  // Seven edges bound six columns, and each title keeps 5 away from the edges on both sides.
  const double stops[7] = {c.x0, c.c1, c.c2, c.c3, c.c4, c.c5, c.x1};
  for (int i = 0; i < 6; ++i) {
    rects.titles[static_cast<std::size_t>(i)] = {stops[i] + 5, top + 65, stops[i + 1] - 5,
                                                 top + 90};
  }
  return rects;
}

TeamHeaderRects team_header_rects(const Rect& main, Team team) {
  // Hangs above the team's first row, so moving a team's rows in roster_row_rect() takes its
  // header along.
  const Rect first = roster_row_rect(main, team, 0);
  const double top = first.top;
  return {{first.left, top - 28, first.right, top},
          {first.left, top - 32, first.right, top - 31},
          {first.left + 4, top - 14, 3},
          {first.left + 14, top - 26, first.right, top}};
}

RowEdges row_edges(const Rect& row) {
  // The upper line lies inside the row, the lower one in the single DIP that separates it from the
  // next row.
  return {{row.left + 1, row.top, row.right - 1, row.top + 1},
          {row.left, row.bottom, row.right, row.bottom + 1}};
}

RowRects row_rects(const Rect& row, bool friend_badge) {
  const RowColumns c(row);
  const double g = row.top;
  const double f = row.bottom;
  const double left = c.c1 + 7;
  // The name stops at 56 % of its column because encounter_line_rects() starts at 58 %: in a
  // column 300 wide these are 168 and 174.
  const double name_right = c.c1 + 0.56 * (c.c2 - c.c1);
  const double cr = (c.c3 + c.c4) / 2;
  RowRects rects{};
  for (int i = 0; i < 5; ++i) {
    rects.dividers[static_cast<std::size_t>(i)] = {c.edges(i), g + 7, c.edges(i) + 1, f - 7};
  }
  rects.hero = {c.x0 + 7, g + 3, c.x0 + 103, f - 3};
  rects.nickname = {left, g + 11, name_right, g + 39};
  rects.hero_name = {left, g + 29, name_right, g + 45};
  rects.friend_badge = {left, g + 44, name_right, f - 2};
  rects.friend_caption = {c.c1 + 11, g + 44, c.c1 + 72, f - 2};
  rects.friend_name = {c.c1 + 72, g + 44, name_right - 4, f - 2};
  rects.note = {friend_badge ? name_right + 4 : left, g + 43, name_right, f - 3};
  rects.form_loading = {c.c2 + 8, g + 4, c.c3 - 8, f - 4};
  rects.form_summary = {c.c2 + 6, g + 11, c.c3 - 6, g + 31};
  rects.form_results = {c.c2 + 6, g + 32, c.c3 - 6, f - 7};
  // A square of 48 around the middle of the rank column, whatever that column's width.
  rects.rank_badge = {cr - 24, g + 4, cr + 24, g + 52};
  rects.rank_cell = {c.c3 + 6, g + 4, c.c4 - 6, f - 4};
  rects.pool_message = {c.c4 + 6, g + 4, c.c5 - 5, f - 4};
  rects.complaint_status = {c.c5 + 4, g + 2, c.x1 - 4, g + 16};
  rects.complaint_count = {c.c5 + 4, g + 15, c.x1 - 4, g + 29};
  return rects;
}

Rect centred_square(const Rect& box) {
  // The shorter side decides: a box of 96 by 54 gives a square of 54, set in by 21 at the left and
  // right.
  const double side = std::min(box.width(), box.height());
  const double cx = (box.left + box.right) / 2;
  const double cy = (box.top + box.bottom) / 2;
  return {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
}

EncounterLineRects encounter_line_rects(const Rect& row, std::size_t index) {
  const RowColumns c(row);
  const double e = c.c1 + 0.58 * (c.c2 - c.c1);
  // Lines are 17 high at a step of 20, from 10 to 27 and from 30 to 47. A third would end at 67,
  // outside a row of 60.
  const double y = row.top + 10 + 20 * static_cast<double>(index);
  return {{e, y, e + 50, y + 17}, {e + 51, y, e + 82, y + 17}, {e + 83, y, c.c2 - 4, y + 17}};
}

Rect hero_tile_stats_rect(const Rect& row, const Rect& tile) {
  // Starts one below the tiles of hero_strip_tiles(), which end at 41, and takes its width from
  // the tile given.
  return {tile.left, row.top + 42, tile.right, row.bottom};
}

FooterBarRects footer_bar_rects(ClientSize client) {
  const Rect main = main_panel_rect(client);
  const double yf = main.top + 768;
  // A caption starts 4 below the top of its button. The change is made on a copy, so
  // footer_button_rect() still gives the whole button.
  const auto label = [client](FooterButton button) {
    Rect rect = footer_button_rect(client, button);
    rect.top += 4;
    return rect;
  };
  const Rect update = footer_button_rect(client, FooterButton::kUpdate);
  const double x0 = update.left;
  return {{main.left + 1, yf, main.right - 1, main.bottom - 1},
          {main.left + 1, yf, main.right - 1, yf + 1},
          label(FooterButton::kChangelog),
          label(FooterButton::kChannelLink),
          label(FooterButton::kFeedback),
          {x0 + 5, yf + 13, 3},
          {x0, yf + 7, x0 + 158, update.bottom},
          {x0 + 14, yf + 7, x0 + 158, update.bottom}};
}

SessionRects session_rects(const Rect& main) {
  const double l = main.left;
  const double top = main.top;
  const double r = main.right;
  // The right edge of the left card. The 66 are two margins of 28 and a gap of 10: in a panel 1440
  // wide both cards are 687 wide, from 28 to 715 and from 725 to 1412.
  const double m = l + 28 + (main.width() - 66) / 2;
  // Heights count from the main panel's top, not the card's; the sides keep 16 inside the left
  // card, as profile_line does in the right one.
  const auto session_line = [&](double from, double to) {
    return Rect{l + 44, top + from, m - 16, top + to};
  };
  const auto profile_line = [&](double from, double to) {
    return Rect{m + 26, top + from, r - 44, top + to};
  };
  return {
      {l + 28, top + 78, r - 28, top + 101},
      {l + 46, top + 124, r - 46, top + 146},
      {l + 46, top + 147, r - 46, top + 170},
      {l + 28, top + 198, m, top + 310},
      session_line(210, 228),
      session_line(237, 259),
      session_line(263, 282),
      session_line(284, 302),
      {m + 10, top + 198, r - 28, top + 310},
      profile_line(210, 228),
      profile_line(237, 260),
      profile_line(265, 285),
      profile_line(287, 304),
      {l + 28, top + 332, r - 28, top + 354},
      {l + 28, top + 360, r - 28, top + 385},
  };
}

SessionMatchRects session_match_rects(const Rect& main, std::size_t index) {
  const double l = main.left;
  const double r = main.right;
  // Rows are 28 high with 6 between them. The first, from 358 to 386, covers the height of the
  // last rectangle of session_rects().
  const double y = main.top + 358 + 34 * static_cast<double>(index);
  return {{l + 28, y, r - 28, y + 28},
          {l + 40, y + 3, r - 268, y + 26},
          {r - 260, y + 4, r - 40, y + 26}};
}

ComingSoonRects coming_soon_rects(const Rect& main, std::size_t index) {
  // Three cards share what two margins of 28 and two gaps of 8 leave: 456 each in a panel 1440
  // wide, starting at 28, 492 and 956. They are placed from the panel's bottom.
  const double cw = (main.width() - 72) / 3;
  const double b = main.bottom;
  const double x = main.left + 28 + static_cast<double>(index) * (cw + 8);
  return {{x, b - 90, x + cw, b - 24},
          {x + 12, b - 80, x + cw - 12, b - 60},
          {x + 12, b - 56, x + cw - 12, b - 30}};
}

ComplaintControls complaint_controls(const Rect& p) {
  // The fields start at fixed distances from the top while the buttons keep to the bottom; the
  // third rectangle lies between them and takes up the change in the panel's height.
  return {
      {p.left + 24, p.top + 218, p.right - 24, p.top + 292},
      {p.left + 24, p.top + 326, p.right - 24, p.top + 362},
      {p.left + 24, p.top + 370, p.right - 24, p.bottom - 58},
      {p.right - 244, p.bottom - 54, p.right - 140, p.bottom - 20},
      {p.right - 132, p.bottom - 54, p.right - 24, p.bottom - 20},
  };
}

ComplaintTexts complaint_texts(const Rect& p) {
  const auto line = [&p](double top, double bottom) {
    return Rect{p.left + 24, p.top + top, p.right - 24, p.top + bottom};
  };
  // The typed texts are set in from the controls' own boxes, so moving a field moves its text too.
  const ComplaintControls controls = complaint_controls(p);
  return {
      line(20, 40),
      line(47, 78),
      line(115, 170),
      line(84, 100),
      line(198, 215),
      {controls.description.left + 10, controls.description.top + 9,
       controls.description.right - 10, controls.description.bottom - 8},
      line(306, 323),
      {controls.evidence_url.left + 10, controls.evidence_url.top + 9,
       controls.evidence_url.right - 10, controls.evidence_url.bottom - 5},
  };
}

Rect complaint_option_rect(const Rect& p, std::size_t index) {
  // Two columns with 24 at each side and between them, 72 in all. In a panel 560 wide each is 244,
  // and index 3 falls in the right column at 292, on the second line at 136.
  const double width = (p.right - p.left - 72) / 2;
  const double left = p.left + 24 + static_cast<double>(index % 2) * (width + 24);
  const double top = p.top + 104 + 32 * static_cast<double>(index / 2);
  return {left, top, left + width, top + 26};
}

SearchControls search_controls(const Rect& p) {
  return {{p.left + 16, p.top + 48, p.right - 112, p.top + 82},
          {p.right - 104, p.top + 48, p.right - 16, p.top + 82}};
}

Rect search_result_rect(const Rect& p, std::size_t index) {
  // The step of 46 leaves 2 between rows and must match the height search_popover_rect() allows
  // per result.
  const double top = p.top + 92 + 46 * static_cast<double>(index);
  return {p.left + 12, top, p.right - 12, top + 44};
}

SearchResultRects search_result_rects(const Rect& p, std::size_t index) {
  const Rect row = search_result_rect(p, index);
  const double y = row.top;
  // The first two texts of the upper line have fixed widths; the third takes the rest, 150 in a
  // popover 460 wide and 70 in one of 380.
  return {row,
          {p.left + 20, y + 4, p.left + 160, y + 26},
          {p.left + 166, y + 4, p.left + 288, y + 26},
          {p.left + 294, y + 4, p.right - 16, y + 26},
          {p.left + 20, y + 24, p.right - 16, y + 42}};
}

SearchTexts search_texts(const Rect& p) {
  const SearchControls controls = search_controls(p);
  const Rect& field = controls.query;
  // The last two rectangles start at 94, where the first result row would lie, so neither goes
  // together with results.
  return {{p.left + 16, p.top + 12, p.right - 16, p.top + 38},
          {field.left + 10, field.top + 6, field.right - 8, field.bottom - 3},
          {p.left + 16, p.top + 94, p.right - 16, p.top + 124},
          {p.left + 16, p.top + 94, p.right - 16, p.top + 128}};
}

Rect side_panel_title_rect(const Rect& p) {
  return {p.left + 24, p.top + 18, p.right - 60, p.top + 48};
}

Rect popover_title_rect(const Rect& p) {
  return {p.left + 16, p.top + 14, p.right - 16, p.top + 38};
}

SettingsRowRects settings_row_rects(const Rect& p, int row, bool second_button) {
  const double y = p.top + 72 + 72 * static_cast<double>(row);
  const Rect main{p.right - 166, y + 12, p.right - 24, y + 46};
  const Rect second{p.right - 278, y + 12, p.right - 174, y + 46};
  // Both button rectangles are returned either way; the flag only decides where the texts end, 178
  // from the panel's right edge with one button and 290 with two.
  const double text_right = (second_button ? second.left : main.left) - 12;
  return {
      {p.left + 24, y, text_right, y + 18},
      {p.left + 24, y + 19, text_right, y + 39},
      {p.left + 24, y + 39, text_right, y + 56},
      main,
      second,
      {p.left + 24, y + 62, p.right - 24, y + 63},
  };
}

SettingsStatusRects settings_status_rects(const Rect& p) {
  const auto line = [&p](double top, double bottom) {
    return Rect{p.left + 24, p.top + top, p.right - 24, p.top + bottom};
  };
  // Follows the four setting rows, the last of which closes with its line at 351. These heights
  // are fixed and do not shrink with the panel.
  return {line(364, 386), line(404, 426), line(432, 454), line(468, 494)};
}

SettingsButtons settings_buttons(const Rect& p) {
  // Button places come from the row layout itself rather than being repeated here, so both stay
  // equal when a row moves.
  const SettingsRowRects hotkey = settings_row_rects(p, 1, true);
  const SettingsRowRects console = settings_row_rects(p, 3, true);
  return {
      {p.right - 50, p.top + 14, p.right - 18, p.top + 46},
      settings_row_rects(p, 0, false).main_button,
      hotkey.main_button,
      hotkey.second_button,
      settings_row_rects(p, 2, false).main_button,
      console.main_button,
      console.second_button,
  };
}

MyComplaintsButtons my_complaints_buttons(const Rect& p) {
  return {{p.right - 50, p.top + 14, p.right - 18, p.top + 46},
          {p.right - 166, p.top + 480, p.right - 24, p.top + 514}};
}

Rect my_complaints_message_rect(const Rect& p) {
  return {p.left + 24, p.top + 76, p.right - 24, p.top + 110};
}

MyComplaintItemRects my_complaint_item_rects(const Rect& p, std::size_t index) {
  const double y = p.top + 68 + 57 * static_cast<double>(index);
  // The upper line is shared 45 to 55 within the margins: in a panel 700 wide the split lies at
  // 317.4, and the left text ends 8 before it.
  const double split = p.left + 24 + (p.width() - 48) * 0.45;
  return {
      {p.left + 18, y - 3, p.right - 18, y + 50},
      {p.left + 24, y, split - 8, y + 22},
      {split, y, p.right - 24, y + 22},
      {p.left + 24, y + 24, p.right - 24, y + 48},
  };
}

FeedbackControls feedback_controls(const Rect& p) {
  // The text field grows with the popover, 114 high in one of 220, while the lower line stays at
  // the bottom. The text there ends 10 before the button.
  return {{p.left + 16, p.top + 48, p.right - 16, p.bottom - 58},
          {p.right - 116, p.bottom - 46, p.right - 16, p.bottom - 12},
          {p.left + 16, p.bottom - 42, p.right - 126, p.bottom - 14}};
}

Rect feedback_typed_rect(const Rect& p) {
  const Rect field = feedback_controls(p).text;
  return {field.left + 10, field.top + 8, field.right - 10, field.bottom - 8};
}

Rect changelog_version_rect(const Rect& p) {
  return {p.left + 16, p.top + 42, p.right - 16, p.top + 62};
}

Rect changelog_item_rect(const Rect& p, std::size_t index) {
  // Three items end at 134, inside the changelog popover's height of 150.
  const double top = p.top + 68 + 22 * static_cast<double>(index);
  return {p.left + 16, top, p.right - 16, top + 22};
}

DetailsHeadRects details_head_rects(const Rect& p) {
  // The lines beside the picture, which ends at 176, start 18 to its right.
  const auto beside = [&p](double top, double bottom) {
    return Rect{p.left + 194, p.top + top, p.right - 32, p.top + bottom};
  };
  return {
      {p.left + 20, p.top + 20, p.left + 94, p.top + 46},
      {p.left + 32, p.top + 62, p.left + 176, p.top + 143},
      beside(70, 98),
      beside(101, 125),
      beside(124, 143),
  };
}

DetailsControls details_controls(const Rect& p, std::size_t recent_hero_count) {
  // The lower part moves down with the recent heroes: it starts at 459 without any and at 563 with
  // three, just below the third line's end at 556.
  const double box_top = p.top + 459 + details_recent_heroes_room(recent_hero_count);
  // Both arguments are distances from the panel's right edge, so the left one is the larger. The
  // three buttons are 58 wide and 4 apart.
  const auto note_button = [&](double left, double right) {
    return Rect{p.right - left, box_top + 22, p.right - right, box_top + 54};
  };
  return {
      {p.left + 20, p.top + 18, p.left + 92, p.top + 48},
      {p.right - 360, box_top, p.right - 32, box_top + 58},
      note_button(218, 160),
      note_button(156, 98),
      note_button(94, 36),
      {p.right - 148, box_top + 70, p.right - 20, box_top + 106},
  };
}

namespace {

// The top of the stat tiles, under the details' head; the sections below are laid out from it.
double details_sections_top(const Rect& p) {
  // 22 below the picture in the head. Moving it moves the tiles, form, pool and recent heroes, but
  // not details_controls(), which counts from the panel's top.
  return p.top + 165;
}

}  // namespace

DetailsTileRects details_tile_rects(const Rect& p, std::size_t index) {
  const double s = details_sections_top(p);
  // Four tiles between margins of 32 with gaps of 2: 342.5 each in a panel 1440 wide, the last
  // ending at 1408. The rectangles inside a tile partly overlap, so they serve different contents
  // rather than one tile at once.
  const double tw = (p.width() - 64 - 6) / 4;
  const double x = p.left + 32 + static_cast<double>(index) * (tw + 2);
  return {{x, s, x + tw, s + 68},
          {x + 10, s + 8, x + tw - 10, s + 24},
          {x + 10, s + 31, x + tw - 10, s + 55},
          {x + tw / 2 - 21, s + 25, x + tw / 2 + 21, s + 67},
          {x + 10, s + 26, x + tw - 10, s + 44},
          {x + 10, s + 45, x + tw - 10, s + 63}};
}

DetailsFormRects details_form_rects(const Rect& p) {
  const double s = details_sections_top(p);
  const double l = p.left;
  return {{l + 32, s + 88, l + 220, s + 108},
          {l + 32, s + 115, l + 360, s + 138},
          {l + 380, s + 115, l + 650, s + 138},
          {l + 680, s + 115, p.right - 32, s + 138}};
}

DetailsPoolRects details_pool_rects(const Rect& p) {
  const double s = details_sections_top(p);
  // The second rectangle starts about where the heroes of details_pool_hero_rects() do and so
  // takes their place.
  return {{p.left + 32, s + 160, p.right - 32, s + 180},
          {p.left + 32, s + 191, p.right - 32, s + 214}};
}

DetailsPoolHeroRects details_pool_hero_rects(const Rect& p, std::size_t index) {
  const double s = details_sections_top(p);
  // Three columns between margins of 32 with gaps of 4: in a panel 1440 wide each is 456, starting
  // at 32, 492 and 952.
  const double pw = (p.width() - 72) / 3;
  const double x = p.left + 32 + static_cast<double>(index) * (pw + 4);
  return {{x, s + 188, x + 104, s + 246},
          {x + 114, s + 191, x + pw - 8, s + 212},
          {x + 114, s + 217, x + pw - 8, s + 238}};
}

Rect details_recent_caption_rect(const Rect& p) {
  const double s = details_sections_top(p);
  return {p.left + 32, s + 266, p.right - 32, s + 286};
}

RecentHeroRects details_recent_hero_rects(const Rect& p, std::size_t index) {
  const double l = p.left;
  const double r = p.right;
  // The first line starts 5 below the caption's end. The index should be below
  // details_recent_heroes_shown(), as room is kept for no more lines.
  const double y = details_sections_top(p) + 291 + kRecentHeroLine * static_cast<double>(index);
  return {{l + 32, y + 2, l + 86, y + 32},
          {l + 96, y + 7, r - 218, y + 29},
          {r - 210, y + 7, r - 150, y + 29},
          {r - 150, y + 7, r - 88, y + 29},
          {r - 88, y + 7, r - 32, y + 29}};
}

DetailsLowerRects details_lower_rects(const Rect& p, std::size_t recent_hero_count,
                                      bool note_editing) {
  const double l = p.left;
  const double r = p.right;
  // Taken from the note box, so the count passed here must be the one given to details_controls(),
  // or texts and buttons would part.
  const double y0 = details_controls(p, recent_hero_count).note_box.top;
  // While editing, the note's text ends 14 before the first of the three note buttons, which
  // starts 218 from the right edge; otherwise it may run further.
  const double note_right = note_editing ? r - 232 : r - 92;
  return {{l + 32, y0, r - 370, y0 + 58},          {l + 44, y0 + 7, r - 382, y0 + 22},
          {l + 44, y0 + 25, r - 382, y0 + 50},     {r - 348, y0 + 7, r - 44, y0 + 22},
          {r - 348, y0 + 25, note_right, y0 + 50}, {r - 104, y0 + 25, r - 44, y0 + 50},
          {r - 348, y0 + 43, note_right, y0 + 56}};
}

}  // namespace orlu::native_overlay
