// A hash that identifies this computer: SHA-256 over a fixed prefix and the machine's identity
// lines, computed anew on each call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firmware.h"
#include "stores/smbios_identity.h"

namespace orlu::stores {

// The provider value the fingerprint has always asked the firmware for. It is the SMBIOS
// signature in the opposite byte order, so no table comes back and the machine GUID alone
// identifies the machine; changing it would change every existing device's hash.
inline constexpr std::uint32_t kFingerprintFirmwareProvider = 0x424D5352;

inline constexpr std::string_view kFingerprintPrefix = "orlu-device-v1";

// White space collapsed, Unicode lower case; nothing for an empty value, a known placeholder,
// or fewer than four ASCII letters and digits, or only zeros, or only "f".
std::optional<std::string> normalize_fingerprint_value(std::string_view text);

// The ASCII digits and letters of `text`, in order.
std::string keep_ascii_alphanumerics(std::string_view text);

// "system_uuid=", "baseboard_serial=" and, only when neither is present, "machine_guid=" lines
// of the values that normalise.
std::vector<std::string> fingerprint_lines(const SmbiosIdentity& smbios,
                                           const std::optional<std::string>& machine_guid);

// The prefix, then for each line a zero byte and the line.
std::string fingerprint_hash_input(const std::vector<std::string>& lines);

// Command body: 64 lower-case hex digits, or nothing when no line identifies the machine. Holds no
// state; safe from any thread.
std::optional<std::string> get_device_fingerprint_hash(platform::FirmwareSource& firmware);

}  // namespace orlu::stores
