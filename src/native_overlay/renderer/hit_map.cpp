/*
 * Builds the overlay's ordered list of clickable rectangles and answers questions about it. The
 * builder asks choose_overlay_screen which scene and panels are up, then appends entries from the
 * topmost control down, each with a kind and sometimes a text. hit_test scans that list from the
 * front, so the order of the add calls decides which of two overlapping controls gets a click. The
 * region functions turn the same entries into rectangles in DIP or whole pixels, where order does
 * not matter. The pixel functions repeat the division by scale that defines a pixel's point, so
 * that region and hit test agree at the edges.
 */
#include "native_overlay/renderer/hit_map.h"

#include <array>
#include <cmath>

#include "native_overlay/renderer/view_texts.h"

namespace orlu::native_overlay {
namespace {

// These become the text of the kComplaintField entries. They view string literals, so unlike row
// keys they do not depend on the lifetime of the input.
constexpr std::string_view kDescriptionField = "description";
constexpr std::string_view kEvidenceField = "evidence_url";

// Good for one build() call: the list is moved out at the end, and main_ is set only once a view
// is known to exist. The input is held by reference and must outlive the builder.
class HitListBuilder {
 public:
  // The reserve only avoids early reallocations; it is not a limit on the number of entries.
  explicit HitListBuilder(const OverlayLayoutInput& input) : in_(input) { hits_.reserve(48); }

  HitList build() {
    // Added first so that it wins over every later entry, including those that cover everything.
    // When the overlay is collapsed or has no view it is the only entry.
    add(kToggleSquare, HitKind::kToggleExpanded);
    if (!in_.expanded || in_.view == nullptr) {
      // hits_ is a member, so returning it without std::move would copy the list.
      return std::move(hits_);
    }
    const OverlayView& view = *in_.view;
    // Must be set before add_screen, whose header, card and row rectangles are all measured from
    // it.
    main_ = main_panel_rect(in_.client);
    const OverlayScreen screen =
        choose_overlay_screen(&view, in_.details_key, in_.expanded_card_key, in_.session_view);
    switch (screen.scene) {
      case OverlayScene::kNoState:
        break;
      case OverlayScene::kSearchAlone:
        add_search_popover(view.search);
        break;
      case OverlayScene::kSession:
      case OverlayScene::kMatch:
        add_screen(view, screen);
        break;
    }
    return std::move(hits_);
  }

 private:
  // The text is stored as a view, not copied, so callers pass literals or strings owned by the
  // view or the input.
  void add(const Rect& rect, HitKind kind, std::string_view text = {}) {
    hits_.push_back({rect, kind, text});
  }

  // Top down: the panel drawn on top, or else the complaint form, the details panel and the
  // expanded card; then the scene's own controls. The header and the footer's buttons come
  // before an open panel's area, which covers neither of them.
  void add_screen(const OverlayView& view, const OverlayScreen& screen) {
    const bool match = screen.scene == OverlayScene::kMatch;
    const bool ready = view.lifecycle_state == NativeOverlayLifecycleState::kReady;
    // Goes ahead of everything else in the scene so the form wins where it overlaps. There is no
    // return here: points outside the form still reach the entries added below.
    if (screen.complaint_form && screen.top == OverlayTopPanel::kNone) {
      add_complaint_panel(view.complaint);
    }
    if (screen.details) {
      // The dereference relies on screen.details being set only when the input has a details key.
      add_details(view, *in_.details_key);
      // With a card expanded as well, any point that misses the entries above collapses it, so the
      // details panel's empty parts no longer let clicks through.
      if (screen.card_popup) {
        add(kEverywhere, HitKind::kCollapseCard);
      }
      return;
    }
    add_header(view);
    // The footer is drawn only under the match view.
    if (match && ready) {
      add_footer_buttons();
    }
    // An open panel returns at once because its builder normally ends with an entry covering
    // everything, behind which rows could not be reached.
    switch (screen.top) {
      case OverlayTopPanel::kChangelog:
      case OverlayTopPanel::kFeedback:
        add_footer_popover(view.footer);
        return;
      case OverlayTopPanel::kMyComplaints:
        add_my_complaints_panel(view.my_complaints);
        return;
      case OverlayTopPanel::kSettings:
        add_settings_panel(view.settings);
        return;
      case OverlayTopPanel::kSearch:
        add_search_popover(view.search);
        return;
      case OverlayTopPanel::kNone:
      case OverlayTopPanel::kStatusCard:
        break;
    }
    if (!match) {
      // The session scene has no player rows; past the header, only the card of a tracked match
      // takes clicks.
      if (in_.tracked_match_id) {
        add(header_rects(main_).current_match_card, HitKind::kMatchTab);
      }
      return;
    }
    // While a card is expanded a click anywhere else collapses it.
    if (screen.card_popup) {
      // The header and footer entries were added earlier, so they keep working while a card is
      // expanded. Rows added after this one would never be hit.
      add(kEverywhere, HitKind::kCollapseCard);
      return;
    }
    add_rows(view.radiant_rows, Team::kRadiant);
    add_rows(view.dire_rows, Team::kDire);
  }

