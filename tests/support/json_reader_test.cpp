/*
 * Holds the JSON reader to exact values and exact error texts, using small records and
 * enumerations declared here by macro. Most tests are tables that pair a JSON text with the error
 * expected, an empty string meaning success, and send each text through read_error, which reads it
 * by two routes and demands the same outcome from both. Tests that need the value itself call read
 * or read_text directly. The last ones cover command arguments, agreement with nlohmann's parser,
 * the raw texts of member values and the wording used for strings in errors.
 */
#include "support/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orlu::json_reader {
namespace {

using nlohmann::json;

// A small record and enumerations, declared as the product's records are.
#define ORLU_TEST_SIDE(X) X(kLeft, "left") X(kRight, "right")
// Has two variants where TestStage has three, because the error for an unknown variant is worded
// differently: "expected `left` or `right`" for two, "expected one of" and a list for three.
ORLU_JSON_ENUM(TestSide, ORLU_TEST_SIDE)

#define ORLU_TEST_STAGE(X) X(kIdle, "idle") X(kBusy, "busy") X(kDone, "done")
ORLU_JSON_ENUM(TestStage, ORLU_TEST_STAGE)

#define ORLU_TEST_INNER(X) X(std::uint8_t, count) X(std::optional<std::string>, label)
ORLU_JSON_RECORD(TestInner, ORLU_TEST_INNER)

// Declared order differs from the keys' byte order on purpose (beta before Alpha and inner).
#define ORLU_TEST_OUTER(X)           \
  X(std::string, beta)               \
  X(std::uint16_t, Alpha)            \
  X(std::optional<TestInner>, inner) \
  X(std::vector<TestSide>, sides)    \
  X(TestStage, stage)
ORLU_JSON_RECORD(TestOuter, ORLU_TEST_OUTER)

// Texts of every length class the name comparison treats apart (1-3, 4-7, 8-16, over 16
// bytes), and texts one byte away from them at the first, a middle and the last byte.
#define ORLU_TEST_NAME(X)         \
  X(kAb, "ab")                    \
  X(kAc, "ac")                    \
  X(kFive, "fives")               \
  X(kFivt, "fivet")               \
  X(kNine, "ninechars")           \
  X(kNinf, "ninecharz")           \
  X(kMnine, "nineXhars")          \
  X(kSixteen, "sixteen_letters_") \
  X(kSixteeo, "sixteen_letters!") \
  X(kLong, "a_name_over_sixteen") \
  X(kLonh, "a_name_over_sixteem")
ORLU_JSON_ENUM(TestName, ORLU_TEST_NAME)

std::string error_text(const Status& status) {
  // A Status is true on success, so error() is asked only of a failed one and "" can stand for
  // success in the tables.
  return status ? "" : status.error();
}

// Reads `text` as T through nlohmann's DOM and through read_text (simdjson's DOM, or nlohmann's
// where simdjson refuses the text); checks that both give the same value and the same error,
// and gives that error text, or "" on success.
template <class T>
std::string read_error(const std::string& text) {
  T from_dom{};
  // json::parse throws on malformed text, so the tables that use this helper must hold well-formed
  // JSON. Malformed texts are covered by TextsReadAsNlohmannReadsThem.
  const Status dom = read(json::parse(text), from_dom);
  T from_text{};
  const Status text_read = read_text(text, from_text);
  EXPECT_EQ(error_text(dom), error_text(text_read)) << text;
  // Values are compared only when both routes succeeded; after a failure nothing is required of
  // what the targets hold.
  if (dom && text_read) {
    EXPECT_EQ(from_dom, from_text) << text;
  }
  // Either route's error would do here, since a difference between them has already been recorded
  // as a test failure above.
  return error_text(dom);
}

TEST(JsonReader, ScalarTypesNameWhatWasFoundAndWhatWasExpected) {
  struct Case {
    std::function<std::string(const std::string&)> read;
    std::string json;
    std::string expected;
  };
  // Each instance of read_error has the same signature whatever type it reads, so std::function
  // lets one table mix integers, strings, lists and maps.
  const auto u8 = read_error<std::uint8_t>;
  const auto u16 = read_error<std::uint16_t>;
  const auto u32 = read_error<std::uint32_t>;
  const auto u64 = read_error<std::uint64_t>;
  // How a number is written decides its kind before its range matters: 18.0 and 1e3 are floating
  // point and refused for u16 though 18 and 1000 would fit, while 70000 is an integer and fails
  // only on range. 18446744073709551616 is 2^64, too large for any 64-bit integer, so it is held
  // as a double and reported as floating point. In the map case with "1" twice, the bad 5 does no
  // harm because the later "a" replaces it.
  const std::vector<Case> cases = {
      {u8, "255", ""},
      {u8, "256", "invalid value: integer `256`, expected u8"},
      {u16, "65535", ""},
      {u16, "70000", "invalid value: integer `70000`, expected u16"},
      {u16, "-1", "invalid value: integer `-1`, expected u16"},
      {u16, "18.0", "invalid type: floating point `18.0`, expected u16"},
      {u16, "1e3", "invalid type: floating point `1000.0`, expected u16"},
      {u16, "null", "invalid type: null, expected u16"},
      {u16, "true", "invalid type: boolean `true`, expected u16"},
      {u16, "[]", "invalid type: sequence, expected u16"},
      {u16, "{}", "invalid type: map, expected u16"},
      {u32, "4294967295", ""},
      {u32, "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {u32, "1.5", "invalid type: floating point `1.5`, expected u32"},
      {u32, R"("7")", R"(invalid type: string "7", expected u32)"},
      {u64, "18446744073709551615", ""},
      {u64, "18446744073709551616",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {u64, "-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
      {read_error<bool>, "false", ""},
      {read_error<bool>, "1", "invalid type: integer `1`, expected a boolean"},
      {read_error<float>, "1", ""},
      {read_error<float>, "1e300", ""},
      {read_error<float>, R"("1")", R"(invalid type: string "1", expected f32)"},
      {read_error<double>, "null", "invalid type: null, expected f64"},
      {read_error<std::string>, R"("Жук")", ""},
      {read_error<std::string>, "null", "invalid type: null, expected a string"},
      {read_error<std::string>, "false", "invalid type: boolean `false`, expected a string"},
      {read_error<std::string>, "0.1", "invalid type: floating point `0.1`, expected a string"},
      {read_error<std::vector<std::string>>, R"(["a", 2])",
       "invalid type: integer `2`, expected a string"},
      {read_error<std::vector<std::string>>, "{}", "invalid type: map, expected a sequence"},
      {read_error<std::optional<std::string>>, "null", ""},
      {read_error<std::optional<std::string>>, "3", "invalid type: integer `3`, expected a string"},
      {read_error<std::map<std::string, std::string>>, R"({"1": "a", "2": 5})",
       "invalid type: integer `5`, expected a string"},
      {read_error<std::map<std::string, std::string>>, R"({"1": 5, "1": "a", "0": "b"})", ""},
      {read_error<std::map<std::string, std::string>>, "[]",
       "invalid type: sequence, expected a map"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.read(c.json), c.expected) << c.json;
}

TEST(JsonReader, FloatsRoundToNearestAndOverflowToInfinity) {
  struct Case {
    std::string json;
    float expected;
  };
  const float max = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  // Floats near 2^24 are 2 apart, so 16777217 lies midway between 16777216 and 16777218 and goes
  // to the one with the even significand. At the top of the range, the midpoint between the
  // largest float, 2^128 - 2^104, and 2^128 is 2^128 - 2^103, about 3.4028235677973366e38: below
  // it a value rounds down to the largest float, and from it on the result is infinity. An
  // overflow is thus a successful read, not an error.
  const std::vector<Case> cases = {
      {"1", 1.0f},
      {"0.1", 0.1f},
      {"16777217", 16777216.0f},  // an integer rounded once, to nearest even
      {"3.4028235e38", max},
      {"3.40282352e38", max},  // above the largest float, but nearer to it than to the overflow
      {"3.4028235677973366e38", inf},  // exactly halfway: ties go to even, which is infinity
      {"1e39", inf},
      {"-1e300", -inf},
      {"18446744073709551615", 18446744073709551616.0f},
  };
  for (const Case& c : cases) {
    float value = 0;
    ASSERT_TRUE(read(json::parse(c.json), value).ok()) << c.json;
    // Compared exactly, since a tolerance of a few units in the last place would hide the very
    // rounding mistakes this table looks for.
    EXPECT_EQ(value, c.expected) << c.json;
    float from_text = 0;
    ASSERT_TRUE(read_text(c.json, from_text).ok()) << c.json;
    EXPECT_EQ(from_text, c.expected) << c.json;
  }
  double wide = 0;
  // A number written without a fraction is an integer in the DOM, and must still be accepted for a
  // double.
  ASSERT_TRUE(read(json::parse("25"), wide).ok());
  EXPECT_EQ(wide, 25.0);
}

// When a record has several faults only one is reported, so the order in which members are visited
// decides the error text. Both routes must follow that order, whatever the order of the keys in
// the text.
TEST(JsonReader, RecordsReadFromObjectsInKeyByteOrder) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // With {"beta": "b", "sides": []} the fields Alpha, inner and stage are absent; inner is
  // optional, so the first one to report in declared order is Alpha. With Alpha given as 1 and
  // then -2, the error names -2, because the earlier value has been replaced.
  const std::vector<Case> cases = {
      {R"({"beta": "b", "Alpha": 1, "stage": "idle", "sides": []})", ""},
      // unknown keys are skipped whatever they hold; optional members may be null
      {R"({"beta": "b", "Alpha": 1, "stage": "idle", "sides": [], "extra": {"x": [1]},
           "inner": null})",
       ""},
      // members are visited in ascending byte order: "Alpha" < "beta" < "inner" < "stage"
      {R"({"beta": 5, "Alpha": -1})", "invalid value: integer `-1`, expected u16"},
      {R"({"stage": "late", "beta": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"inner": {"count": 300}, "stage": "late"})",
       "invalid value: integer `300`, expected u8"},
      // a bad value anywhere comes before a missing field of the same record
      {R"({"stage": "late"})", "unknown variant `late`, expected one of `idle`, `busy`, `done`"},
      // missing required fields in declared order, after all members
      {R"({})", "missing field `beta`"},
      {R"({"beta": "b", "sides": []})", "missing field `Alpha`"},
      {R"({"beta": "b", "Alpha": 1, "sides": []})", "missing field `stage`"},
      {R"({"beta": "b", "Alpha": 1, "stage": "idle", "sides": [], "inner": {}})",
       "missing field `count`"},
      {R"({"beta": "b", "Alpha": 1, "stage": "idle", "sides": ["left", "up"]})",
       "unknown variant `up`, expected `left` or `right`"},
      // of duplicate keys the last one counts, as in nlohmann's DOM
      {R"({"beta": 5, "beta": "b", "Alpha": 1, "stage": "idle", "sides": []})", ""},
      {R"({"beta": "b", "Alpha": 1, "stage": "idle", "sides": [], "Alpha": -2})",
       "invalid value: integer `-2`, expected u16"},
      {R"("record")", R"(invalid type: string "record", expected struct TestOuter)"},
      {R"(7)", "invalid type: integer `7`, expected struct TestOuter"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error<TestOuter>(c.json), c.expected) << c.json;
}

TEST(JsonReader, RecordsReadFromArraysInDeclaredOrder) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // Position stands in for the key here, so an optional field cannot be left out, only written as
  // null: [2] for TestInner fails with length 1 although its label is optional. In [1, 1] the
  // wrong type at position 0 is reported before the short length is noticed, and in ["b", 1] both
  // elements are good, so the length 2 is what remains to report.
  const std::vector<Case> cases = {
      {R"(["b", 1, null, ["right"], "done"])", ""},
      {R"(["b", 1, [2, "x"], [], "done"])", ""},
      {R"(["b", 1])", "invalid length 2, expected struct TestOuter with 5 elements"},
      {R"([])", "invalid length 0, expected struct TestOuter with 5 elements"},
      // elements before the missing position are read first
      {R"([1, 1])", "invalid type: integer `1`, expected a string"},
      {R"(["b", 1, null, [], "done", 0])", "invalid length 6, expected fewer elements in array"},
      // the extra element is not read: the length error is reported after all fields
      {R"(["b", 1, null, [], "nope", 0])",
       "unknown variant `nope`, expected one of `idle`, `busy`, `done`"},
      {R"(["b", 1, [2], [], "done"])",
       "invalid length 1, expected struct TestInner with 2 elements"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error<TestOuter>(c.json), c.expected) << c.json;

  // The same record in both shapes must compare equal. The keys of the object are deliberately
  // matched to positions: count is element 0 of the inner array and label is element 1.
  TestOuter object;
  TestOuter array;
  ASSERT_TRUE(read(json::parse(R"({"beta": "b", "Alpha": 9, "inner": {"count": 2, "label": "x"},
                                   "sides": ["right", "left"], "stage": "busy"})"),
                   object)
                  .ok());
  ASSERT_TRUE(read(json::parse(R"(["b", 9, [2, "x"], ["right", "left"], "busy"])"), array).ok());
  EXPECT_EQ(object, array);
  EXPECT_EQ(object.Alpha, 9);
  ASSERT_TRUE(object.inner.has_value());
  EXPECT_EQ(object.inner->label, "x");
  EXPECT_EQ(object.stage, TestStage::kBusy);
}

TEST(JsonReader, EnumerationsReadFromTextsOrSingleKeyMaps) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // The map form needs exactly one key, naming the variant, with null as its value. Keys are
  // counted after duplicates have merged, so {"done": 1, "done": null} has one key holding null
  // and is accepted, while done and idle together make two and are refused. Variant names are
  // matched with their case, so "Done" is unknown.
  const std::vector<Case> cases = {
      {R"("done")", ""},
      {R"({"done": null})", ""},
      {R"("Done")", "unknown variant `Done`, expected one of `idle`, `busy`, `done`"},
      {R"("")", "unknown variant ``, expected one of `idle`, `busy`, `done`"},
      {R"({"later": null})", "unknown variant `later`, expected one of `idle`, `busy`, `done`"},
      {R"({"done": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"done": {}})", "invalid type: map, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"done": null, "idle": null})", "invalid value: map, expected map with a single key"},
      {R"({"done": 1, "done": null})", ""},
      {R"(2)", "invalid type: integer `2`, expected string or map"},
      {R"(null)", "invalid type: null, expected string or map"},
      {R"(["done"])", "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_error<TestStage>(c.json), c.expected) << c.json;

  // read_error shows only that the two routes agree, not which variant they gave, so the map
  // form's result is checked here against the enumerator.
  TestStage stage{};
  ASSERT_TRUE(read(json::parse(R"({"done": null})"), stage).ok());
  EXPECT_EQ(stage, TestStage::kDone);
  EXPECT_EQ(enum_text(TestStage::kBusy), "busy");
  EXPECT_EQ(read_error<TestSide>(R"("up")"), "unknown variant `up`, expected `left` or `right`");
}

TEST(JsonReader, EnumerationTextsAreToldApartByEveryByte) {
  // The tag std::type_identity<TestName>{} picks the list of texts by type alone. The list's index
  // must equal the enumerator's value, which the cast below checks for each text.
  for (std::size_t i = 0; i < json_enum_texts(std::type_identity<TestName>{}).size(); ++i) {
    const std::string_view text = json_enum_texts(std::type_identity<TestName>{})[i];
    TestName name{};
    ASSERT_TRUE(read(json(std::string(text)), name).ok()) << text;
    EXPECT_EQ(static_cast<std::size_t>(name), i) << text;
    // For a two-byte text such as "ab" these are 0, 1 and 1, so the middle and last positions
    // coincide.
    for (const std::size_t at : {std::size_t{0}, text.size() / 2, text.size() - 1}) {
      std::string near(text);
      // No listed text contains a tilde, so the altered text cannot turn into another valid name.
      near[at] = '~';
      EXPECT_FALSE(read(json(near), name).ok()) << near;
    }
    // One byte too many or too few must fail as well. This holds only while no listed text equals
    // another with an "s" added or its first byte removed; listing "abs" beside "ab" would break
    // the check.
    EXPECT_FALSE(read(json(std::string(text) + "s"), name).ok()) << text;
    EXPECT_FALSE(read(json(std::string(text.substr(1))), name).ok()) << text;
  }
}

TEST(JsonReader, CommandArgumentsCarryKeyAndCommand) {
  struct Case {
    std::string args;
    std::string expected;
  };
  const std::string frame = "invalid args `dotaId` for command `save_player_note`: ";
  // An absent key and null in place of the whole argument object both count as a missing key. A
  // null under the key itself is a value that was given, so for a required argument it is a type
  // error instead.
  const std::vector<Case> cases = {
      {R"({"dotaId": 0, "text": "x"})", ""},
      {R"({"text": "x"})", frame + "command save_player_note missing required key dotaId"},
      {R"(null)", frame + "command save_player_note missing required key dotaId"},
      {R"({"dotaId": -1})", frame + "invalid value: integer `-1`, expected u32"},
      {R"({"dotaId": 4294967296})", frame + "invalid value: integer `4294967296`, expected u32"},
      {R"({"dotaId": 1.5})", frame + "invalid type: floating point `1.5`, expected u32"},
      {R"({"dotaId": "7"})", frame + R"(invalid type: string "7", expected u32)"},
      {R"({"dotaId": null})", frame + "invalid type: null, expected u32"},
  };
  for (const Case& c : cases) {
    Result<std::uint32_t> id =
        read_argument<std::uint32_t>(json::parse(c.args), "save_player_note", "dotaId");
    EXPECT_EQ(id ? "" : id.error(), c.expected) << c.args;
  }

  // Optional arguments: absent or null is none, anything else is read.
  for (const char* args : {R"({})", R"({"legacyId": null})"}) {
    auto legacy = read_optional_argument<std::string>(json::parse(args),
                                                      "initialize_installation_id", "legacyId");
    ASSERT_TRUE(legacy.ok()) << args;
    EXPECT_FALSE(legacy->has_value()) << args;
  }
  // A value of the wrong type must be an error here and not pass for an absent argument, and it
  // carries the same frame as a required argument's error.
  auto number = read_optional_argument<std::string>(json::parse(R"({"legacyId": 3})"),
                                                    "initialize_installation_id", "legacyId");
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(number.error(),
            "invalid args `legacyId` for command `initialize_installation_id`: invalid type: "
            "integer `3`, expected a string");
  // The frame is built from the argument, the command and a reason, so a reason that does not come
  // from reading a value fits in the same way.
  EXPECT_EQ(invalid_args("snapshot", "update_native_overlay_state",
                         bytes_payload_reason("update_native_overlay_state", "snapshot")),
            "invalid args `snapshot` for command `update_native_overlay_state`: command "
            "update_native_overlay_state expected a value for key snapshot but the IPC call used "
            "a bytes payload");
}

// What simdjson refuses goes to nlohmann's parser, so a text reads the same either way: the
// same texts are accepted and they hold the same values.
TEST(JsonReader, TextsReadAsNlohmannReadsThem) {
  // No verdicts are written beside these texts: nlohmann's own parser decides below whether each
  // is valid and what it holds. They gather cases where parsers tend to differ, such as duplicate
  // keys, integers beyond 64 bits, numbers that underflow or overflow, a byte order mark, 2000
  // nested arrays, lone surrogates and trailing text.
  const std::vector<std::string> texts = {
      R"(["\ud83d\ude00", "\/", "\u0000", 1E2, 0e5, -0, -0.0, 1e-400, -1e-400, true])",
      R"({"a": 1, "a": [2], "b": {"c": null}})",
      "[18446744073709551616, -9223372036854775809, 100000000000000000000000]",
      "\xef\xbb\xbf[1]",
      " 7 ",
      std::string(2000, '[') + std::string(2000, ']'),
      R"(["\ud800"])",
      "[\"\xed\xa0\x80\"]",
      "[\"\x01\"]",
      "[01]",
      "[1.7976931348623157e309]",
      R"({"a": 1,})",
      "[1] x",
      "",
  };
  for (const std::string& text : texts) {
    // With exceptions turned off by the last argument, a malformed text gives a discarded value
    // instead of a throw.
    const json expected = json::parse(text, nullptr, false);
    json read_back;
    const Status status = read_text(text, read_back);
    if (expected.is_discarded()) {
      // The reader reports one fixed text for malformed input, whatever the fault and wherever it
      // lies.
      EXPECT_EQ(error_text(status), kMalformedJson) << text;
      continue;
    }
    ASSERT_TRUE(status.ok()) << text;
    EXPECT_EQ(read_back, expected) << text;
    EXPECT_EQ(read_back.dump(), expected.dump()) << text;  // -0.0 and 0 told apart
  }
  // Shows that the fallback is really used: simdjson refuses 2^64 as an integer, yet the loop
  // above requires read_text to accept that number as nlohmann does.
  EXPECT_TRUE(parse_with_simdjson(R"({"a": [1, "x"]})").has_value());
  EXPECT_FALSE(parse_with_simdjson("[18446744073709551616]").has_value());
}

TEST(JsonReader, MemberValueTextsAreTheValuesAsWritten) {
  // Space around a value is dropped and space inside it is kept, as in "[ 1 ,2 ]". Brackets,
  // commas and escaped quotes within a string must not end a value: the one written "x\"}" runs to
  // its last quote. Duplicate keys are not merged here, so the object with "a" twice gives two
  // values.
  const struct {
    std::string object;
    std::vector<std::string_view> values;
  } cases[] = {
      {"{}", {}},
      {" { } ", {}},
      {R"({"a":1})", {"1"}},
      {R"({ "a" : -1.5e3 , "b":true,"c" :null } )", {"-1.5e3", "true", "null"}},
      {R"({"a":"x\"}","b":"\\","c":"\"{["})", {R"("x\"}")", R"("\\")", R"("\"{[")"}},
      {R"({"k\"":{"a":[1,{"b":"]}"}]},"l":[[],{}],"m":{"n":"}"}})",
       {R"({"a":[1,{"b":"]}"}]})", "[[],{}]", R"({"n":"}"})"}},
      {"{\"a\":\"Ж\",\r\n\t\"a\":[ 1 ,2 ]\n}", {"\"Ж\"", "[ 1 ,2 ]"}},
  };
  for (const auto& c : cases) {
    const std::optional<SimdView> root = parse_with_simdjson(c.object);
    ASSERT_TRUE(root.has_value()) << c.object;
    // member_value_texts has to be told how many members there are, so they are counted on the
    // parsed view first.
    std::size_t count = 0;
    root->for_each_member([&count](std::string_view, const SimdView&) { ++count; });
    EXPECT_EQ(member_value_texts(c.object, count), c.values) << c.object;
  }
}

TEST(JsonReader, DescribesStringsAsJsonWithEscapes) {
  EXPECT_EQ(describe(json("a\"b\n")), R"(string "a\"b\n")");
  EXPECT_EQ(describe(json("Жук")), R"(string "Жук")");
  // Text that is not UTF-8 (only possible in a DOM built by hand) is still described.
  EXPECT_EQ(describe(json(std::string("a\xff"))), "string \"a\xef\xbf\xbd\"");
}

}  // namespace
}  // namespace orlu::json_reader
