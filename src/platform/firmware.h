// Machine identity from the firmware and the operating system, for the device fingerprint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlu::platform {

// The SMBIOS firmware table provider, the bytes 'R','S','M','B' read as a big-endian number.
inline constexpr std::uint32_t kSmbiosTableProvider = 0x52534D42;

class FirmwareSource {
 public:
  virtual ~FirmwareSource() = default;
  // The firmware table `table_id` of `provider`; nothing when the provider gives no table. The
  // SMBIOS provider's table is the 8-byte raw-SMBIOS header (calling method, major and minor
  // version, DMI revision, structure table length as 32-bit little-endian) and the structures.
  virtual std::optional<std::vector<std::uint8_t>> firmware_table(std::uint32_t provider,
                                                                  std::uint32_t table_id) = 0;
  // The operating system's machine GUID as text (invalid UTF-8 replaced), or nothing.
  virtual std::optional<std::string> machine_guid() = 0;
};

// This machine's firmware tables and machine GUID.
FirmwareSource& real_firmware_source();

}  // namespace orlu::platform
