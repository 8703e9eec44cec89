// Typed reading of parsed JSON into plain values, with exact error texts.
//
// One rule set serves command arguments and records: a value is read by its C++ type, and the
// first value that does not fit ends the reading with a text such as
//   "invalid type: string \"7\", expected u32", "missing field `row_key`",
//   "invalid length 2, expected struct NativeUiState with 3 elements".
// Found values are named: null, boolean `true`, integer `7`, floating point `1.5`,
// string "abc", sequence, map. Expected types are named: u8, u16, u32, u64, f32, f64, unit (the
// empty value of an enumeration written as a one-member map), a boolean, a string, a sequence,
// a map, struct <Name>. A floating-point value is written in the shortest form that reads back
// to the same double, with at least one fractional digit ("18.0", "0.1", "1e+300").
//
// The reader runs over two DOMs with the same outcome and the same messages: nlohmann's (values
// already parsed, such as a command's arguments) and simdjson's (read_text, several times
// faster to build). Object members count as nlohmann keeps them: in ascending byte order of
// their keys, the last of duplicate keys winning.
//
// Records are declared with ORLU_JSON_RECORD from one field list, which yields the struct (fields
// in declared order) and its reading table, so the two cannot drift apart. A record is read from
// an object (members visited in ascending byte order of their keys, unknown keys skipped, missing
// required fields reported afterwards in declared order) or from an array of its fields in
// declared order. A std::optional field may be absent or null. Enumerations declared with
// ORLU_JSON_ENUM are read from their texts (or a one-member map {"text": null}).
//
// All functions are pure and may be called from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orlu::json_reader {

// ---- Message texts -------------------------------------------------------------------------

// The name of a found value as the messages write it.
std::string describe(const nlohmann::json& value);

// "invalid type: <found>, expected <expected>"; `found` is already described.
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: <found>, expected <expected>"; `found` is already described.
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length <length>, expected <expected>"
std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `<name>`"
std::string missing_field(std::string_view name);
// "unknown variant `<text>`, expected `a` or `b`" / "..., expected one of `a`, `b`, `c`"
std::string unknown_variant(std::string_view text, std::span<const std::string_view> variants);

// Command-argument texts: "invalid args `<key>` for command `<command>`: <reason>", and the two
// reasons that come from the call rather than from a value.
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// ---- The two DOMs as the readers see them --------------------------------------------------

// What a value is, as far as reading goes. Integers are told apart by sign only: both DOMs keep
// every integer that fits in 64 bits exactly.
enum class ValueKind : std::uint8_t {
  null,
  boolean,
  non_negative,  // an integer 0..2^64-1
  negative,      // an integer -2^63..-1
  floating,
  string,
  array,
  object,
  other,  // nlohmann's binary and discarded values, which no text yields
};

// A value of nlohmann's DOM.
class JsonView {
 public:
  // An unset view, to be assigned before use (left uninitialised: readers keep arrays of them).
  JsonView() = default;
  explicit JsonView(const nlohmann::json& value) : value_(&value) {}

  ValueKind kind() const {
    using Type = nlohmann::json::value_t;
    const Type type = value_->type();
    if (type == Type::number_integer)
      return value_->get<std::int64_t>() < 0 ? ValueKind::negative : ValueKind::non_negative;
    static constexpr std::array<std::pair<Type, ValueKind>, 8> kKinds = {{
        {Type::null, ValueKind::null},
        {Type::boolean, ValueKind::boolean},
        {Type::number_unsigned, ValueKind::non_negative},
        {Type::number_float, ValueKind::floating},
        {Type::string, ValueKind::string},
        {Type::array, ValueKind::array},
        {Type::object, ValueKind::object},
        {Type::binary, ValueKind::other},
    }};
    for (const auto& [from, to] : kKinds) {
      if (from == type)
        return to;
    }
    return ValueKind::other;
  }
  bool boolean() const { return value_->get<bool>(); }
  std::uint64_t non_negative() const;
  std::int64_t negative() const { return value_->get<std::int64_t>(); }
  double floating() const { return value_->get<double>(); }
  std::string_view string() const { return value_->get_ref<const std::string&>(); }
  void copy_string(std::string& out) const { out = value_->get_ref<const std::string&>(); }
  std::size_t size() const { return value_->size(); }

