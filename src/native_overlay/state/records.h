// The overlay view-model: the NativeOverlayState record tree (layout version 18) that the page
// sends and the native overlay draws. Every record and enumeration is declared once below; the
// field list gives the struct's members, their order, and the object and array forms of reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/json_reader.h"

namespace orlu::native_overlay {

inline constexpr std::uint16_t kNativeOverlaySchemaVersion = 18;

// ---- Enumerations (texts in declared order; the first value is 0) ---------------------------

#define ORLU_NATIVE_OVERLAY_LIFECYCLE_STATE(X) \
  X(kNoMatch, "no_match")                      \
  X(kMatchDetected, "match_detected")          \
  X(kRosterLoading, "roster_loading")          \
  X(kWaitingIdentity, "waiting_identity")      \
  X(kReady, "ready")                           \
  X(kErrorRetrying, "error_retrying")
ORLU_JSON_ENUM(NativeOverlayLifecycleState, ORLU_NATIVE_OVERLAY_LIFECYCLE_STATE)

#define ORLU_NATIVE_STATS_VISIBILITY(X) \
  X(kPublic, "public")                  \
  X(kHidden, "hidden")                  \
  X(kUnavailable, "unavailable")
ORLU_JSON_ENUM(NativeStatsVisibility, ORLU_NATIVE_STATS_VISIBILITY)

#define ORLU_NATIVE_FRIEND_TEAM(X) \
  X(kRadiant, "radiant")           \
  X(kDire, "dire")
ORLU_JSON_ENUM(NativeFriendTeam, ORLU_NATIVE_FRIEND_TEAM)

#define ORLU_NATIVE_DATA_STATE(X) \
  X(kLoading, "loading")          \
  X(kReady, "ready")              \
  X(kUnavailable, "unavailable")
ORLU_JSON_ENUM(NativeDataState, ORLU_NATIVE_DATA_STATE)

#define ORLU_NATIVE_FORM_SOURCE(X) \
  X(kRanked14d, "ranked_14d")      \
  X(kLegacy7d, "legacy_7d")
ORLU_JSON_ENUM(NativeFormSource, ORLU_NATIVE_FORM_SOURCE)

#define ORLU_NATIVE_FORM_CLASSIFICATION(X) \
  X(kRuiner, "ruiner")                     \
  X(kPoor, "poor")                         \
  X(kAverage, "average")                   \
  X(kGood, "good")                         \
  X(kExcellent, "excellent")
ORLU_JSON_ENUM(NativeFormClassification, ORLU_NATIVE_FORM_CLASSIFICATION)

#define ORLU_NATIVE_COMPLAINT_STATUS(X) \
  X(kClosed, "closed")                  \
  X(kEditing, "editing")                \
  X(kSubmitting, "submitting")          \
  X(kSuccess, "success")                \
  X(kError, "error")
ORLU_JSON_ENUM(NativeComplaintStatus, ORLU_NATIVE_COMPLAINT_STATUS)

#define ORLU_NATIVE_REGISTRY_SEARCH_STATUS(X) \
  X(kClosed, "closed")                        \
  X(kEditing, "editing")                      \
  X(kLoading, "loading")                      \
  X(kResults, "results")                      \
  X(kEmpty, "empty")                          \
  X(kError, "error")
ORLU_JSON_ENUM(NativeRegistrySearchStatus, ORLU_NATIVE_REGISTRY_SEARCH_STATUS)

#define ORLU_NATIVE_SETTINGS_STATUS(X) \
  X(kClosed, "closed")                 \
  X(kOpen, "open")
ORLU_JSON_ENUM(NativeSettingsStatus, ORLU_NATIVE_SETTINGS_STATUS)

#define ORLU_NATIVE_MY_COMPLAINTS_STATUS(X) \
  X(kClosed, "closed")                      \
  X(kLoading, "loading")                    \
  X(kLoaded, "loaded")                      \
  X(kEmpty, "empty")                        \
  X(kError, "error")
ORLU_JSON_ENUM(NativeMyComplaintsStatus, ORLU_NATIVE_MY_COMPLAINTS_STATUS)

#define ORLU_NATIVE_FOOTER_POPOVER(X) \
  X(kClosed, "closed")                \
  X(kChangelog, "changelog")          \
  X(kFeedback, "feedback")
ORLU_JSON_ENUM(NativeFooterPopover, ORLU_NATIVE_FOOTER_POPOVER)

#define ORLU_NATIVE_FEEDBACK_STATUS(X)    \
  X(kIdle, "idle")                        \
  X(kEditing, "editing")                  \
  X(kSubmitting, "submitting")            \
  X(kSuccess, "success")                  \
  X(kValidationError, "validation_error") \
  X(kRateLimited, "rate_limited")         \
  X(kBlocked, "blocked")                  \
  X(kUnavailable, "unavailable")
ORLU_JSON_ENUM(NativeFeedbackStatus, ORLU_NATIVE_FEEDBACK_STATUS)

// ---- Records, leaves first (fields in declared order) --------------------------------------

using Text = std::string;
using Texts = std::vector<std::string>;

#define ORLU_NATIVE_HERO(X) \
  X(std::uint16_t, hero_id) \
  X(Text, display_name)     \
  X(Text, asset_key)
ORLU_JSON_RECORD(NativeHero, ORLU_NATIVE_HERO)

#define ORLU_NATIVE_POOL_HERO(X)    \
  X(std::uint16_t, hero_id)         \
  X(Text, display_name)             \
  X(std::optional<Text>, asset_key) \
  X(std::uint32_t, games)           \
  X(std::uint32_t, wins)            \
  X(std::uint32_t, losses)          \
  X(std::optional<float>, winrate)
ORLU_JSON_RECORD(NativePoolHero, ORLU_NATIVE_POOL_HERO)
using NativePoolHeroes = std::vector<NativePoolHero>;

#define ORLU_NATIVE_RANK_PRESENTATION(X)            \
  X(std::uint8_t, medal_tier)                       \
  X(std::optional<std::uint8_t>, stars)             \
  X(std::optional<std::uint32_t>, leaderboard_rank) \
  X(Text, medal_asset_key)                          \
  X(std::optional<Text>, stars_asset_key)
ORLU_JSON_RECORD(NativeRankPresentation, ORLU_NATIVE_RANK_PRESENTATION)

#define ORLU_NATIVE_FORM_SUMMARY(X)                              \
  X(NativeDataState, state)                                      \
  X(std::optional<NativeFormSource>, source)                     \
  X(bool, partial)                                               \
  X(std::uint32_t, games)                                        \
  X(std::uint32_t, wins)                                         \
  X(std::uint32_t, losses)                                       \
  X(std::optional<float>, winrate)                               \
  X(Text, summary)                                               \
  X(std::optional<NativeFormClassification>, classification_key) \
  X(Text, classification_label)                                  \
  X(Texts, recent_results)
ORLU_JSON_RECORD(NativeFormSummary, ORLU_NATIVE_FORM_SUMMARY)

#define ORLU_NATIVE_FRIEND_BADGE(X)    \
  X(std::uint32_t, relation_player_id) \
  X(Text, relation_nickname)           \
  X(NativeFriendTeam, relation_team)   \
  X(std::uint8_t, extra_count)
ORLU_JSON_RECORD(NativeFriendBadge, ORLU_NATIVE_FRIEND_BADGE)

#define ORLU_NATIVE_ENCOUNTER_SIDE(X) \
  X(std::uint32_t, games)             \
  X(std::uint32_t, wins)              \
  X(std::optional<double>, win_rate)
ORLU_JSON_RECORD(NativeEncounterSide, ORLU_NATIVE_ENCOUNTER_SIDE)

#define ORLU_NATIVE_ENCOUNTER_PEERS(X)            \
  X(std::optional<NativeEncounterSide>, together) \
  X(std::optional<NativeEncounterSide>, against)
ORLU_JSON_RECORD(NativeEncounterPeers, ORLU_NATIVE_ENCOUNTER_PEERS)

#define ORLU_NATIVE_ENCOUNTER_SUMMARY(X)        \
  X(std::optional<NativeEncounterPeers>, peers) \
  X(Text, summary)                              \
  X(Text, with_summary)                         \
  X(Text, against_summary)                      \
  X(Text, personal_tag)
ORLU_JSON_RECORD(NativeEncounterSummary, ORLU_NATIVE_ENCOUNTER_SUMMARY)

#define ORLU_NATIVE_PLAYER_ROW(X)                      \
  X(NativeStatsVisibility, stats_visibility)           \
  X(std::optional<NativeFriendBadge>, friend_badge)    \
  X(Text, row_key)                                     \
  X(std::optional<std::uint32_t>, dota_id)             \
  X(bool, identity_verified)                           \
  X(std::uint8_t, team_slot)                           \
  X(bool, is_viewer)                                   \
  X(Text, nickname)                                    \
  X(std::optional<Text>, profile_avatar_url)           \
  X(std::optional<NativeHero>, hero)                   \
  X(Text, orlu_status)                                 \
  X(std::uint32_t, confirmed_complaints)               \
  X(Text, note)                                        \
  X(bool, note_editing)                                \
  X(Text, note_draft)                                  \
  X(Text, note_message)                                \
  X(NativeEncounterSummary, encounter)                 \
  X(NativeFormSummary, form)                           \
  X(NativePoolHeroes, recent_heroes)                   \
  X(NativeDataState, pool_state)                       \
  X(Text, pool_message)                                \
  X(NativeDataState, rank_state)                       \
  X(Text, rank)                                        \
  X(std::optional<NativeRankPresentation>, rank_badge) \
  X(NativePoolHeroes, hero_pool)                       \
  X(bool, complaint_available)
ORLU_JSON_RECORD(NativePlayerRow, ORLU_NATIVE_PLAYER_ROW)
using NativePlayerRows = std::vector<NativePlayerRow>;

#define ORLU_NATIVE_COMPLAINT_TARGET(X)                \
  X(Text, row_key)                                     \
  X(Text, nickname)                                    \
  X(std::optional<std::uint32_t>, confirmed_player_id) \
  X(std::optional<std::uint32_t>, verified_dota_id)
ORLU_JSON_RECORD(NativeComplaintTarget, ORLU_NATIVE_COMPLAINT_TARGET)

#define ORLU_NATIVE_COMPLAINT_OPTION(X) \
  X(Text, value)                        \
  X(Text, label)
ORLU_JSON_RECORD(NativeComplaintOption, ORLU_NATIVE_COMPLAINT_OPTION)
using NativeComplaintOptions = std::vector<NativeComplaintOption>;

#define ORLU_NATIVE_COMPLAINT_STATE(X)            \
  X(NativeComplaintStatus, status)                \
  X(std::optional<std::uint64_t>, match_id)       \
  X(std::optional<NativeComplaintTarget>, target) \
  X(NativeComplaintOptions, options)              \
  X(Text, selected_category)                      \
  X(Text, description)                            \
  X(Text, evidence_url)                           \
  X(Text, message)
ORLU_JSON_RECORD(NativeComplaintState, ORLU_NATIVE_COMPLAINT_STATE)

#define ORLU_NATIVE_REGISTRY_SEARCH_RESULT(X)          \
  X(Text, key)                                         \
  X(Text, nickname)                                    \
  X(std::optional<std::uint32_t>, dota_id)             \
  X(Text, status)                                      \
  X(std::uint32_t, confirmed_complaints)               \
  X(Text, identity_label)                              \
  X(NativeDataState, details_state)                    \
  X(NativeFormSummary, form)                           \
  X(Text, rank)                                        \
  X(std::optional<NativeRankPresentation>, rank_badge) \
  X(NativePoolHeroes, recent_heroes)                   \
  X(NativePoolHeroes, hero_pool)                       \
  X(Text, note)                                        \
  X(bool, note_editing)                                \
  X(Text, note_draft)                                  \
  X(Text, note_message)
ORLU_JSON_RECORD(NativeRegistrySearchResult, ORLU_NATIVE_REGISTRY_SEARCH_RESULT)
using NativeRegistrySearchResults = std::vector<NativeRegistrySearchResult>;

#define ORLU_NATIVE_REGISTRY_SEARCH_STATE(X) \
  X(NativeRegistrySearchStatus, status)      \
  X(Text, query)                             \
  X(NativeRegistrySearchResults, results)    \
  X(Text, message)
ORLU_JSON_RECORD(NativeRegistrySearchState, ORLU_NATIVE_REGISTRY_SEARCH_STATE)

#define ORLU_NATIVE_SETTINGS_STATE(X) \
  X(NativeSettingsStatus, status)     \
  X(Text, orlu_id)                    \
  X(bool, id_copied)                  \
  X(Text, hotkey)                     \
  X(bool, hotkey_capture)             \
  X(Text, hotkey_error)               \
  X(Text, update_status)              \
  X(Text, version)                    \
  X(Text, update_message)             \
  X(Text, console_state)              \
  X(Text, console_message)            \
  X(Text, console_path)               \
  X(bool, console_path_editing)       \
  X(Text, console_path_error)         \
  X(Text, match_summary)              \
  X(Text, gsi_summary)
ORLU_JSON_RECORD(NativeSettingsState, ORLU_NATIVE_SETTINGS_STATE)

#define ORLU_NATIVE_MY_COMPLAINT_ITEM(X)    \
  X(std::uint64_t, incident_id)             \
  X(Text, target)                           \
  X(std::optional<std::uint32_t>, dota_id)  \
  X(Text, category)                         \
  X(Text, status)                           \
  X(Text, created_at)                       \
  X(std::optional<std::uint64_t>, match_id) \
  X(Text, description)                      \
  X(bool, has_media)                        \
  X(Text, moderation_comment)
ORLU_JSON_RECORD(NativeMyComplaintItem, ORLU_NATIVE_MY_COMPLAINT_ITEM)
using NativeMyComplaintItems = std::vector<NativeMyComplaintItem>;

#define ORLU_NATIVE_MY_COMPLAINTS_STATE(X) \
  X(NativeMyComplaintsStatus, status)      \
  X(NativeMyComplaintItems, items)         \
  X(Text, message)
ORLU_JSON_RECORD(NativeMyComplaintsState, ORLU_NATIVE_MY_COMPLAINTS_STATE)

#define ORLU_NATIVE_FOOTER_STATE(X)        \
  X(NativeFooterPopover, popover)          \
  X(Text, changelog_version)               \
  X(Texts, changelog_items)                \
  X(Text, feedback_text)                   \
  X(NativeFeedbackStatus, feedback_status) \
  X(Text, feedback_message)
ORLU_JSON_RECORD(NativeFooterState, ORLU_NATIVE_FOOTER_STATE)

#define ORLU_NATIVE_OVERLAY_LIFECYCLE(X) \
  X(NativeOverlayLifecycleState, state)  \
  X(std::uint8_t, detected_players)      \
  X(std::uint8_t, identity_ready)
ORLU_JSON_RECORD(NativeOverlayLifecycle, ORLU_NATIVE_OVERLAY_LIFECYCLE)

#define ORLU_NATIVE_MATCH_CONTEXT(X)              \
  X(std::uint64_t, match_id)                      \
  X(std::optional<std::uint32_t>, viewer_dota_id) \
  X(std::uint8_t, identity_ready)
ORLU_JSON_RECORD(NativeMatchContext, ORLU_NATIVE_MATCH_CONTEXT)

#define ORLU_NATIVE_UI_STATE(X) \
  X(bool, visible)              \
  X(bool, panel_open)           \
  X(float, scale)
ORLU_JSON_RECORD(NativeUiState, ORLU_NATIVE_UI_STATE)

#define ORLU_NATIVE_OVERLAY_STATE(X)                  \
  X(std::uint16_t, schema_version)                    \
  X(std::uint64_t, revision)                          \
  X(NativeOverlayLifecycle, lifecycle)                \
  X(std::optional<NativeMatchContext>, match_context) \
  X(NativePlayerRows, radiant)                        \
  X(NativePlayerRows, dire)                           \
  X(NativeComplaintState, complaint)                  \
  X(NativeRegistrySearchState, search)                \
  X(NativeSettingsState, settings)                    \
  X(NativeMyComplaintsState, my_complaints)           \
  X(NativeFooterState, footer)                        \
  X(NativeUiState, ui)
ORLU_JSON_RECORD(NativeOverlayState, ORLU_NATIVE_OVERLAY_STATE)

}  // namespace orlu::native_overlay
