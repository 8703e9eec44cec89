// UUIDs: parsing of the common textual forms, the hyphenated lower-case form, version 4.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlu {

using Uuid = std::array<std::uint8_t, 16>;

// Accepts the forms a standard UUID parser accepts: 36-character hyphenated, 32 hex digits,
// braced "{...}" and "urn:uuid:..."; hex digits in either case. Anything else is refused.
std::optional<Uuid> parse_uuid(std::string_view text);

// The 36-character hyphenated lower-case form.
std::string format_uuid(const Uuid& uuid);

// The version: the high four bits of byte 6.
int uuid_version(const Uuid& uuid);

// A version 4 (random) UUID from 16 random bytes: sets the version and the RFC 4122 variant.
Uuid make_uuid_v4(std::array<std::uint8_t, 16> random_bytes);

}  // namespace orlu