  // Calls `visit(element)` for each element of an array in order, stopping at a failure.
  template <class Visit>
  Status for_each_element(Visit&& visit) const {
    for (const nlohmann::json& element : *value_) {
      if (Status status = visit(JsonView(element)); !status)
        return status;
    }
    return {};
  }
  // Calls `visit(key, value)` for each member of an object.
  template <class Visit>
  void for_each_member(Visit&& visit) const {
    for (auto member = value_->begin(); member != value_->end(); ++member)
      visit(std::string_view(member.key()), JsonView(*member));
  }

  std::string describe() const { return json_reader::describe(*value_); }
  nlohmann::json to_json() const { return *value_; }

 private:
  const nlohmann::json* value_;
};

// A value of simdjson's DOM; it points into the document of the parse that gave it. Scalars
// are decoded when the view is made, so reading them costs no call.
class SimdView {
 public:
  // An unset view, to be assigned before use (left uninitialised: readers keep arrays of them).
  SimdView() = default;

  ValueKind kind() const { return kind_; }
  bool boolean() const { return value_.boolean; }
  std::uint64_t non_negative() const { return value_.non_negative; }
  std::int64_t negative() const { return value_.negative; }
  double floating() const { return value_.floating; }
  std::string_view string() const { return {value_.text.data, value_.text.size}; }
  void copy_string(std::string& out) const { out.assign(value_.text.data, value_.text.size); }
  std::size_t size() const;

  template <class Visit>
  Status for_each_element(Visit&& visit) const {
    return visit_elements(
        [](void* context, const SimdView& element) {
          return (*static_cast<Visit*>(context))(element);
        },
        &visit);
  }
  template <class Visit>
  void for_each_member(Visit&& visit) const {
    visit_members([](void* context, std::string_view key,
                     const SimdView& value) { (*static_cast<Visit*>(context))(key, value); },
                  &visit);
  }

  std::string describe() const;
  nlohmann::json to_json() const;

 private:
  friend std::optional<SimdView> parse_with_simdjson(std::string_view text);

  // A view of simdjson's element at `element`.
  static SimdView of_element(const void* element);
  Status visit_elements(Status (*visit)(void*, const SimdView&), void* context) const;
  void visit_members(void (*visit)(void*, std::string_view, const SimdView&), void* context) const;

  ValueKind kind_;
  union {
    bool boolean;
    std::uint64_t non_negative;
    std::int64_t negative;
    double floating;
    struct {
      const char* data;
      std::size_t size;
    } text;
    // simdjson's element (a document pointer and a tape position) of an array or object, kept
    // as bytes so that only one source file includes the simdjson header.
    alignas(std::uintptr_t) unsigned char element[2 * sizeof(std::uintptr_t)];
  } value_;
};

// The root of `text` as this thread's simdjson parser reads it, valid until the thread's next
// parse; none for a text simdjson refuses (malformed, a number beyond 64 bits, a byte-order mark,
// nesting deeper than 1024).
std::optional<SimdView> parse_with_simdjson(std::string_view text);

// Which of its parses a thread's views come from: they stay valid while current() holds, that
// is on the same thread until its next parse_with_simdjson.
class SimdParseStamp {
 public:
  // The stamp of this thread's latest parse.
  static SimdParseStamp latest();
  bool current() const;

 private:
  std::thread::id thread_;
  std::uint64_t parse_ = 0;
};

// The JSON text of each member value of the object written in `object_text`, in the order
// written; `count` is its number of members. `object_text` must be JSON that simdjson accepted,
// with an object at its root. The last value is found from the end of the text, so that a large
// last member costs nothing to find.
std::vector<std::string_view> member_value_texts(std::string_view object_text, std::size_t count);