  // The search, settings and complaints buttons are toggles: kClosed gives the opening kind and
  // any other status the closing one. The match tab takes clicks only while a match is tracked.
  void add_header(const OverlayView& view) {
    const HeaderRects header = header_rects(main_);
    add(header.home_tab, HitKind::kSessionTab);
    if (in_.tracked_match_id) {
      add(header.match_tab, HitKind::kMatchTab);
    }
    add(header.search_button, view.search.status == NativeRegistrySearchStatus::kClosed
                                  ? HitKind::kSearchOpen
                                  : HitKind::kSearchClose);
    add(header.settings_button, view.settings.status == NativeSettingsStatus::kClosed
                                    ? HitKind::kSettingsOpen
                                    : HitKind::kSettingsClose);
    add(header.my_complaints_button, view.my_complaints.status == NativeMyComplaintsStatus::kClosed
                                         ? HitKind::kMyComplaintsOpen
                                         : HitKind::kMyComplaintsClose);
  }

  // The live controls depend on the status. After success the submit button's rectangle cancels
  // instead, while submitting only cancel remains, and in the other states the options and fields
  // are live too.
  void add_complaint_panel(const NativeComplaintState& complaint) {
    const Rect panel = complaint_panel_rect(in_.client);
    const ComplaintControls controls = complaint_controls(panel);
    if (complaint.status == NativeComplaintStatus::kSuccess) {
      add(controls.submit, HitKind::kComplaintCancel);
      add(panel, HitKind::kComplaintPanel);
      return;
    }
    add(controls.cancel, HitKind::kComplaintCancel);
    if (complaint.status != NativeComplaintStatus::kSubmitting) {
      add(controls.submit, HitKind::kComplaintSubmit);
      // The index selects the rectangle and the value travels as the text, so the order of options
      // must be the order in which they are drawn.
      for (std::size_t i = 0; i < complaint.options.size(); ++i) {
        add(complaint_option_rect(panel, i), HitKind::kComplaintCategoryOption,
            complaint.options[i].value);
      }
      add(controls.description, HitKind::kComplaintField, kDescriptionField);
      add(controls.evidence_url, HitKind::kComplaintField, kEvidenceField);
    }
    // Comes last so that it catches only clicks that miss the controls. No dismiss entry follows,
    // unlike in the popovers below.
    add(panel, HitKind::kComplaintPanel);
  }

  // Each of the open panels takes the whole client area: outside itself a click dismisses it.
  void add_search_popover(const NativeRegistrySearchState& search) {
    // The popover's rectangle depends on the status and the number of results, so both must come
    // from the same state as the result entries.
    const Rect popover = search_popover_rect(in_.client, search.status, search.results.size());
    const SearchControls controls = search_controls(popover);
    add(controls.query, HitKind::kSearchField);
    add(controls.submit, HitKind::kSearchSubmit);
    for (std::size_t j = 0; j < search.results.size(); ++j) {
      add(search_result_rect(popover, j), HitKind::kSearchResult, search.results[j].key);
    }
    add(popover, HitKind::kSearchPanel);
    add(kEverywhere, HitKind::kPanelDismiss);
  }

  void add_settings_panel(const NativeSettingsState& settings) {
    const Rect panel = settings_panel_rect(in_.client);
    const SettingsButtons buttons = settings_buttons(panel);
    add(buttons.close, HitKind::kSettingsClose);
    add(buttons.copy_id, HitKind::kSettingsCopyId);
    add(buttons.hotkey_change, HitKind::kSettingsHotkeyChange);
    add(buttons.hotkey_reset, HitKind::kSettingsHotkeyReset);
    // A disabled update button is drawn but only belongs to the panel.
    add(buttons.update, update_button_label(settings.update_status).enabled
                            ? HitKind::kSettingsUpdateCheck
                            : HitKind::kSettingsPanel);
    add(buttons.console_reread, HitKind::kSettingsConsoleReread);
    // One button has two meanings: it saves while the path is being edited and otherwise starts
    // the edit.
    add(buttons.console_path, settings.console_path_editing ? HitKind::kSettingsConsolePathSave
                                                            : HitKind::kSettingsConsolePathEdit);
    add(panel, HitKind::kSettingsPanel);
    add(kEverywhere, HitKind::kPanelDismiss);
  }

