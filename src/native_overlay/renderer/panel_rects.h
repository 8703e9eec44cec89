// Where the overlay's panels, rows and buttons lie, from the client size W x H in DIP. The
// drawing and the hit map both take their rectangles from here, so what is drawn is what is hit.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "native_overlay/renderer/overlay_view.h"
#include "support/geometry.h"

namespace orlu::native_overlay {

struct ClientSize {
  double width = 0;
  double height = 0;
  friend constexpr bool operator==(const ClientSize&, const ClientSize&) = default;
};

// A round mark: its centre and radius.
struct Dot {
  double x, y, radius;
};

inline constexpr Rect kToggleSquare{200, 10, 242, 52};

// The room the whole layout needs: the main panel at its full 798 DIP with the toggle above it and
// 20 DIP below it, and wide enough that the roster's columns keep their contents apart.
inline constexpr ClientSize kLayoutRoom{1320, 878};
// The smallest scale, in pixels per layout DIP, at which the smallest text (9 DIP) stays readable.
inline constexpr double kSmallestLayoutScale = 0.8;

// Pixels per layout DIP for a client of `width` x `height` pixels at `device_scale` pixels per
// DIP: the device scale, made smaller where the client in DIP is smaller than kLayoutRoom so that
// the whole layout fits, but never below kSmallestLayoutScale (below it the layout is laid out
// for the smaller client as it is, and what does not fit is cut). The overlay draws and
// hit-tests everything, the toggle included, at this scale.
double layout_scale(double width, double height, double device_scale);
// The client in layout DIP at that scale.
ClientSize layout_client(double width, double height, double device_scale);
inline constexpr std::size_t kRowsPerTeam = 5;

enum class Team : std::uint8_t { kRadiant, kDire };
enum class FooterButton : std::uint8_t { kChangelog, kChannelLink, kFeedback, kUpdate };

Rect main_panel_rect(ClientSize client);
// Grows with the card's recent heroes; without a card it is the main panel.
Rect details_panel_rect(ClientSize client, const OverlayPlayerRow* card);
// How many of `count` recent heroes the details show (three at most, a line of 34 DIP each), and
// the room their lines take above the lower boxes (none without heroes).
std::size_t details_recent_heroes_shown(std::size_t count);
double details_recent_heroes_room(std::size_t count);
Rect complaint_panel_rect(ClientSize client);
Rect settings_panel_rect(ClientSize client);
Rect my_complaints_panel_rect(ClientSize client);
Rect search_popover_rect(ClientSize client, NativeRegistrySearchStatus status,
                         std::size_t result_count);
Rect footer_button_rect(ClientSize client, FooterButton button);
// None while the footer's popover is closed.
std::optional<Rect> footer_popover_rect(ClientSize client, NativeFooterPopover popover);
// The expanded card's popup beside its anchor (the row's form cell), for n recent heroes.
Rect card_popup_rect(ClientSize client, const Rect& anchor, std::size_t recent_hero_count);
Rect compact_status_card_rect(ClientSize client);

// The card popup's texts: its title and subtitle, the four column titles over the recent heroes,
// the line shown without heroes and the count of those not shown, at the bottom.
struct CardPopupRects {
  Rect title;
  Rect subtitle;
  std::array<Rect, 4> column_titles;  // hero, games, record, win rate
  Rect empty_line;
  Rect more_line;
};
CardPopupRects card_popup_rects(const Rect& popup);
// How many recent heroes' lines fit the popup.
std::size_t card_popup_visible_heroes(const Rect& popup);
// A recent hero's line: its picture, name, games, record and win rate.
struct RecentHeroRects {
  Rect image;
  Rect name;
  Rect games;
  Rect record;
  Rect winrate;
};
// Recent hero i's line in the card popup, under the column titles.
RecentHeroRects card_popup_hero_rects(const Rect& popup, std::size_t index);

// The status card's box under its header, with the dot, the status and the hint inside it.
struct StatusCardRects {
  Rect box;
  Dot dot;
  Rect status;
  Rect hint;
};
StatusCardRects status_card_rects(const Rect& card);
// The small card shown without any state, with its title and line.
struct NoStateCardRects {
  Rect card;
  Rect title;
  Rect line;
};
NoStateCardRects no_state_card_rects(ClientSize client);

// The main panel's header and the session view's current-match card.
struct HeaderRects {
  Rect home_tab;
  Rect match_tab;
  Rect search_button;
  Rect my_complaints_button;
  Rect settings_button;
  Rect table_header;
  Rect current_match_card;
};
HeaderRects header_rects(const Rect& main_panel);

// Row i (0 to 4) of a team in the match view, from x0 = L + 18 to x1 = R - 18.
Rect roster_row_rect(const Rect& main_panel, Team team, std::size_t index);
// A row's column edges: hero | player | 14-day stats | rank | hero pool | complaints. The
// complaints column takes 13 % (out of the player column's spare room), so that the longest
// registry status stands whole on its line with the count under it.
struct RowColumns {
  double x0, x1, c1, c2, c3, c4, c5;
  explicit RowColumns(const Rect& row)
      : x0(row.left),
        x1(row.right),
        c1(at(0.09)),
        c2(at(0.37)),
        c3(at(0.53)),
        c4(at(0.62)),
        c5(at(0.87)) {}
  double at(double share) const { return x0 + share * (x1 - x0); }
  double edges(int i) const {
    const double all[5] = {c1, c2, c3, c4, c5};
    return all[i];
  }
};
// The band that toggles the row's card (its form column) and its complaint button.
Rect card_toggle_band(const Rect& row);
Rect row_complaint_button(const Rect& row);
// The tiles of up to five hero-pool entries, and the strip around them (none without heroes).
std::vector<Rect> hero_strip_tiles(const Rect& row, std::size_t hero_count);
std::optional<Rect> hero_strip_bounds(const Rect& row, std::size_t hero_count);
// The two placeholder boxes of a hidden profile that has no form and no hero pool, else none.
struct HiddenProfileBoxes {
  Rect form;
  Rect pool;
};
std::optional<HiddenProfileBoxes> hidden_profile_boxes(const Rect& row,
                                                       const OverlayPlayerRow& player);

// The main panel's backdrop: its body, the header band over its top and the inner border.
struct MainPanelBackdrop {
  Rect body;
  Rect header_band;
  Rect inner_border;
};
MainPanelBackdrop main_panel_backdrop(const Rect& main_panel);
// The glyph, the product name and its tagline at the top left of the main panel, and the smaller
// ones of the status card and the session view.
struct AppHeaderRects {
  Rect glyph;
  Rect title;
  Rect tagline;
};
AppHeaderRects app_header_rects(const Rect& main_panel);
AppHeaderRects compact_app_header_rects(const Rect& card);

// The roster's column titles over the first row, with the dividers between them.
struct TableHeaderRects {
  Rect band;
  Rect rule;
  std::array<Rect, 5> dividers;
  std::array<Rect, 6> titles;  // hero, player, 14-day stats, rank, hero pool, complaints
};
TableHeaderRects table_header_rects(const Rect& main_panel);
// A team's band over its first row: its colour dot and name, and for the dire the rule above it.
struct TeamHeaderRects {
  Rect band;
  Rect rule;
  Dot dot;
  Rect name;
};
TeamHeaderRects team_header_rects(const Rect& main_panel, Team team);
// The lines drawn along a roster row's top (when filled) and under it.
struct RowEdges {
  Rect top_line;
  Rect bottom_line;
};
RowEdges row_edges(const Rect& row);

// What a roster row draws in its cells, left to right: the column dividers; the hero's picture;
// the player's name, hero, friend badge (its box, caption and friend) and note; the form cell's
// loading line, summary and last results; the rank's badge and the whole rank cell; the pool's
// message; and the complaint lines over the complaint button: the registry status, and the count
// under it (the count alone on the first line when there is no status).
struct RowRects {
  std::array<Rect, 5> dividers;
  Rect hero;
  Rect nickname;
  Rect hero_name;
  Rect friend_badge;
  Rect friend_caption;
  Rect friend_name;
  Rect note;  // beside the friend badge when there is one
  Rect form_loading;
  Rect form_summary;
  Rect form_results;
  Rect rank_badge;
  Rect rank_cell;
  Rect pool_message;
  Rect complaint_status;
  Rect complaint_count;
};
RowRects row_rects(const Rect& row, bool friend_badge);
// The largest square centred in a box (an avatar in the hero's place).
Rect centred_square(const Rect& box);
// Encounter line i in the player cell: its label, the games and the win rate.
struct EncounterLineRects {
  Rect label;
  Rect games;
  Rect winrate;
};
EncounterLineRects encounter_line_rects(const Rect& row, std::size_t index);
// The stats under a hero-pool tile.
Rect hero_tile_stats_rect(const Rect& row, const Rect& tile);

// The footer bar under the rows: its band and top rule, the link labels inside their buttons,
// and the update line with its dot (the line starts after the dot when there is one).
struct FooterBarRects {
  Rect band;
  Rect rule;
  Rect changelog_label;
  Rect channel_link_label;
  Rect feedback_label;
  Dot update_dot;
  Rect update_label;
  Rect update_label_after_dot;
};
FooterBarRects footer_bar_rects(ClientSize client);

// The session view under its header: the heading over the current-match card (the header's
// current_match_card) and the card's two lines; the session box (its caption, the match count,
// the time open and the status) beside the profile box (its caption, name, rank and avatar line);
// the recent matches' caption and the line shown without any.
struct SessionRects {
  Rect heading;
  Rect current_title;
  Rect current_subtitle;
  Rect session_box;
  Rect session_caption;
  Rect match_count;
  Rect duration;
  Rect status;
  Rect profile_box;
  Rect profile_caption;
  Rect profile_name;
  Rect profile_rank;
  Rect profile_avatar;
  Rect recent_caption;
  Rect recent_empty;
};
SessionRects session_rects(const Rect& main_panel);
// Recent match i's row (0 to 4), with the match and its status in it.
struct SessionMatchRects {
  Rect row;
  Rect match;
  Rect status;
};
SessionMatchRects session_match_rects(const Rect& main_panel, std::size_t index);
// Coming-soon card k (0 to 2) along the panel's bottom, with its title and subtitle.
struct ComingSoonRects {
  Rect card;
  Rect title;
  Rect subtitle;
};
ComingSoonRects coming_soon_rects(const Rect& main_panel, std::size_t index);

struct ComplaintControls {
  Rect description;
  Rect evidence_url;
  Rect message;  // between the evidence link field and the buttons
  Rect cancel;
  Rect submit;  // also the close button after success
};
ComplaintControls complaint_controls(const Rect& panel);
// The form's texts: its heading and the player's name, the success message, the captions over
// the categories, the description and the evidence link, and the typed texts inside the fields.
struct ComplaintTexts {
  Rect heading;
  Rect target;
  Rect success;
  Rect category_caption;
  Rect description_caption;
  Rect description;
  Rect evidence_caption;
  Rect evidence_url;
};
ComplaintTexts complaint_texts(const Rect& panel);
// Category option i, two per line.
Rect complaint_option_rect(const Rect& panel, std::size_t index);

struct SearchControls {
  Rect query;
  Rect submit;
};
SearchControls search_controls(const Rect& popover);
Rect search_result_rect(const Rect& popover, std::size_t index);
// Result j's row and its texts: the name, the Dota ID and the identity on the first line, the
// complaint line on the second.
struct SearchResultRects {
  Rect row;
  Rect nickname;
  Rect dota_id;
  Rect identity;
  Rect complaints;
};
SearchResultRects search_result_rects(const Rect& popover, std::size_t index);
// The popover's title, the typed query inside its field, and the line under the field while
// searching or with a message.
struct SearchTexts {
  Rect title;
  Rect query;
  Rect loading;
  Rect message;
};
SearchTexts search_texts(const Rect& popover);

// A panel's title: beside the close button on the settings and own complaints panels, alone
// on the footer's popovers.
Rect side_panel_title_rect(const Rect& panel);
Rect popover_title_rect(const Rect& popover);

// Settings row k (0 to 3), 72 DIP apart from 72 below the panel's top: its label, value and
// error line one under the other on the left, ending before its buttons, which sit in the middle
// of the row on the right; the separator runs under the row.
struct SettingsRowRects {
  Rect label;
  Rect value;
  Rect error;
  Rect main_button;
  Rect second_button;
  Rect separator;
};
SettingsRowRects settings_row_rects(const Rect& panel, int row, bool second_button);
// The status lines under the rows.
struct SettingsStatusRects {
  Rect version;
  Rect match_summary;
  Rect console_path;
  Rect gsi_summary;
};
SettingsStatusRects settings_status_rects(const Rect& panel);

struct SettingsButtons {
  Rect close;
  Rect copy_id;
  Rect hotkey_change;
  Rect hotkey_reset;
  Rect update;
  Rect console_reread;
  Rect console_path;  // edit, or save while editing
};
SettingsButtons settings_buttons(const Rect& panel);

struct MyComplaintsButtons {
  Rect close;
  Rect retry;
};
MyComplaintsButtons my_complaints_buttons(const Rect& panel);
// The line shown instead of the list while loading, empty or failed.
Rect my_complaints_message_rect(const Rect& panel);

// Own complaint i: its row, and in it the target with its Dota ID at the left of the first line,
// the date with the match at its right, and the category, status, description and moderation
// comment on the second line.
struct MyComplaintItemRects {
  Rect row;
  Rect target;
  Rect when;
  Rect details;
};
MyComplaintItemRects my_complaint_item_rects(const Rect& panel, std::size_t index);

struct FeedbackControls {
  Rect text;
  Rect send;
  Rect message;  // left of the send button
};
FeedbackControls feedback_controls(const Rect& popover);
// The typed text inside the feedback field.
Rect feedback_typed_rect(const Rect& popover);
// The changelog's version line and its item i (0 to 2) under the title.
Rect changelog_version_rect(const Rect& popover);
Rect changelog_item_rect(const Rect& popover, std::size_t index);

struct DetailsControls {
  Rect back;
  Rect note_box;
  Rect note_save;
  Rect note_delete;
  Rect note_cancel;
  Rect complaint;
};
DetailsControls details_controls(const Rect& panel, std::size_t recent_hero_count);
// The details' head: the back label, the hero's picture and the three lines beside it.
struct DetailsHeadRects {
  Rect back_label;
  Rect hero;
  Rect nickname;
  Rect hero_line;
  Rect identity;
};
DetailsHeadRects details_head_rects(const Rect& panel);

// The details' sections under the head, top down. Stat tile i (0 to 3): its box, label and value,
// the rank badge in its place on the rank tile, and the ORLU tile's two lines in the value's place
// (the registry status, the count under it).
struct DetailsTileRects {
  Rect box;
  Rect label;
  Rect value;
  Rect badge;
  Rect status_line;
  Rect count_line;
};
DetailsTileRects details_tile_rects(const Rect& panel, std::size_t index);
// The 14-day stats: the caption, the form line, the classification and the last results.
struct DetailsFormRects {
  Rect caption;
  Rect line;
  Rect classification;
  Rect results;
};
DetailsFormRects details_form_rects(const Rect& panel);
// The hero pool's caption and the message shown without heroes.
struct DetailsPoolRects {
  Rect caption;
  Rect message;
};
DetailsPoolRects details_pool_rects(const Rect& panel);
// Hero-pool entry i (0 to 2): its picture, name and stats.
struct DetailsPoolHeroRects {
  Rect image;
  Rect name;
  Rect stats;
};
DetailsPoolHeroRects details_pool_hero_rects(const Rect& panel, std::size_t index);
// The recent heroes' caption, and recent hero i's line (0 to 2) under it.
Rect details_recent_caption_rect(const Rect& panel);
RecentHeroRects details_recent_hero_rects(const Rect& panel, std::size_t index);
// The lower boxes' texts: the encounters box with its caption and text; in the note box (see
// details_controls) its caption, the note or the draft (narrower while editing, beside the note's
// buttons), the edit label and the note's message under the text.
struct DetailsLowerRects {
  Rect encounters_box;
  Rect encounters_caption;
  Rect encounters_text;
  Rect note_caption;
  Rect note_text;
  Rect edit_label;
  Rect note_message;
};
DetailsLowerRects details_lower_rects(const Rect& panel, std::size_t recent_hero_count,
                                      bool note_editing);

}  // namespace orlu::native_overlay