// Members of an object as nlohmann keeps them: by key in ascending byte order, the last value
// of a duplicated key.
template <class View>
std::map<std::string, View, std::less<>> members_in_key_order(const View& object) {
  std::map<std::string, View, std::less<>> members;
  object.for_each_member([&](std::string_view key, View value) {
    auto [at, added] = members.try_emplace(std::string(key), value);
    if (!added)
      at->second = value;
  });
  return members;
}

// ---- Readers by type -----------------------------------------------------------------------

// Reader<T>::read(value, out) fills `out` from a JsonView or SimdView, or returns the first
// failure. Specialised below for unsigned integers, bool, float, double, std::string,
// std::optional, std::vector, std::map of strings, nlohmann::json (any value), records and
// enumerations.
template <class T, class Enable = void>
struct Reader;

template <class T>
Status read(const nlohmann::json& value, T& out) {
  return Reader<T>::read(JsonView(value), out);
}

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class View>
Status read_unsigned(const View& value, std::uint64_t max, std::string_view name,
                     std::uint64_t& out) {
  switch (value.kind()) {
    case ValueKind::non_negative: {
      const std::uint64_t number = value.non_negative();
      if (number > max)
        return error(invalid_value(value.describe(), name));
      out = number;
      return {};
    }
    case ValueKind::negative:
      return error(invalid_value(value.describe(), name));
    default:
      return error(invalid_type(value.describe(), name));
  }
}

template <class T>
struct Reader<T, std::enable_if_t<std::is_unsigned_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::string_view name() {
    if constexpr (sizeof(T) == 1)
      return "u8";
    else if constexpr (sizeof(T) == 2)
      return "u16";
    else if constexpr (sizeof(T) == 4)
      return "u32";
    else
      return "u64";
  }
  template <class View>
  static Status read(const View& value, T& out) {
    std::uint64_t wide = 0;
    Status status = read_unsigned(value, std::numeric_limits<T>::max(), name(), wide);
    if (status)
      out = static_cast<T>(wide);
    return status;
  }
};

template <>
struct Reader<bool> {
  template <class View>
  static Status read(const View& value, bool& out) {
    if (value.kind() != ValueKind::boolean)
      return error(invalid_type(value.describe(), "a boolean"));
    out = value.boolean();
    return {};
  }
};

// Rounds a double to the nearest float; magnitudes that round beyond the float range become
// infinite (a plain cast would be undefined there).
float to_float(double value);

// Integers convert directly so that they are rounded once, not twice through a double.
template <class Number, class View>
bool read_number(const View& value, Number& out) {
  switch (value.kind()) {
    case ValueKind::non_negative:
      out = static_cast<Number>(value.non_negative());
      return true;
    case ValueKind::negative:
      out = static_cast<Number>(value.negative());
      return true;
    case ValueKind::floating:
      if constexpr (std::is_same_v<Number, float>)
        out = to_float(value.floating());
      else
        out = value.floating();
      return true;
    default:
      return false;
  }
}

template <>
struct Reader<float> {
  template <class View>
  static Status read(const View& value, float& out) {
    if (!read_number(value, out))
      return error(invalid_type(value.describe(), "f32"));
    return {};
  }
};
template <>
struct Reader<double> {
  template <class View>
  static Status read(const View& value, double& out) {
    if (!read_number(value, out))
      return error(invalid_type(value.describe(), "f64"));
    return {};
  }
};
template <>
struct Reader<std::string> {
  template <class View>
  static Status read(const View& value, std::string& out) {
    if (value.kind() != ValueKind::string)
      return error(invalid_type(value.describe(), "a string"));
    value.copy_string(out);
    return {};
  }
};
template <>
struct Reader<nlohmann::json> {
  template <class View>
  static Status read(const View& value, nlohmann::json& out) {
    out = value.to_json();
    return {};
  }
};

template <class T>
struct Reader<std::optional<T>> {
  template <class View>
  static Status read(const View& value, std::optional<T>& out) {
    if (value.kind() == ValueKind::null) {
      out.reset();
      return {};
    }
    return Reader<T>::read(value, out.emplace());
  }
};