  void add_my_complaints_panel(const NativeMyComplaintsState& my_complaints) {
    const Rect panel = my_complaints_panel_rect(in_.client);
    const MyComplaintsButtons buttons = my_complaints_buttons(panel);
    add(buttons.close, HitKind::kMyComplaintsClose);
    // In the other states a click at the retry button's place falls through to the panel entry.
    if (my_complaints.status == NativeMyComplaintsStatus::kError) {
      add(buttons.retry, HitKind::kMyComplaintsRetry);
    }
    add(panel, HitKind::kMyComplaintsPanel);
    add(kEverywhere, HitKind::kPanelDismiss);
  }

  void add_details(const OverlayView& view, std::string_view key) {
    const OverlayPlayerRow* card = player_card_for_key(view, key);
    // A key without a card adds nothing, not even a back button.
    if (card == nullptr) {
      return;
    }
    // Only the panel takes clicks: its empty parts and the space around it pass them through.
    const Rect panel = details_panel_rect(in_.client, card);
    // The number of recent heroes is part of the layout, so the controls' positions can change
    // with it.
    const DetailsControls controls = details_controls(panel, card->recent_heroes.size());
    // Cuts each control to the panel, so a part that sticks out past its edge takes no clicks.
    const auto add_inside = [&](const Rect& rect, HitKind kind, std::string_view text = {}) {
      add(intersect(rect, panel), kind, text);
    };
    add_inside(controls.back, HitKind::kDetailsBack);
    // Notes need a dota_id. Without one the note box gets no entry, while the complaint button
    // below depends on its own flag.
    if (card->dota_id) {
      if (card->note_editing) {
        add_inside(controls.note_save, HitKind::kNoteSave, key);
        // Deleting is offered only when the row already has a note.
        if (!card->note.empty()) {
          add_inside(controls.note_delete, HitKind::kNoteDelete, key);
        }
        add_inside(controls.note_cancel, HitKind::kNoteCancel, key);
        add_inside(controls.note_box, HitKind::kNoteField, key);
      } else {
        add_inside(controls.note_box, HitKind::kNoteEdit, key);
      }
    }
    if (card->complaint_available) {
      add_inside(controls.complaint, HitKind::kOpenComplaint, key);
    }
  }

  void add_footer_buttons() {
    // Pairs each button with its hit kind. The rectangles come from the client area, not from
    // main_.
    static constexpr std::array<std::pair<FooterButton, HitKind>, 4> kButtons = {{
        {FooterButton::kChangelog, HitKind::kFooterChangelogToggle},
        {FooterButton::kChannelLink, HitKind::kFooterTelegram},
        {FooterButton::kFeedback, HitKind::kFooterFeedbackToggle},
        {FooterButton::kUpdate, HitKind::kFooterUpdate},
    }};
    for (const auto& [button, kind] : kButtons) {
      add(footer_button_rect(in_.client, button), kind);
    }
  }

  void add_footer_popover(const NativeFooterState& footer) {
    const std::optional<Rect> popover = footer_popover_rect(in_.client, footer.popover);
    if (!popover) {
      return;
    }
    // Text and send are live only in the feedback popover, and not during or after a successful
    // submission. Otherwise those points hit the popover itself.
    if (footer.popover == NativeFooterPopover::kFeedback &&
        footer.feedback_status != NativeFeedbackStatus::kSubmitting &&
        footer.feedback_status != NativeFeedbackStatus::kSuccess) {
      const FeedbackControls controls = feedback_controls(*popover);
      add(controls.text, HitKind::kFeedbackField);
      add(controls.send, HitKind::kFeedbackSubmit);
    }
    add(*popover, HitKind::kFooterPopover);
    add(kEverywhere, HitKind::kPanelDismiss);
  }

  // Rows take clicks only inside the main panel.
  void add_rows(const std::vector<OverlayPlayerRow>& rows, Team team) {
    // Rows beyond kRowsPerTeam have no place on the panel and get no entries, matching draw_team.
    // Empty slots get none either.
    for (std::size_t i = 0; i < rows.size() && i < kRowsPerTeam; ++i) {
      const OverlayPlayerRow& player = rows[i];
      const Rect row = intersect(roster_row_rect(main_, team, i), main_);
      if (player.complaint_available) {
        add(intersect(row_complaint_button(row), row), HitKind::kOpenComplaint, player.row_key);
      }
      add(intersect(card_toggle_band(row), row), HitKind::kToggleCard, player.row_key);
      // The whole row comes after its button and its toggle band; placed earlier it would take
      // their clicks.
      add(row, HitKind::kOpenDetails, player.row_key);
    }
  }

