// What lies under a point of the overlay: one of its controls, some carrying a text (a row key, a
// details key, a category value, a complaint field name or a search result key).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlu::native_overlay {

// The controls in their fixed order (0 to 45).
// clang-format off
#define ORLU_OVERLAY_HIT_KINDS(X)                                                              \
  X(ToggleExpanded) X(SessionTab) X(MatchTab) X(OpenDetails) X(OpenComplaint) X(ToggleCard)    \
  X(CollapseCard) X(DetailsBack) X(NoteEdit) X(NoteField) X(NoteSave) X(NoteDelete)            \
  X(NoteCancel) X(ComplaintCategoryOption) X(ComplaintField) X(ComplaintSubmit)                \
  X(ComplaintCancel) X(ComplaintPanel) X(SearchOpen) X(SearchClose) X(SearchField)             \
  X(SearchSubmit) X(SearchResult) X(SearchPanel) X(SettingsOpen) X(SettingsClose)              \
  X(SettingsCopyId) X(SettingsHotkeyChange) X(SettingsHotkeyReset) X(SettingsUpdateCheck)      \
  X(SettingsConsoleReread) X(SettingsConsolePathEdit) X(SettingsConsolePathSave)               \
  X(SettingsPanel) X(MyComplaintsOpen) X(MyComplaintsClose) X(MyComplaintsRetry)               \
  X(MyComplaintsPanel) X(FooterChangelogToggle) X(FooterTelegram) X(FooterFeedbackToggle)      \
  X(FeedbackField) X(FeedbackSubmit) X(FooterUpdate) X(FooterPopover) X(PanelDismiss)
// clang-format on

enum class HitKind : std::uint8_t {
#define ORLU_HIT_KIND_ENUM(name) k##name,
  ORLU_OVERLAY_HIT_KINDS(ORLU_HIT_KIND_ENUM)
#undef ORLU_HIT_KIND_ENUM
};

// "ToggleExpanded", ...: for test output and diagnostics.
std::string_view hit_kind_name(HitKind kind);

struct OverlayHitTarget {
  HitKind kind = HitKind::kToggleExpanded;
  std::string text;  // empty for the controls that carry none
  friend bool operator==(const OverlayHitTarget&, const OverlayHitTarget&) = default;
};

}  // namespace orlu::native_overlay
