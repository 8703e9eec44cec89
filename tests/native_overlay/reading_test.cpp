/*
 * Checks that an overlay state reads alike from nlohmann's DOM and from text, in object form and
 * in array form, and pins the exact error messages. ArrayForm derives the array form of a fixture
 * from the field lists in ORLU_VIEW_MODEL_RECORDS, so it follows the declared order without
 * hand-written data. The message tests go through read_error, which runs one snapshot through both
 * entry points and returns the message to compare. The field order test compares the reading
 * tables with the schema under ORLU_CONFIG_DIR, which must hold overlay-view-model.json.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixture_support.h"
#include "native_overlay/state/reading.h"
#include "native_overlay/state/validation.h"

namespace orlu::native_overlay {
namespace {

using nlohmann::json;
using namespace testing;

// Rewrites an object-form value of type T into its array form, records nested at every level.
template <class T>
struct ArrayForm {
  // Types without a specialization pass through unchanged, so a record left out of
  // ORLU_VIEW_MODEL_RECORDS would stay an object inside the array form.
  static json convert(const json& value) { return value; }
};
template <class T>
struct ArrayForm<std::optional<T>> {
  static json convert(const json& value) {
    // Null has to stay null: a record's convert would find no keys in it and build an array of
    // nulls, which is a present record and not an absent one.
    return value.is_null() ? value : ArrayForm<T>::convert(value);
  }
};
template <class T>
struct ArrayForm<std::vector<T>> {
  static json convert(const json& value) {
    // A default json is null, so starting from json::array() is what keeps an empty list an empty
    // list.
    json out = json::array();
    for (const json& element : value)
      out.push_back(ArrayForm<T>::convert(element));
    return out;
  }
};
// Position is the only thing that names a field in array form, so an absent key is written as null
// to keep the later fields in their places.
#define ORLU_TEST_ARRAY_ELEMENT(type, name) \
  out.push_back(ArrayForm<type>::convert(value.contains(#name) ? value.at(#name) : json()));
// An explicit specialization has to come before its first use, so a record nested in another must
// stand ahead of it in ORLU_VIEW_MODEL_RECORDS.
#define ORLU_TEST_ARRAY_FORM(Name, FIELDS)   \
  template <>                                \
  struct ArrayForm<Name> {                   \
    static json convert(const json& value) { \
      json out = json::array();              \
      FIELDS(ORLU_TEST_ARRAY_ELEMENT)        \
      return out;                            \
    }                                        \
  };
ORLU_VIEW_MODEL_RECORDS(ORLU_TEST_ARRAY_FORM)

// Reads the snapshot from nlohmann's DOM and from its JSON text (simdjson's DOM), checks that
// both give the same state or the same message, and gives the message ("" when it reads).
std::string read_error(const json& snapshot) {
  Result<NativeOverlayState> state = deserialize_native_overlay_state(snapshot);
  Result<NativeOverlayState> from_text = deserialize_native_overlay_state_text(snapshot.dump());
  EXPECT_EQ(state ? "" : state.error(), from_text ? "" : from_text.error());
  // ASSERT macros cannot be used in a function that returns a value, so this condition keeps a
  // failed result from being dereferenced.
  if (state && from_text) {
    EXPECT_TRUE(*state == *from_text);
  }
  return state ? "" : state.error();
}

template <class T>
std::size_t field_count() {
  // The empty std::type_identity tag selects the record's table by type, so no record has to be
  // built to ask for its fields.
  return json_record_fields(std::type_identity<T>{}).fields.size();
}

template <class T>
std::vector<std::string> field_names() {
  std::vector<std::string> names;
  for (const json_reader::Field& field : json_record_fields(std::type_identity<T>{}).fields)
    names.emplace_back(field.name);
  return names;
}

// The declared order is the array form the page sends: the reading table of every record holds
// the fields of config/overlay-view-model.json in its order, and no record is left out.
TEST(NativeOverlayReading, DeclaredFieldOrderOfEveryRecord) {
  // Keyed by record name, so the order of the records does not matter while the order of the
  // fields in each one does.
  std::map<std::string, std::vector<std::string>> read;
#define ORLU_TEST_RECORD_FIELDS(Name, FIELDS) read[#Name] = field_names<Name>();
  ORLU_VIEW_MODEL_RECORDS(ORLU_TEST_RECORD_FIELDS)
#undef ORLU_TEST_RECORD_FIELDS
  std::ifstream file(std::string(ORLU_CONFIG_DIR) + "/overlay-view-model.json");
  // Parsing a stream that did not open would throw, so the test stops here and names the file
  // instead.
  ASSERT_TRUE(file) << "config/overlay-view-model.json";
  const json schema = json::parse(file);
  std::map<std::string, std::vector<std::string>> declared;
  for (const json& record : schema.at("records")) {
    // operator[] creates the entry even for a record with no fields, so such a record still counts
    // in the comparison.
    std::vector<std::string>& names = declared[record.at("name").get<std::string>()];
    // Each field is an array in the schema, with the name as its first element.
    for (const json& field : record.at("fields"))
      names.push_back(field.at(0).get<std::string>());
  }
  EXPECT_EQ(read, declared);
}

TEST(NativeOverlayReading, ObjectAndArrayFormsOfTheFullStateReadAlike) {
  const json object_form = full_state();
  const json array_form = ArrayForm<NativeOverlayState>::convert(object_form);
  ASSERT_TRUE(array_form.is_array());
  // Checked before the indexing below, because operator[] on a const json array does not check its
  // bounds.
  ASSERT_EQ(array_form.size(), field_count<NativeOverlayState>());
  ASSERT_TRUE(array_form[4][0].is_array());  // rows, and what they hold, are arrays too

  Result<NativeOverlayState> from_object = deserialize_native_overlay_state(object_form);
  Result<NativeOverlayState> from_array = deserialize_native_overlay_state(array_form);
  ASSERT_TRUE(from_object.ok()) << from_object.error();
  ASSERT_TRUE(from_array.ok()) << from_array.error();
  EXPECT_EQ(*from_object, *from_array);
  // With the two DOM reads above, this makes four readings of one fixture, all compared with the
  // object form's state.
  for (const json& form : {object_form, array_form}) {
    Result<NativeOverlayState> from_text = deserialize_native_overlay_state_text(form.dump());
    ASSERT_TRUE(from_text.ok()) << from_text.error();
    EXPECT_EQ(*from_text, *from_object);
  }
  EXPECT_TRUE(validate_native_overlay_state(*from_array).ok());

  // A few values, to be sure both forms read what the fixture says.
  const NativeOverlayState& state = *from_array;
  EXPECT_EQ(state.revision, 42u);
  EXPECT_EQ(state.lifecycle.state, NativeOverlayLifecycleState::kReady);
  // Five rows on each side make the fixed indexes below valid, up to dire[4].
  ASSERT_EQ(state.radiant.size(), 5u);
  ASSERT_EQ(state.dire.size(), 5u);
  EXPECT_EQ(state.radiant[0].nickname, "Ёжик");
  EXPECT_EQ(state.radiant[0].rank_badge->medal_asset_key, "rank_8c");
  EXPECT_EQ(state.radiant[2].friend_badge->relation_team, NativeFriendTeam::kDire);
  EXPECT_EQ(state.radiant[1].encounter.peers->together->win_rate, 25.0);
  EXPECT_FALSE(state.dire[4].profile_avatar_url.has_value());
  EXPECT_EQ(state.complaint.status, NativeComplaintStatus::kEditing);
  EXPECT_EQ(state.search.results[1].identity_label, "Возможное совпадение");
  // 1.25 and 25.0 have exact binary forms, so they can be compared without a tolerance.
  EXPECT_EQ(state.ui.scale, 1.25f);
}

TEST(NativeOverlayReading, ReadingRulesAndTheirMessages) {
  struct Case {
    const char* name;
    // The operations of one case all go into one copy of the state, so a case can plant two faults
    // and show which is reported first.
    std::vector<json> ops;
    std::string expected;  // "" when the state reads
  };
  const json row0 = full_state()["radiant"][0];
  // The numeric cases sit just outside or at the end of a type's range: 70000 is above the u16
  // limit of 65535, 256 is above the u8 limit of 255, and 18446744073709551615 is the largest
  // 64-bit value. Cases with two faults pin the order of reading. nlohmann keeps object keys
  // sorted, so dire comes before radiant and dota_id before hero, in the DOM and in the dumped
  // text alike. A missing field is reported only after the values present have been read, so 256
  // wins over the removed nickname.
  const std::vector<Case> cases = {
      {"unknown keys at every level",
       {add("/extra", {{"a", 1}}), add("/radiant/0/zzz", nullptr),
        add("/radiant/0/form/more", json::array()), add("/ui/Scale", "x")},
       ""},
      {"match context null", {replace("/match_context", nullptr)}, ""},
      {"match context absent", {remove("/match_context")}, ""},
      {"required record absent", {remove("/complaint")}, "missing field `complaint`"},
      {"schema version too large",
       {replace("/schema_version", 70000)},
       "invalid value: integer `70000`, expected u16"},
      {"schema version as float",
       {replace("/schema_version", 18.0)},
       "invalid type: floating point `18.0`, expected u16"},
      {"schema version negative",
       {replace("/schema_version", -1)},
       "invalid value: integer `-1`, expected u16"},
      {"largest revision", {replace("/revision", 18446744073709551615u)}, ""},
      {"ui as array", {replace("/ui", {true, false, 1})}, ""},
      {"ui array too short",
       {replace("/ui", {true, false})},
       "invalid length 2, expected struct NativeUiState with 3 elements"},
      {"ui array too long",
       {replace("/ui", {true, false, 1, 0})},
       "invalid length 4, expected fewer elements in array"},
      {"enum text in other case",
       {replace("/lifecycle/state", "Ready")},
       "unknown variant `Ready`, expected one of `no_match`, `match_detected`, `roster_loading`, "
       "`waiting_identity`, `ready`, `error_retrying`"},
      {"enum as single-key map", {replace("/lifecycle/state", {{"ready", nullptr}})}, ""},
      {"two-value enum",
       {replace("/radiant/2/friend_badge/relation_team", "both")},
       "unknown variant `both`, expected `radiant` or `dire`"},
      {"required text null",
       {replace("/radiant/0/nickname", nullptr)},
       "invalid type: null, expected a string"},
      {"optional text null", {replace("/radiant/0/profile_avatar_url", nullptr)}, ""},
      {"list as object",
       {replace("/radiant", json::object())},
       "invalid type: map, expected a sequence"},
      {"dire is read before radiant",
       {replace("/radiant/0/team_slot", "radiant"), replace("/dire/0/team_slot", "dire")},
       R"(invalid type: string "dire", expected u8)"},
      {"keys in byte order inside a row",
       {replace("/radiant/0/hero", 5), replace("/radiant/0/dota_id", -5)},
       "invalid value: integer `-5`, expected u32"},
      {"bad value before missing field of the same record",
       {remove("/radiant/0/nickname"), replace("/radiant/0/team_slot", 256)},
       "invalid value: integer `256`, expected u8"},
      {"missing row field", {remove("/radiant/0/row_key")}, "missing field `row_key`"},
      {"row array too short",
       {replace("/radiant/0", json::array({"public"}))},
       "invalid length 1, expected struct NativePlayerRow with " +
           std::to_string(field_count<NativePlayerRow>()) + " elements"},
      {"row as text",
       {replace("/dire/1", "row")},
       R"(invalid type: string "row", expected struct NativePlayerRow)"},
      {"search result without form state",
       {remove("/search/results/0/form/state")},
       "missing field `state`"},
      {"search result details state outside the three",
       {replace("/search/results/0/details_state", "failed")},
       "unknown variant `failed`, expected one of `loading`, `ready`, `unavailable`"},
      {"win rate from a fraction",
       {replace("/radiant/1/encounter/peers/together/win_rate", 25.0)},
       ""},
      {"win rate as text",
       {replace("/radiant/1/encounter/peers/together/win_rate", "25")},
       R"(invalid type: string "25", expected f64)"},
      {"scale as text", {replace("/ui/scale", "1")}, R"(invalid type: string "1", expected f32)"},
      {"boolean from integer",
       {replace("/ui/visible", 1)},
       "invalid type: integer `1`, expected a boolean"},
      {"enum null",
       {replace("/footer/popover", nullptr)},
       "invalid type: null, expected string or map"},
      {"own complaint optional ids absent",
       {remove("/my_complaints/items/0/dota_id"), remove("/my_complaints/items/0/match_id")},
       ""},
  };
  const json base = full_state();
  // EXPECT lets the remaining cases run after a failure, and the case name tells which one failed.
  for (const Case& c : cases)
    EXPECT_EQ(read_error(patched(base, c.ops)), c.expected) << c.name;
}

TEST(NativeOverlayReading, WholeStateFormsAndTheirLengthErrors) {
  json array_form = ArrayForm<NativeOverlayState>::convert(full_state());
  json short_form = array_form;
  short_form.erase(short_form.end() - 1);
  json long_form = array_form;
  long_form.push_back(0);
  EXPECT_EQ(read_error(array_form), "");
  // Taking the length from the reading table keeps these messages right when a field is added:
  // with n fields, the short form reports n - 1 and the long form n + 1.
  const std::size_t fields = field_count<NativeOverlayState>();
  EXPECT_EQ(read_error(short_form), "invalid length " + std::to_string(fields - 1) +
                                        ", expected struct NativeOverlayState with " +
                                        std::to_string(fields) + " elements");
  EXPECT_EQ(read_error(long_form),
            "invalid length " + std::to_string(fields + 1) + ", expected fewer elements in array");
  // The required complaint is missing here as well and sorts earlier, so missing fields are not
  // reported in byte order.
  EXPECT_EQ(read_error(json::object()), "missing field `schema_version`");
  EXPECT_EQ(read_error(json("state")),
            R"(invalid type: string "state", expected struct NativeOverlayState)");
  EXPECT_EQ(read_error(json()), "invalid type: null, expected struct NativeOverlayState");
  // Array form with a bad element before the missing position reports the element.
  short_form[0] = "18";
  EXPECT_EQ(read_error(short_form), R"(invalid type: string "18", expected u16)");
}

}  // namespace
}  // namespace orlu::native_overlay