template <class T>
struct Reader<std::vector<T>> {
  template <class View>
  static Status read(const View& value, std::vector<T>& out) {
    if (value.kind() != ValueKind::array)
      return error(invalid_type(value.describe(), "a sequence"));
    out.clear();
    out.reserve(value.size());
    return value.for_each_element(
        [&out](const View& element) { return Reader<T>::read(element, out.emplace_back()); });
  }
};

template <class T>
struct Reader<std::map<std::string, T>> {
  template <class View>
  static Status read(const View& value, std::map<std::string, T>& out) {
    if (value.kind() != ValueKind::object)
      return error(invalid_type(value.describe(), "a map"));
    out.clear();
    for (const auto& [key, member] : members_in_key_order(value)) {
      Status status = Reader<T>::read(member, out[key]);
      if (!status)
        return status;
    }
    return {};
  }
};

// ---- Records -------------------------------------------------------------------------------

// One field of a record: its JSON key, whether it may be absent, and how to read it from each
// DOM into the record passed as an untyped pointer (the reading loop itself is not a template
// over the record).
struct Field {
  std::string_view name;
  bool optional;
  Status (*read_json)(const JsonView& value, void* record);
  Status (*read_simd)(const SimdView& value, void* record);
};

inline constexpr std::size_t kMaxRecordFields = 64;

struct RecordFields {
  std::string_view name;
  std::span<const Field> fields;
  // Field indexes in ascending byte order of their names: the order object members are read in.
  std::span<const std::uint8_t> key_order;
};

template <class M>
struct MemberPointer;
template <class R, class V>
struct MemberPointer<V R::*> {
  using Record = R;
  using Value = V;
};

template <auto Member>
constexpr Field field(std::string_view name) {
  using Traits = MemberPointer<decltype(Member)>;
  using Record = typename Traits::Record;
  using Value = typename Traits::Value;
  return Field{name, is_optional_v<Value>,
               [](const JsonView& value, void* record) {
                 return Reader<Value>::read(value, static_cast<Record*>(record)->*Member);
               },
               [](const SimdView& value, void* record) {
                 return Reader<Value>::read(value, static_cast<Record*>(record)->*Member);
               }};
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> key_order(const std::array<Field, N>& fields) {
  std::array<std::uint8_t, N> order{};
  for (std::size_t i = 0; i < N; ++i)
    order[i] = static_cast<std::uint8_t>(i);
  std::sort(order.begin(), order.end(),
            [&fields](std::uint8_t a, std::uint8_t b) { return fields[a].name < fields[b].name; });
  return order;
}

// Reads `value` (object or array form) into `record` by `fields`.
Status read_record(const JsonView& value, const RecordFields& fields, void* record);
Status read_record(const SimdView& value, const RecordFields& fields, void* record);

template <class T>
concept JsonRecord = requires {
  json_record_fields(std::type_identity<T>{});
};

template <JsonRecord T>
struct Reader<T> {
  template <class View>
  static Status read(const View& value, T& out) {
    return read_record(value, json_record_fields(std::type_identity<T>{}), &out);
  }
};

// ---- Enumerations --------------------------------------------------------------------------

// The index of the variant named by `value` among `texts`, or the reading error.
Result<std::size_t> read_variant(const JsonView& value, std::span<const std::string_view> texts);
Result<std::size_t> read_variant(const SimdView& value, std::span<const std::string_view> texts);

template <class T>
concept JsonEnum = requires {
  json_enum_texts(std::type_identity<T>{});
};

template <JsonEnum T>
struct Reader<T> {
  template <class View>
  static Status read(const View& value, T& out) {
    Result<std::size_t> index = read_variant(value, json_enum_texts(std::type_identity<T>{}));
    if (!index)
      return error(index.error());
    out = static_cast<T>(*index);
    return {};
  }
};

// The JSON text of an enumeration value.
template <JsonEnum T>
std::string_view enum_text(T value) {
  return json_enum_texts(std::type_identity<T>{})[static_cast<std::size_t>(value)];
}

// ---- JSON texts ----------------------------------------------------------------------------

inline constexpr std::string_view kMalformedJson = "malformed JSON";

// Reads a JSON text as T through simdjson's DOM; a text simdjson refuses is parsed by nlohmann,
// so that what nlohmann accepts (numbers beyond 64 bits read as floating point, a byte-order
// mark) reads as it would there. Fails with kMalformedJson when neither accepts the text.
template <class T>
Status read_text(std::string_view text, T& out) {
  if (const std::optional<SimdView> root = parse_with_simdjson(text))
    return Reader<T>::read(*root, out);
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded())
    return error(std::string(kMalformedJson));
  return Reader<T>::read(JsonView(value), out);
}