  const OverlayLayoutInput& in_;
  HitList hits_;
  Rect main_;
};

// Smallest pixel p in [0, count] with p / scale >= edge (count when there is none).
std::int32_t first_pixel_from(double edge, double scale, std::int32_t count) {
  // Written as a negation so that NaN, like zero and negative edges, ends here.
  if (!(edge > 0)) {
    return 0;
  }
  // Edge 10.5 at scale 1.5 gives 15.75, so the guess is 16: 16 / 1.5 is about 10.67 and inside,
  // while 15 / 1.5 is 10 and outside.
  const double guess = std::ceil(edge * scale);
  // Compared as a double before the cast, because converting an infinite or too large value to
  // int32 is undefined.
  if (!(guess < count)) {
    return count;
  }
  auto p = static_cast<std::int32_t>(guess);
  // Rounding in edge * scale can leave the guess slightly off. The two loops settle it with the
  // division that defines a pixel's point.
  while (p > 0 && (p - 1) / scale >= edge) {
    --p;
  }
  while (p < count && p / scale < edge) {
    ++p;
  }
  return p;
}

// Largest pixel p in [-1, count - 1] with p / scale <= edge (-1 when there is none).
std::int32_t last_pixel_to(double edge, double scale, std::int32_t count) {
  // A negative or NaN edge has no pixel at or before it. Zero passes, since pixel 0 lies exactly
  // on it.
  if (!(edge >= 0)) {
    return -1;
  }
  const double guess = std::floor(edge * scale);
  // The cap is applied before the cast, so an infinite edge gives the last pixel. A count of 0
  // gives -1 and skips both loops.
  auto p = guess < count - 1 ? static_cast<std::int32_t>(guess) : count - 1;
  while (p >= 0 && p / scale > edge) {
    --p;
  }
  while (p + 1 < count && (p + 1) / scale <= edge) {
    ++p;
  }
  return p;
}

}  // namespace

std::string_view hit_kind_name(HitKind kind) {
  // Expanded from the same macro list as the enum, so position and value stay in step. There is no
  // range check: kind must be a real enumerator.
  static constexpr std::array kNames = {
#define ORLU_HIT_KIND_NAME(name) std::string_view(#name),
      ORLU_OVERLAY_HIT_KINDS(ORLU_HIT_KIND_NAME)
#undef ORLU_HIT_KIND_NAME
  };
  return kNames[static_cast<std::size_t>(kind)];
}

HitList overlay_hit_list(const OverlayLayoutInput& input) {
  return HitListBuilder(input).build();
}

std::optional<OverlayHitTarget> hit_test(const HitList& hits, Point point) {
  for (const HitEntry& entry : hits) {
    if (entry.rect.contains(point)) {
      // Copies the text, so the target stays valid after the list and the view are gone.
      return OverlayHitTarget{entry.kind, std::string(entry.text)};
    }
  }
  return std::nullopt;
}

// Builds the whole list for a single point. To test several points against one state, build the
// list once and call hit_test.
std::optional<OverlayHitTarget> layout_overlay(const OverlayLayoutInput& input, Point point) {
  return hit_test(overlay_hit_list(input), point);
}

std::vector<Rect> input_region(const HitList& hits, ClientSize client) {
  const Rect area{0, 0, client.width, client.height};
  std::vector<Rect> region;
  for (const HitEntry& entry : hits) {
    const Rect cut = intersect(entry.rect, area);
    // Equal edges are kept because rectangles include both their edges: one of zero width still
    // holds points.
    if (cut.left <= cut.right && cut.top <= cut.bottom) {
      region.push_back(cut);
    }
  }
  return region;
}

std::optional<PixelRect> rect_pixels(const Rect& rect, std::int32_t width, std::int32_t height,
                                     double scale) {
  const std::int32_t left = first_pixel_from(rect.left, scale, width);
  const std::int32_t right = last_pixel_to(rect.right, scale, width);
  const std::int32_t top = first_pixel_from(rect.top, scale, height);
  const std::int32_t bottom = last_pixel_to(rect.bottom, scale, height);
  // A rectangle outside the client or between two pixels ends here. From 10.1 to 10.5 at scale 1
  // the first pixel is 11 and the last is 10.
  if (left > right || top > bottom) {
    return std::nullopt;
  }
  // Both ends are inclusive, hence the + 1. A span from 0 to 10 at scale 1.5 covers pixels 0 to
  // 15, a width of 16.
  return PixelRect{left, top, right - left + 1, bottom - top + 1};
}

std::vector<PixelRect> input_region_pixels(const HitList& hits, std::int32_t width,
                                           std::int32_t height, double scale) {
  // Overlapping boxes are not merged; the region is their union. The scale must be positive, as
  // every edge is found by dividing by it.
  std::vector<PixelRect> region;
  for (const HitEntry& entry : hits) {
    if (const std::optional<PixelRect> box = rect_pixels(entry.rect, width, height, scale)) {
      region.push_back(*box);
    }
  }
  return region;
}

}  // namespace orlu::native_overlay
