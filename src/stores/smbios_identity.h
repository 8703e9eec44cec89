// The two machine identifiers of the SMBIOS structure table: the system UUID (type 1) and the
// baseboard serial number (type 2).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/firmware.h"

namespace orlu::stores {

struct SmbiosIdentity {
  std::optional<std::string> system_uuid;       // 32 lower-case hex digits, bytes as stored
  std::optional<std::string> baseboard_serial;  // UTF-8, invalid sequences replaced
  bool operator==(const SmbiosIdentity&) const = default;
};

// Walks a raw SMBIOS table (the 8-byte header, then the structures). The walk stops at the
// first structure that does not fit and keeps what it found before; the last type 1 UUID that
// is usable and the last type 2 structure count.
SmbiosIdentity parse_smbios_identity(std::span<const std::uint8_t> raw);

// The identity from the firmware table `provider` gives; nothing when it gives no table.
SmbiosIdentity read_smbios_identity(platform::FirmwareSource& firmware, std::uint32_t provider);

}  // namespace orlu::stores
