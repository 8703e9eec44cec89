/*
 * Finds the system UUID and the baseboard serial in a raw SMBIOS table. The parser bounds the
 * structure area by the length field in the header, then steps from structure to structure. Each
 * has a formatted part of stated length, then zero-terminated strings and a closing pair of zero
 * bytes; the serial is looked up by its number among those strings.
 */
#include "stores/smbios_identity.h"

#include <algorithm>
#include <string_view>

#include "support/hex.h"
#include "support/utf8.h"

namespace orlu::stores {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::uint8_t kSystemInformation = 1;
constexpr std::uint8_t kBaseboardInformation = 2;
constexpr std::uint8_t kEndOfTable = 127;

// The string of number `wanted` (from 1) among the non-empty strings of a string set.
std::optional<std::string> string_number(std::span<const std::uint8_t> set, std::size_t wanted) {
  if (wanted == 0) {
    return std::nullopt;
  }
  std::size_t number = 0;
  std::size_t start = 0;
  // The pass at i == set.size() closes the last string, whose zero is not part of the set: for
  // "A", 0, "B", string 2 ends there.
  for (std::size_t i = 0; i <= set.size(); ++i) {
    if (i < set.size() && set[i] != 0) {
      continue;
    }
    if (i > start && ++number == wanted) {
      const std::string_view bytes(reinterpret_cast<const char*>(set.data() + start), i - start);
      return utf8::decode_lossy(bytes);
    }
    start = i + 1;
  }
  return std::nullopt;
}

bool all_bytes_are(std::span<const std::uint8_t> bytes, std::uint8_t value) {
  return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

}  // namespace

SmbiosIdentity parse_smbios_identity(std::span<const std::uint8_t> raw) {
  SmbiosIdentity found;
  if (raw.size() < kHeaderBytes) {
    return found;
  }
  const std::uint64_t table_length = std::uint64_t{raw[4]} | std::uint64_t{raw[5]} << 8 |
                                     std::uint64_t{raw[6]} << 16 | std::uint64_t{raw[7]} << 24;
  // The data holds at least the header, so the subtraction cannot wrap; a stated length beyond the
  // data is cut to what is there.
  const std::size_t walkable = static_cast<std::size_t>(
      std::min<std::uint64_t>(raw.size(), table_length + kHeaderBytes) - kHeaderBytes);
  const std::span<const std::uint8_t> area = raw.subspan(kHeaderBytes, walkable);

  std::size_t offset = 0;
  // offset never passes area.size(), so this cannot wrap: the next offset is strings_end + 2, and
  // strings_end + 1 was inside the area.
  while (area.size() - offset >= 4) {
    const std::uint8_t type = area[offset];
    const std::size_t length = area[offset + 1];
    if (length < 4 || offset + length + 2 > area.size()) {
      break;
    }
    const std::size_t strings_start = offset + length;
    std::size_t strings_end = strings_start;
    while (strings_end + 1 < area.size() &&
           !(area[strings_end] == 0 && area[strings_end + 1] == 0)) {
      ++strings_end;
    }
    if (strings_end + 1 >= area.size()) {
      break;
    }
    const std::span<const std::uint8_t> structure = area.subspan(offset, length);
    const std::span<const std::uint8_t> strings =
        area.subspan(strings_start, strings_end - strings_start);
    if (type == kSystemInformation && length >= 24) {
      const std::span<const std::uint8_t> uuid = structure.subspan(8, 16);
      // A UUID of zeros or of 0xFF bytes throughout is ignored and leaves an earlier one in place.
      if (!all_bytes_are(uuid, 0x00) && !all_bytes_are(uuid, 0xFF)) {
        found.system_uuid = hex_encode_bytes(uuid);
      }
    } else if (type == kBaseboardInformation && length >= 8) {
      // Byte 7 holds the string number; 0 or a number past the last string clears a serial found
      // earlier.
      found.baseboard_serial = string_number(strings, structure[7]);
    }
    if (type == kEndOfTable) {
      break;
    }
    offset = strings_end + 2;
  }
  return found;
}

SmbiosIdentity read_smbios_identity(platform::FirmwareSource& firmware, std::uint32_t provider) {
  const std::optional<std::vector<std::uint8_t>> table = firmware.firmware_table(provider, 0);
  if (!table) {
    return {};
  }
  return parse_smbios_identity(*table);
}

}  // namespace orlu::stores
