// Typed reading of parsed JSON (nlohmann's DOM) into plain values, with exact error texts.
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
// Records are declared with ORLU_JSON_RECORD from one field list, which yields the struct (fields
// in declared order) and its reading table, so the two cannot drift apart. A record is read from
// an object (members visited in ascending byte order of their keys, unknown keys skipped, missing
// required fields reported afterwards in declared order) or from an array of its fields in
// declared order. A std::optional field may be absent or null. Enumerations declared with
// ORLU_JSON_ENUM are read from their texts (or a one-member map {"text": null}).
//
// All functions are pure and may be called from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace orlu::json_reader {

// ---- Message texts -------------------------------------------------------------------------

// The name of a found value as the messages write it.
std::string describe(const nlohmann::json& value);

// "invalid type: <found>, expected <expected>"
std::string invalid_type(const nlohmann::json& found, std::string_view expected);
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

// ---- Readers by type -----------------------------------------------------------------------

// Reader<T>::read(value, out) fills `out` or returns the first failure. Specialised below for
// unsigned integers, bool, float, double, std::string, std::optional, std::vector, std::map of
// strings, nlohmann::json (any value), records and enumerations.
template <class T, class Enable = void>
struct Reader;

template <class T>
Status read(const nlohmann::json& value, T& out) {
  return Reader<T>::read(value, out);
}

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

Status read_unsigned(const nlohmann::json& value, std::uint64_t max, std::string_view name,
                     std::uint64_t& out);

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
  static Status read(const nlohmann::json& value, T& out) {
    std::uint64_t wide = 0;
    Status status = read_unsigned(value, std::numeric_limits<T>::max(), name(), wide);
    if (status)
      out = static_cast<T>(wide);
    return status;
  }
};

template <>
struct Reader<bool> {
  static Status read(const nlohmann::json& value, bool& out);
};
template <>
struct Reader<float> {
  static Status read(const nlohmann::json& value, float& out);
};
template <>
struct Reader<double> {
  static Status read(const nlohmann::json& value, double& out);
};
template <>
struct Reader<std::string> {
  static Status read(const nlohmann::json& value, std::string& out);
};
template <>
struct Reader<nlohmann::json> {
  static Status read(const nlohmann::json& value, nlohmann::json& out) {
    out = value;
    return {};
  }
};

template <class T>
struct Reader<std::optional<T>> {
  static Status read(const nlohmann::json& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    return Reader<T>::read(value, out.emplace());
  }
};

template <class T>
struct Reader<std::vector<T>> {
  static Status read(const nlohmann::json& value, std::vector<T>& out) {
    if (!value.is_array())
      return error(invalid_type(value, "a sequence"));
    out.clear();
    out.reserve(value.size());
    for (const nlohmann::json& element : value) {
      Status status = Reader<T>::read(element, out.emplace_back());
      if (!status)
        return status;
    }
    return {};
  }
};

template <class T>
struct Reader<std::map<std::string, T>> {
  static Status read(const nlohmann::json& value, std::map<std::string, T>& out) {
    if (!value.is_object())
      return error(invalid_type(value, "a map"));
    out.clear();
    for (auto it = value.begin(); it != value.end(); ++it) {
      Status status = Reader<T>::read(*it, out[it.key()]);
      if (!status)
        return status;
    }
    return {};
  }
};

// ---- Records -------------------------------------------------------------------------------

// One field of a record: its JSON key, whether it may be absent, and how to read it into the
// record passed as an untyped pointer (the reading loop itself is not a template).
struct Field {
  std::string_view name;
  bool optional;
  Status (*read)(const nlohmann::json& value, void* record);
};

struct RecordFields {
  std::string_view name;
  std::span<const Field> fields;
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
  return Field{name, is_optional_v<Value>, [](const nlohmann::json& value, void* record) {
                 return Reader<Value>::read(value, static_cast<Record*>(record)->*Member);
               }};
}

// Reads `value` (object or array form) into `record` by `fields`.
Status read_record(const nlohmann::json& value, const RecordFields& fields, void* record);

template <class T>
concept JsonRecord = requires {
  json_record_fields(std::type_identity<T>{});
};

template <JsonRecord T>
struct Reader<T> {
  static Status read(const nlohmann::json& value, T& out) {
    return read_record(value, json_record_fields(std::type_identity<T>{}), &out);
  }
};

// ---- Enumerations --------------------------------------------------------------------------

// The index of the variant named by `value` among `texts`, or the reading error.
Result<std::size_t> read_variant(const nlohmann::json& value,
                                 std::span<const std::string_view> texts);

template <class T>
concept JsonEnum = requires {
  json_enum_texts(std::type_identity<T>{});
};

template <JsonEnum T>
struct Reader<T> {
  static Status read(const nlohmann::json& value, T& out) {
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
  Status status = Reader<T>::read(*found, value);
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
  Status status = Reader<std::optional<T>>::read(*found, value);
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
    static_assert(fields.size() <= 64, "a record has at most 64 fields");                        \
    static constexpr ::orlu::json_reader::RecordFields record{#Name, fields};                    \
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
