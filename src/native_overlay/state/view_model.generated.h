// Generated from config/overlay-view-model.json by tools/contracts
// (npm run contracts in web/); edit that file, not this one.
// clang-format off
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json_reader.h"

namespace orlu::native_overlay {

// validate_native_overlay_state compares this before any other field and refuses every other
// number, so neither 17 nor 19 is accepted as near enough. Whoever builds the states has to move
// to a new number together with this constant, or each of its updates fails.
inline constexpr std::uint16_t kNativeOverlaySchemaVersion = 18;
// The characters (Unicode scalar values) a note or a note draft may hold.
inline constexpr std::size_t kNoteCharacters = 500;
// The texts a settings update status and a search result identity label may be.
inline constexpr std::array<std::string_view, 7> kUpdateStatuses = {"idle", "checking", "available", "up_to_date", "downloading", "installing", "error"};
inline constexpr std::array<std::string_view, 2> kIdentityLabels = {"Возможное совпадение", "ID подтверждён"};

// ---- Enumerations (texts in declared order; the first value is 0) ---------------------------

#define ORLU_NATIVE_OVERLAY_LIFECYCLE_STATE(X) \
  X(kNoMatch, "no_match") \
  X(kMatchDetected, "match_detected") \
  X(kRosterLoading, "roster_loading") \
  X(kWaitingIdentity, "waiting_identity") \
  X(kReady, "ready") \
  X(kErrorRetrying, "error_retrying")
// kNoMatch has a double role: it is the value 0 and the one state allowed without a match context.
// With a context it is refused, kReady needs ten verified rows, and the other four need fewer than
// ten.
ORLU_JSON_ENUM(NativeOverlayLifecycleState, ORLU_NATIVE_OVERLAY_LIFECYCLE_STATE)

#define ORLU_NATIVE_STATS_VISIBILITY(X) \
  X(kPublic, "public") \
  X(kHidden, "hidden") \
  X(kUnavailable, "unavailable")
ORLU_JSON_ENUM(NativeStatsVisibility, ORLU_NATIVE_STATS_VISIBILITY)

#define ORLU_NATIVE_FRIEND_TEAM(X) \
  X(kRadiant, "radiant") \
  X(kDire, "dire")
ORLU_JSON_ENUM(NativeFriendTeam, ORLU_NATIVE_FRIEND_TEAM)

#define ORLU_NATIVE_DATA_STATE(X) \
  X(kLoading, "loading") \
  X(kReady, "ready") \
  X(kUnavailable, "unavailable")
ORLU_JSON_ENUM(NativeDataState, ORLU_NATIVE_DATA_STATE)

#define ORLU_NATIVE_FORM_SOURCE(X) \
  X(kRanked14d, "ranked_14d") \
  X(kLegacy7d, "legacy_7d")
ORLU_JSON_ENUM(NativeFormSource, ORLU_NATIVE_FORM_SOURCE)

#define ORLU_NATIVE_FORM_CLASSIFICATION(X) \
  X(kRuiner, "ruiner") \
  X(kPoor, "poor") \
  X(kAverage, "average") \
  X(kGood, "good") \
  X(kExcellent, "excellent")
ORLU_JSON_ENUM(NativeFormClassification, ORLU_NATIVE_FORM_CLASSIFICATION)

#define ORLU_NATIVE_COMPLAINT_STATUS(X) \
  X(kClosed, "closed") \
  X(kEditing, "editing") \
  X(kSubmitting, "submitting") \
  X(kSuccess, "success") \
  X(kError, "error")
ORLU_JSON_ENUM(NativeComplaintStatus, ORLU_NATIVE_COMPLAINT_STATUS)

#define ORLU_NATIVE_REGISTRY_SEARCH_STATUS(X) \
  X(kClosed, "closed") \
  X(kEditing, "editing") \
  X(kLoading, "loading") \
  X(kResults, "results") \
  X(kEmpty, "empty") \
  X(kError, "error")
ORLU_JSON_ENUM(NativeRegistrySearchStatus, ORLU_NATIVE_REGISTRY_SEARCH_STATUS)

#define ORLU_NATIVE_SETTINGS_STATUS(X) \
  X(kClosed, "closed") \
  X(kOpen, "open")
ORLU_JSON_ENUM(NativeSettingsStatus, ORLU_NATIVE_SETTINGS_STATUS)

#define ORLU_NATIVE_MY_COMPLAINTS_STATUS(X) \
  X(kClosed, "closed") \
  X(kLoading, "loading") \
  X(kLoaded, "loaded") \
  X(kEmpty, "empty") \
  X(kError, "error")
ORLU_JSON_ENUM(NativeMyComplaintsStatus, ORLU_NATIVE_MY_COMPLAINTS_STATUS)

#define ORLU_NATIVE_FOOTER_POPOVER(X) \
  X(kClosed, "closed") \
  X(kChangelog, "changelog") \
  X(kFeedback, "feedback")
ORLU_JSON_ENUM(NativeFooterPopover, ORLU_NATIVE_FOOTER_POPOVER)

#define ORLU_NATIVE_FEEDBACK_STATUS(X) \
  X(kIdle, "idle") \
  X(kEditing, "editing") \
  X(kSubmitting, "submitting") \
  X(kSuccess, "success") \
  X(kValidationError, "validation_error") \
  X(kRateLimited, "rate_limited") \
  X(kBlocked, "blocked") \
  X(kUnavailable, "unavailable")
ORLU_JSON_ENUM(NativeFeedbackStatus, ORLU_NATIVE_FEEDBACK_STATUS)

// ---- Records, leaves first (fields in declared order) --------------------------------------

using Text = std::string;
using Texts = std::vector<std::string>;

#define ORLU_NATIVE_HERO(X) \
  X(std::uint16_t, hero_id) \
  X(Text, display_name) \
  X(Text, asset_key)
// The order of the records is a need: a member held by value or in std::optional must have a
// complete type. NativePlayerRow holds std::optional<NativeHero>, so this record has to stand
// above it.
ORLU_JSON_RECORD(NativeHero, ORLU_NATIVE_HERO)

#define ORLU_NATIVE_POOL_HERO(X) \
  X(std::uint16_t, hero_id) \
  X(Text, display_name) \
  X(std::optional<Text>, asset_key) \
  X(std::uint32_t, games) \
  X(std::uint32_t, wins) \
  X(std::uint32_t, losses) \
  X(std::optional<float>, winrate)
ORLU_JSON_RECORD(NativePoolHero, ORLU_NATIVE_POOL_HERO)
using NativePoolHeroes = std::vector<NativePoolHero>;

// The fields depend on each other, and rank_badge_holds checks that they agree. Tiers 1 to 7 need
// stars from 1 to 5 and a stars key, and have no leaderboard rank. Tier 8 has neither stars nor a
// stars key, and its medal key follows from the leaderboard rank: place 57 expects rank_8b.
#define ORLU_NATIVE_RANK_PRESENTATION(X) \
  X(std::uint8_t, medal_tier) \
  X(std::optional<std::uint8_t>, stars) \
  X(std::optional<std::uint32_t>, leaderboard_rank) \
  X(Text, medal_asset_key) \
  X(std::optional<Text>, stars_asset_key)
ORLU_JSON_RECORD(NativeRankPresentation, ORLU_NATIVE_RANK_PRESENTATION)

#define ORLU_NATIVE_FORM_SUMMARY(X) \
  X(NativeDataState, state) \
  X(std::optional<NativeFormSource>, source) \
  X(bool, partial) \
  X(std::uint32_t, games) \
  X(std::uint32_t, wins) \
  X(std::uint32_t, losses) \
  X(std::optional<float>, winrate) \
  X(Text, summary) \
  X(std::optional<NativeFormClassification>, classification_key) \
  X(Text, classification_label) \
  X(Texts, recent_results)
ORLU_JSON_RECORD(NativeFormSummary, ORLU_NATIVE_FORM_SUMMARY)

#define ORLU_NATIVE_FRIEND_BADGE(X) \
  X(std::uint32_t, relation_player_id) \
  X(Text, relation_nickname) \
  X(NativeFriendTeam, relation_team) \
  X(std::uint8_t, extra_count)
ORLU_JSON_RECORD(NativeFriendBadge, ORLU_NATIVE_FRIEND_BADGE)

#define ORLU_NATIVE_ENCOUNTER_SIDE(X) \
  X(std::uint32_t, games) \
  X(std::uint32_t, wins) \
  X(std::optional<double>, win_rate)
ORLU_JSON_RECORD(NativeEncounterSide, ORLU_NATIVE_ENCOUNTER_SIDE)

#define ORLU_NATIVE_ENCOUNTER_PEERS(X) \
  X(std::optional<NativeEncounterSide>, together) \
  X(std::optional<NativeEncounterSide>, against)
ORLU_JSON_RECORD(NativeEncounterPeers, ORLU_NATIVE_ENCOUNTER_PEERS)

#define ORLU_NATIVE_ENCOUNTER_SUMMARY(X) \
  X(std::optional<NativeEncounterPeers>, peers) \
  X(Text, summary) \
  X(Text, with_summary) \
  X(Text, against_summary) \
  X(Text, personal_tag)
ORLU_JSON_RECORD(NativeEncounterSummary, ORLU_NATIVE_ENCOUNTER_SUMMARY)

#define ORLU_NATIVE_PLAYER_ROW(X) \
  X(NativeStatsVisibility, stats_visibility) \
  X(std::optional<NativeFriendBadge>, friend_badge) \
  X(Text, row_key) \
  X(std::optional<std::uint32_t>, dota_id) \
  X(bool, identity_verified) \
  X(std::uint8_t, team_slot) \
  X(bool, is_viewer) \
  X(Text, nickname) \
  X(std::optional<Text>, profile_avatar_url) \
  X(std::optional<NativeHero>, hero) \
  X(Text, orlu_status) \
  X(std::uint32_t, confirmed_complaints) \
  X(Text, note) \
  X(bool, note_editing) \
  X(Text, note_draft) \
  X(Text, note_message) \
  X(NativeEncounterSummary, encounter) \
  X(NativeFormSummary, form) \
  X(NativePoolHeroes, recent_heroes) \
  X(NativeDataState, pool_state) \
  X(Text, pool_message) \
  X(NativeDataState, rank_state) \
  X(Text, rank) \
  X(std::optional<NativeRankPresentation>, rank_badge) \
  X(NativePoolHeroes, hero_pool) \
  X(bool, complaint_available)
ORLU_JSON_RECORD(NativePlayerRow, ORLU_NATIVE_PLAYER_ROW)
using NativePlayerRows = std::vector<NativePlayerRow>;

// row_key is the link to a player: for an open complaint, validate_active_match looks it up among
// the keys of both teams. The nickname takes no part in that lookup, so equal names do not matter
// there.
#define ORLU_NATIVE_COMPLAINT_TARGET(X) \
  X(Text, row_key) \
  X(Text, nickname) \
  X(std::optional<std::uint32_t>, confirmed_player_id) \
  X(std::optional<std::uint32_t>, verified_dota_id)
ORLU_JSON_RECORD(NativeComplaintTarget, ORLU_NATIVE_COMPLAINT_TARGET)

#define ORLU_NATIVE_COMPLAINT_OPTION(X) \
  X(Text, value) \
  X(Text, label)
ORLU_JSON_RECORD(NativeComplaintOption, ORLU_NATIVE_COMPLAINT_OPTION)
using NativeComplaintOptions = std::vector<NativeComplaintOption>;

// status decides how much must be present. While it is kClosed, validate_active_match asks for
// neither match_id nor target; with any other status both are needed, and match_id must equal that
// of the match context. An open complaint therefore cannot have match_id 0, as the context itself
// may not hold 0.
#define ORLU_NATIVE_COMPLAINT_STATE(X) \
  X(NativeComplaintStatus, status) \
  X(std::optional<std::uint64_t>, match_id) \
  X(std::optional<NativeComplaintTarget>, target) \
  X(NativeComplaintOptions, options) \
  X(Text, selected_category) \
  X(Text, description) \
  X(Text, evidence_url) \
  X(Text, message)
ORLU_JSON_RECORD(NativeComplaintState, ORLU_NATIVE_COMPLAINT_STATE)

#define ORLU_NATIVE_REGISTRY_SEARCH_RESULT(X) \
  X(Text, key) \
  X(Text, nickname) \
  X(std::optional<std::uint32_t>, dota_id) \
  X(Text, status) \
  X(std::uint32_t, confirmed_complaints) \
  X(Text, identity_label) \
  X(NativeDataState, details_state) \
  X(NativeFormSummary, form) \
  X(Text, rank) \
  X(std::optional<NativeRankPresentation>, rank_badge) \
  X(NativePoolHeroes, recent_heroes) \
  X(NativePoolHeroes, hero_pool) \
  X(Text, note) \
  X(bool, note_editing) \
  X(Text, note_draft) \
  X(Text, note_message)
ORLU_JSON_RECORD(NativeRegistrySearchResult, ORLU_NATIVE_REGISTRY_SEARCH_RESULT)
using NativeRegistrySearchResults = std::vector<NativeRegistrySearchResult>;

#define ORLU_NATIVE_REGISTRY_SEARCH_STATE(X) \
  X(NativeRegistrySearchStatus, status) \
  X(Text, query) \
  X(NativeRegistrySearchResults, results) \
  X(Text, message)
ORLU_JSON_RECORD(NativeRegistrySearchState, ORLU_NATIVE_REGISTRY_SEARCH_STATE)

#define ORLU_NATIVE_SETTINGS_STATE(X) \
  X(NativeSettingsStatus, status) \
  X(Text, orlu_id) \
  X(bool, id_copied) \
  X(Text, hotkey) \
  X(bool, hotkey_capture) \
  X(Text, hotkey_error) \
  X(Text, update_status) \
  X(Text, version) \
  X(Text, update_message) \
  X(Text, console_state) \
  X(Text, console_message) \
  X(Text, console_path) \
  X(bool, console_path_editing) \
  X(Text, console_path_error) \
  X(Text, match_summary) \
  X(Text, gsi_summary)
ORLU_JSON_RECORD(NativeSettingsState, ORLU_NATIVE_SETTINGS_STATE)

#define ORLU_NATIVE_MY_COMPLAINT_ITEM(X) \
  X(std::uint64_t, incident_id) \
  X(Text, target) \
  X(std::optional<std::uint32_t>, dota_id) \
  X(Text, category) \
  X(Text, status) \
  X(Text, created_at) \
  X(std::optional<std::uint64_t>, match_id) \
  X(Text, description) \
  X(bool, has_media) \
  X(Text, moderation_comment)
ORLU_JSON_RECORD(NativeMyComplaintItem, ORLU_NATIVE_MY_COMPLAINT_ITEM)
using NativeMyComplaintItems = std::vector<NativeMyComplaintItem>;

// Each item carries its own optional match_id, which the checks in section_checks.cpp do not
// compare with the current match context, so the list may span many matches.
#define ORLU_NATIVE_MY_COMPLAINTS_STATE(X) \
  X(NativeMyComplaintsStatus, status) \
  X(NativeMyComplaintItems, items) \
  X(Text, message)
ORLU_JSON_RECORD(NativeMyComplaintsState, ORLU_NATIVE_MY_COMPLAINTS_STATE)

#define ORLU_NATIVE_FOOTER_STATE(X) \
  X(NativeFooterPopover, popover) \
  X(Text, changelog_version) \
  X(Texts, changelog_items) \
  X(Text, feedback_text) \
  X(NativeFeedbackStatus, feedback_status) \
  X(Text, feedback_message)
ORLU_JSON_RECORD(NativeFooterState, ORLU_NATIVE_FOOTER_STATE)

#define ORLU_NATIVE_OVERLAY_LIFECYCLE(X) \
  X(NativeOverlayLifecycleState, state) \
  X(std::uint8_t, detected_players) \
  X(std::uint8_t, identity_ready)
ORLU_JSON_RECORD(NativeOverlayLifecycle, ORLU_NATIVE_OVERLAY_LIFECYCLE)

#define ORLU_NATIVE_MATCH_CONTEXT(X) \
  X(std::uint64_t, match_id) \
  X(std::optional<std::uint32_t>, viewer_dota_id) \
  X(std::uint8_t, identity_ready)
ORLU_JSON_RECORD(NativeMatchContext, ORLU_NATIVE_MATCH_CONTEXT)

#define ORLU_NATIVE_UI_STATE(X) \
  X(bool, visible) \
  X(bool, panel_open) \
  X(float, scale)
ORLU_JSON_RECORD(NativeUiState, ORLU_NATIVE_UI_STATE)

#define ORLU_NATIVE_OVERLAY_STATE(X) \
  X(std::uint16_t, schema_version) \
  X(std::uint64_t, revision) \
  X(NativeOverlayLifecycle, lifecycle) \
  X(std::optional<NativeMatchContext>, match_context) \
  X(NativePlayerRows, radiant) \
  X(NativePlayerRows, dire) \
  X(NativeComplaintState, complaint) \
  X(NativeRegistrySearchState, search) \
  X(NativeSettingsState, settings) \
  X(NativeMyComplaintsState, my_complaints) \
  X(NativeFooterState, footer) \
  X(NativeUiState, ui)
ORLU_JSON_RECORD(NativeOverlayState, ORLU_NATIVE_OVERLAY_STATE)

// X(Record, ORLU_<RECORD>) for every record, leaves first.
#define ORLU_VIEW_MODEL_RECORDS(X) \
  X(NativeHero, ORLU_NATIVE_HERO) \
  X(NativePoolHero, ORLU_NATIVE_POOL_HERO) \
  X(NativeRankPresentation, ORLU_NATIVE_RANK_PRESENTATION) \
  X(NativeFormSummary, ORLU_NATIVE_FORM_SUMMARY) \
  X(NativeFriendBadge, ORLU_NATIVE_FRIEND_BADGE) \
  X(NativeEncounterSide, ORLU_NATIVE_ENCOUNTER_SIDE) \
  X(NativeEncounterPeers, ORLU_NATIVE_ENCOUNTER_PEERS) \
  X(NativeEncounterSummary, ORLU_NATIVE_ENCOUNTER_SUMMARY) \
  X(NativePlayerRow, ORLU_NATIVE_PLAYER_ROW) \
  X(NativeComplaintTarget, ORLU_NATIVE_COMPLAINT_TARGET) \
  X(NativeComplaintOption, ORLU_NATIVE_COMPLAINT_OPTION) \
  X(NativeComplaintState, ORLU_NATIVE_COMPLAINT_STATE) \
  X(NativeRegistrySearchResult, ORLU_NATIVE_REGISTRY_SEARCH_RESULT) \
  X(NativeRegistrySearchState, ORLU_NATIVE_REGISTRY_SEARCH_STATE) \
  X(NativeSettingsState, ORLU_NATIVE_SETTINGS_STATE) \
  X(NativeMyComplaintItem, ORLU_NATIVE_MY_COMPLAINT_ITEM) \
  X(NativeMyComplaintsState, ORLU_NATIVE_MY_COMPLAINTS_STATE) \
  X(NativeFooterState, ORLU_NATIVE_FOOTER_STATE) \
  X(NativeOverlayLifecycle, ORLU_NATIVE_OVERLAY_LIFECYCLE) \
  X(NativeMatchContext, ORLU_NATIVE_MATCH_CONTEXT) \
  X(NativeUiState, ORLU_NATIVE_UI_STATE) \
  X(NativeOverlayState, ORLU_NATIVE_OVERLAY_STATE)

// ---- Limits: Limits<Record>::field is the byte range of a text, the entries of a list or the
// values of a count; field_each the byte range of each text of a list ----------------------

struct Bounds {
  // Both ends are allowed values. With {1, 64} an empty text fails, 1 and 64 bytes pass and 65
  // fail; a minimum of 0 lets the empty text or the empty list through.
  std::size_t min;
  std::size_t max;
};

// Declared but not defined, so asking for the limits of a record that has none, such as
// NativeUiState, stops the build and cannot pass for "no limit".
template <class Record>
struct Limits;

// The members are static constexpr, which makes them inline variables: the header can go into many
// source files without duplicate definitions, and the values can initialise constants such as
// kMaxTeamRows.
template <>
struct Limits<NativeHero> {
  static constexpr Bounds display_name{1, 64};
  static constexpr Bounds asset_key{1, 64};
};

template <>
struct Limits<NativePoolHero> {
  static constexpr Bounds display_name{1, 64};
  // Applies only to a key that is present, since the field is optional here, unlike in NativeHero.
  static constexpr Bounds asset_key{1, 64};
};

template <>
struct Limits<NativeRankPresentation> {
  // The maximum is the largest std::uint32_t, so the type already keeps it, and rank_badge_holds
  // tests only the minimum: 0 fails, 1 passes.
  static constexpr Bounds leaderboard_rank{1, 4294967295};
};

template <>
struct Limits<NativeFormSummary> {
  static constexpr Bounds summary{1, 64};
  static constexpr Bounds classification_label{0, 64};
  // form_counts_hold reads the maximum. Its caller can ask for a second bound, the number of
  // games: with 7 games, 8 results then fail although this range would allow 20.
  static constexpr Bounds recent_results{0, 20};
};

template <>
struct Limits<NativeFriendBadge> {
  static constexpr Bounds relation_nickname{1, 128};
  static constexpr Bounds extra_count{0, 8};
};

template <>
struct Limits<NativeEncounterSummary> {
  static constexpr Bounds summary{1, 64};
  static constexpr Bounds with_summary{1, 32};
  static constexpr Bounds against_summary{1, 32};
  // An encounter without a tag has an empty text here, because the field is not optional; the
  // three summaries above must have at least 1 byte.
  static constexpr Bounds personal_tag{0, 32};
};

template <>
struct Limits<NativePlayerRow> {
  static constexpr Bounds row_key{1, 64};
  // Counted from 0, so 0 to 4 gives a number to each of the five rows a team may have.
  static constexpr Bounds team_slot{0, 4};
  static constexpr Bounds nickname{1, 128};
  static constexpr Bounds profile_avatar_url{1, 2048};
  static constexpr Bounds orlu_status{1, 64};
  // The range fits kNoteCharacters: a UTF-8 character takes at most 4 bytes, and 500 times 4 is
  // 2000. Bytes alone do not keep the character limit, as 501 ASCII letters are 501 bytes and pass
  // here; that is why the check list also has the note_characters step.
  static constexpr Bounds note{0, 2000};
  static constexpr Bounds note_draft{0, 2000};
  static constexpr Bounds note_message{0, 120};
  static constexpr Bounds recent_heroes{0, 20};
  static constexpr Bounds pool_message{0, 64};
  static constexpr Bounds rank{1, 64};
  // validate_hero_list checks the heroes one by one and does not count them, so this bound and the
  // one for recent_heroes need a test of their own.
  static constexpr Bounds hero_pool{0, 5};
};

template <>
struct Limits<NativeComplaintTarget> {
  // The same range as NativePlayerRow::row_key. Since an open complaint must name the key of an
  // existing row, a lower maximum here would refuse complaints about rows whose longer keys are
  // valid.
  static constexpr Bounds row_key{1, 64};
  static constexpr Bounds nickname{1, 128};
};

template <>
struct Limits<NativeComplaintOption> {
  static constexpr Bounds label{1, 64};
};

template <>
struct Limits<NativeComplaintState> {
  // Every range of this record starts at 0, so a closed form with no options and empty texts is
  // within all of them.
  static constexpr Bounds options{0, 8};
  static constexpr Bounds selected_category{0, 64};
  static constexpr Bounds description{0, 2000};
  static constexpr Bounds evidence_url{0, 2048};
  static constexpr Bounds message{0, 256};
};

template <>
struct Limits<NativeRegistrySearchResult> {
  static constexpr Bounds key{1, 96};
  // Wider than the 128 bytes of a player row and a complaint target. A name of 150 bytes is valid
  // in a search result but would fail if copied into either of those.
  static constexpr Bounds nickname{1, 160};
  static constexpr Bounds status{1, 96};
  static constexpr Bounds rank{1, 64};
  static constexpr Bounds recent_heroes{0, 20};
  static constexpr Bounds hero_pool{0, 5};
  static constexpr Bounds note{0, 2000};
  static constexpr Bounds note_draft{0, 2000};
  static constexpr Bounds note_message{0, 120};
};

template <>
struct Limits<NativeRegistrySearchState> {
  static constexpr Bounds query{0, 80};
  static constexpr Bounds results{0, 8};
  static constexpr Bounds message{0, 256};
};

template <>
struct Limits<NativeSettingsState> {
  // All the texts listed here may be empty. update_status is the one text of the record without a
  // range, because it must equal an entry of kUpdateStatuses, and the empty text is not among
  // them.
  static constexpr Bounds orlu_id{0, 64};
  static constexpr Bounds hotkey{0, 64};
  static constexpr Bounds hotkey_error{0, 160};
  static constexpr Bounds version{0, 32};
  static constexpr Bounds update_message{0, 256};
  static constexpr Bounds console_state{0, 64};
  static constexpr Bounds console_message{0, 256};
  static constexpr Bounds console_path{0, 1024};
  static constexpr Bounds console_path_error{0, 160};
  static constexpr Bounds match_summary{0, 128};
  static constexpr Bounds gsi_summary{0, 256};
};

template <>
struct Limits<NativeMyComplaintItem> {
  static constexpr Bounds target{1, 128};
  static constexpr Bounds category{1, 64};
  static constexpr Bounds status{1, 32};
  static constexpr Bounds created_at{1, 64};
  // Far shorter than the 2000 bytes of the complaint form, so a long description has to be cut
  // before it is listed. The cut must fall between characters: half of a two-byte letter at byte
  // 240 is malformed UTF-8, which the text rule refuses.
  static constexpr Bounds description{0, 240};
  static constexpr Bounds moderation_comment{0, 240};
};

template <>
struct Limits<NativeMyComplaintsState> {
  // A 51st item costs the sender the whole update, not just the last entry: a failed section check
  // makes validate_native_overlay_state refuse the complete state.
  static constexpr Bounds items{0, 50};
  static constexpr Bounds message{0, 256};
};

template <>
struct Limits<NativeFooterState> {
  static constexpr Bounds changelog_version{0, 32};
  static constexpr Bounds changelog_items{0, 8};
  // Applies to each item, where changelog_items counts the items. Together they cap the changelog
  // at 8 times 120, or 960 bytes.
  static constexpr Bounds changelog_items_each{1, 120};
  static constexpr Bounds feedback_text{0, 1600};
  static constexpr Bounds feedback_message{0, 160};
};

template <>
struct Limits<NativeOverlayLifecycle> {
  // state_checks.cpp takes kMaxPlayers from this maximum and applies it to identity_ready as well,
  // so a change to the maximum of identity_ready alone has no effect there.
  static constexpr Bounds detected_players{0, 10};
  static constexpr Bounds identity_ready{0, 10};
};

template <>
struct Limits<NativeOverlayState> {
  static constexpr Bounds radiant{0, 5};
  static constexpr Bounds dire{0, 5};
};

// ---- Check steps in their fixed order: TEXT(path, min bytes, max bytes, label) for a text rule,
// STEP(name) for a step written by hand (see check_steps.h) -------------------------------------

#define ORLU_NATIVE_HERO_CHECKS(TEXT, STEP) \
  STEP(hero_id) \
  TEXT(display_name, 1, 64, "hero name") \
  TEXT(asset_key, 1, 64, "hero asset key") \
  STEP(asset_key_characters)

// The order decides which message comes back, since checking ends at the first failure: a badge
// that fails on both its player ID and its nickname reports the ID.
#define ORLU_NATIVE_FRIEND_BADGE_CHECKS(TEXT, STEP) \
  STEP(relation_player_id) \
  TEXT(relation_nickname, 1, 128, "friend nickname") \
  STEP(extra_count)

// Dotted paths reach into the nested encounter and form records, which have no check list of their
// own. note_characters stands after the note texts because counting characters needs well-formed
// UTF-8, and the text rule has settled that by then. The numbers are written out here as well as
// in Limits; regenerating both from the config file keeps them in step.
#define ORLU_NATIVE_PLAYER_ROW_CHECKS(TEXT, STEP) \
  TEXT(row_key, 1, 64, "row key") \
  TEXT(nickname, 1, 128, "nickname") \
  TEXT(profile_avatar_url, 1, 2048, "profile avatar url") \
  TEXT(orlu_status, 1, 64, "status") \
  TEXT(note, 0, 2000, "note") \
  TEXT(note_draft, 0, 2000, "note draft") \
  TEXT(note_message, 0, 120, "note message") \
  STEP(note_characters) \
  TEXT(encounter.summary, 1, 64, "encounter") \
  TEXT(encounter.with_summary, 1, 32, "with summary") \
  TEXT(encounter.against_summary, 1, 32, "against summary") \
  TEXT(encounter.personal_tag, 0, 32, "personal tag") \
  STEP(encounter_peers) \
  TEXT(form.summary, 1, 64, "form") \
  TEXT(form.classification_label, 0, 64, "form classification") \
  STEP(form) \
  STEP(recent_heroes) \
  TEXT(rank, 1, 64, "rank") \
  STEP(friend_badge) \
  STEP(rank_badge) \
  STEP(hero_pool) \
  TEXT(pool_message, 0, 64, "pool message") \
  STEP(row_identity) \
  STEP(verified_identity) \
  STEP(hero)

// Whether the row exists is not decided here: that takes the rows of both teams, so
// validate_active_match does it. The labels start with "complaint", which tells these failures
// from those of the row itself.
#define ORLU_NATIVE_COMPLAINT_TARGET_CHECKS(TEXT, STEP) \
  TEXT(row_key, 1, 64, "complaint row key") \
  TEXT(nickname, 1, 128, "complaint nickname") \
  STEP(identity)

#define ORLU_NATIVE_COMPLAINT_OPTION_CHECKS(TEXT, STEP) \
  STEP(value) \
  TEXT(label, 1, 64, "complaint category label")

#define ORLU_NATIVE_COMPLAINT_STATE_CHECKS(TEXT, STEP) \
  TEXT(description, 0, 2000, "complaint description") \
  TEXT(evidence_url, 0, 2048, "complaint evidence") \
  TEXT(message, 0, 256, "complaint message") \
  STEP(options) \
  STEP(target)

// identity_label is a step and not a text rule because a byte range could not hold it to the two
// texts of kIdentityLabels.
#define ORLU_NATIVE_REGISTRY_SEARCH_RESULT_CHECKS(TEXT, STEP) \
  TEXT(key, 1, 96, "search result key") \
  TEXT(nickname, 1, 160, "search result nickname") \
  TEXT(status, 1, 96, "search result status") \
  STEP(identity_label) \
  TEXT(form.summary, 1, 64, "search form summary") \
  TEXT(form.classification_label, 0, 64, "search form classification") \
  TEXT(rank, 1, 64, "search rank") \
  TEXT(note, 0, 2000, "search player note") \
  TEXT(note_draft, 0, 2000, "search player note draft") \
  TEXT(note_message, 0, 120, "search player note message") \
  STEP(note_characters) \
  STEP(rank_badge) \
  STEP(form) \
  STEP(heroes)

// The results come last, after the two short texts: there may be 8 of them, each with the 14
// checks listed above.
#define ORLU_NATIVE_REGISTRY_SEARCH_STATE_CHECKS(TEXT, STEP) \
  TEXT(query, 0, 80, "search query") \
  TEXT(message, 0, 256, "search message") \
  STEP(results)

// The bool fields have no line, as either value is valid. check_update_status is the step run
// between version and update_message.
#define ORLU_NATIVE_SETTINGS_STATE_CHECKS(TEXT, STEP) \
  TEXT(orlu_id, 0, 64, "settings orlu id") \
  TEXT(hotkey, 0, 64, "settings hotkey") \
  TEXT(hotkey_error, 0, 160, "settings hotkey error") \
  TEXT(version, 0, 32, "settings version") \
  STEP(update_status) \
  TEXT(update_message, 0, 256, "settings update message") \
  TEXT(console_state, 0, 64, "settings console state") \
  TEXT(console_message, 0, 256, "settings console message") \
  TEXT(console_path, 0, 1024, "settings console path") \
  TEXT(console_path_error, 0, 160, "settings console path error") \
  TEXT(match_summary, 0, 128, "settings match summary") \
  TEXT(gsi_summary, 0, 256, "settings gsi summary")

// The three numbers of an item have no rule, so any value their types can hold passes, 0 included.
#define ORLU_NATIVE_MY_COMPLAINT_ITEM_CHECKS(TEXT, STEP) \
  TEXT(target, 1, 128, "native complaint target") \
  TEXT(category, 1, 64, "native complaint category") \
  TEXT(status, 1, 32, "native complaint status") \
  TEXT(created_at, 1, 64, "native complaint date") \
  TEXT(description, 0, 240, "native complaint description") \
  TEXT(moderation_comment, 0, 240, "native moderation comment")

// With the count checked first, the last step runs at most 50 items times 6 text rules, or 300.
#define ORLU_NATIVE_MY_COMPLAINTS_STATE_CHECKS(TEXT, STEP) \
  STEP(item_count) \
  TEXT(message, 0, 256, "native complaints message") \
  STEP(items)

// popover and feedback_status have no line, so the texts of a closed popover are held to the same
// limits as those of an open one.
#define ORLU_NATIVE_FOOTER_STATE_CHECKS(TEXT, STEP) \
  TEXT(changelog_version, 0, 32, "native changelog version") \
  STEP(changelog_items) \
  TEXT(feedback_text, 0, 1600, "native feedback text") \
  TEXT(feedback_message, 0, 160, "native feedback message")

}  // namespace orlu::native_overlay
// clang-format on