// ---- Command arguments ---------------------------------------------------------------------

// Reads the required argument `key` of `command` from the call's argument object; the error is
// the whole "invalid args ..." text.
template <class T>
Result<T> read_argument(const nlohmann::json& args, std::string_view command,
                        std::string_view key) {
  const auto found = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || found == args.end())
    return error(invalid_args(key, command, missing_key_reason(command, key)));
  T value{};
  Status status = read(*found, value);
  if (!status)
    return error(invalid_args(key, command, status.error()));
  return value;
}

// Reads an optional argument: absent or null is none.
template <class T>
Result<std::optional<T>> read_optional_argument(const nlohmann::json& args,
                                                std::string_view command, std::string_view key) {
  std::optional<T> value;
  if (!args.is_object())
    return value;
  const auto found = args.find(key);
  if (found == args.end())
    return value;
  Status status = read(*found, value);
  if (!status)
    return error(invalid_args(key, command, status.error()));
  return value;
}

}  // namespace orlu::json_reader

// ---- Declaration macros --------------------------------------------------------------------

// ORLU_JSON_RECORD(Name, FIELDS) with `#define FIELDS(X) X(type, name) X(type, name) ...`
// declares `struct Name` with those members in that order (value-initialised, comparable) and
// its reading table. Use it at namespace scope; types with commas need an alias first.
#define ORLU_JSON_MEMBER_(type, name) type name{};
#define ORLU_JSON_FIELD_(type, name) ::orlu::json_reader::field<&Self::name>(#name),
#define ORLU_JSON_RECORD(Name, FIELDS)                                                           \
  struct Name {                                                                                  \
    FIELDS(ORLU_JSON_MEMBER_)                                                                    \
    bool operator==(const Name&) const = default;                                                \
  };                                                                                             \
  inline const ::orlu::json_reader::RecordFields& json_record_fields(std::type_identity<Name>) { \
    using Self = Name;                                                                           \
    static constexpr std::array fields{FIELDS(ORLU_JSON_FIELD_)};                                \
    static_assert(fields.size() <= ::orlu::json_reader::kMaxRecordFields,                        \
                  "a record has at most 64 fields");                                             \
    static constexpr auto order = ::orlu::json_reader::key_order(fields);                        \
    static constexpr ::orlu::json_reader::RecordFields record{#Name, fields, order};             \
    return record;                                                                               \
  }

// ORLU_JSON_ENUM(Name, VALUES) with `#define VALUES(X) X(kEnumerator, "text") ...` declares
// `enum class Name : std::uint8_t` in that order (the first is 0) and its texts.
#define ORLU_JSON_ENUMERATOR_(enumerator, text) enumerator,
#define ORLU_JSON_ENUM_TEXT_(enumerator, text) std::string_view{text},
#define ORLU_JSON_ENUM(Name, VALUES)                                                   \
  enum class Name : std::uint8_t { VALUES(ORLU_JSON_ENUMERATOR_) };                    \
  inline std::span<const std::string_view> json_enum_texts(std::type_identity<Name>) { \
    static constexpr std::string_view texts[] = {VALUES(ORLU_JSON_ENUM_TEXT_)};        \
    return texts;                                                                      \
  }
