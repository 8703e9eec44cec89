#include "stores/device_fingerprint.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>
#include <vector>

namespace orlu::stores {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One SMBIOS structure: type, formatted bytes after the 4-byte header, then its strings.
Bytes structure(std::uint8_t type, const Bytes& formatted, const std::vector<std::string>& strings,
                std::size_t claimed_length = 0) {
  Bytes out = {type,
               static_cast<std::uint8_t>(claimed_length ? claimed_length : 4 + formatted.size()),
               0x00, 0x00};
  out.reserve(out.size() + formatted.size() + 64);
  out.insert(out.end(), formatted.begin(), formatted.end());
  for (const std::string& s : strings) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
  }
  if (strings.empty())
    out.push_back(0);
  out.push_back(0);
  return out;
}

Bytes system_info(const Bytes& uuid) {
  Bytes formatted = {1, 2, 3, 4};  // manufacturer, product, version, serial string numbers
  formatted.insert(formatted.end(), uuid.begin(), uuid.end());
  formatted.push_back(6);  // wake-up type: 25 bytes in all
  return structure(1, formatted, {"Maker"});
}

Bytes baseboard(std::uint8_t serial_number, const std::vector<std::string>& strings) {
  return structure(2, {1, 2, 3, serial_number}, strings);
}

Bytes end_of_table() {
  return structure(127, {}, {});
}

// The raw table: the 8-byte header with the structures' length, then the structures.
Bytes table(const std::vector<Bytes>& structures, std::optional<std::uint32_t> length = {}) {
  Bytes body;
  for (const Bytes& s : structures)
    body.insert(body.end(), s.begin(), s.end());
  const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(body.size()));
  Bytes out = {0,
               3,
               4,
               0,
               static_cast<std::uint8_t>(n),
               static_cast<std::uint8_t>(n >> 8),
               static_cast<std::uint8_t>(n >> 16),
               static_cast<std::uint8_t>(n >> 24)};
  out.reserve(out.size() + body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes counting_uuid() {
  Bytes uuid;
  for (std::uint8_t i = 0; i < 16; ++i)
    uuid.push_back(i);
  return uuid;
}

const std::string kCountingHex = "000102030405060708090a0b0c0d0e0f";

TEST(FingerprintValue, NormalisesOrRefuses) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"3F2504E0-4F89-41D3-9A0C-0305E82C3301", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
      {"  ABC-123  ", "abc-123"},
      {"Serial\t \u00A0 Number\u3000X", "serial number x"},
      {"ÄÖÜ-СЕРИЯ-1234", "äöü-серия-1234"},  // Unicode lower case, ASCII digits counted
      {"f00f", "f00f"},
      {"", std::nullopt},
      {" \u2028 ", std::nullopt},
      {"None", std::nullopt},
      {"UNKNOWN", std::nullopt},
      {"Not  Specified", std::nullopt},
      {"Default string", std::nullopt},
      {"To Be Filled By O.E.M.", std::nullopt},
      {"  to\tbe filled   by OEM ", std::nullopt},
      {"System Serial Number", std::nullopt},
      {"N/A", std::nullopt},
      {"0x0", std::nullopt},
      {"abc", std::nullopt},
      {"ffff", std::nullopt},
      {"FF-FF-FF", std::nullopt},
      {"0000", std::nullopt},
      {"00000000-0000-0000-0000-000000000000", std::nullopt},
      {"{00000000:0000}", std::nullopt},
      {"СЕРИЯ", std::nullopt},  // no ASCII letters or digits
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(normalize_fingerprint_value(text), expected) << text;
}

TEST(SmbiosWalk, FindsTheLastUsableIdentifiers) {
  const Bytes ones(16, 0xFF);
  const Bytes zeros(16, 0x00);
  struct Case {
    std::string name;
    Bytes raw;
    SmbiosIdentity expected;
  };
  const std::vector<Case> cases = {
      {"uuid and serial",
       table({system_info(counting_uuid()), baseboard(2, {"Board maker", "SN-1"}), end_of_table()}),
       {kCountingHex, "SN-1"}},
      {"all 0xFF and all zero UUIDs are ignored",
       table({system_info(ones), system_info(zeros)}),
       {}},
      {"a later all-0xFF UUID keeps the earlier one",
       table({system_info(counting_uuid()), system_info(ones)}),
       {kCountingHex, std::nullopt}},
      {"a later baseboard without serial clears it",
       table({baseboard(1, {"SN-1"}), baseboard(0, {"Maker"})}),
       {std::nullopt, std::nullopt}},
      {"serial number beyond the strings", table({baseboard(3, {"a", "b"})}), {}},
      {"serial with invalid UTF-8", table({baseboard(1, {"S\xFFN"})}), {std::nullopt, "S\uFFFDN"}},
      {"short type 1 is ignored", table({structure(1, Bytes(19, 7), {})}), {}},
      {"nothing after the end of the table",
       table({baseboard(1, {"first"}), end_of_table(), baseboard(1, {"after"})}),
       {std::nullopt, "first"}},
      {"a structure longer than the table stops the walk",
       table({baseboard(1, {"kept"}), structure(1, counting_uuid(), {}, 200)}),
       {std::nullopt, "kept"}},
      {"a formatted length under 4 stops the walk",
       table({baseboard(1, {"kept"}), structure(2, {1, 2, 3, 1}, {"x"}, 3)}),
       {std::nullopt, "kept"}},
      {"structures past the declared length are not read",
       [&] {
         const Bytes first = baseboard(1, {"inside"});
         return table({first, baseboard(1, {"outside"})}, static_cast<std::uint32_t>(first.size()));
       }(),
       {std::nullopt, "inside"}},
      {"an unterminated string set stops the walk",
       [&] {
         Bytes raw = table({baseboard(1, {"kept"}), baseboard(1, {"cut"})});
         raw.resize(raw.size() - 2);
         return raw;
       }(),
       {std::nullopt, "kept"}},
      {"under 8 bytes", Bytes{0, 3, 4, 0, 9}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_smbios_identity(c.raw), c.expected) << c.name;
}

TEST(FingerprintLines, MachineGuidOnlyWithoutSmbiosLines) {
  const std::optional<std::string> guid = "GUID-1234";
  struct Case {
    SmbiosIdentity smbios;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{kCountingHex, "SN 1234"}, {"system_uuid=" + kCountingHex, "baseboard_serial=sn 1234"}},
      {{kCountingHex, std::nullopt}, {"system_uuid=" + kCountingHex}},
      {{std::nullopt, "SN 1234"}, {"baseboard_serial=sn 1234"}},
      {{std::nullopt, "Default String"}, {"machine_guid=guid-1234"}},
      {{}, {"machine_guid=guid-1234"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fingerprint_lines(c.smbios, guid), c.lines);
  EXPECT_TRUE(fingerprint_lines({}, std::nullopt).empty());
  EXPECT_TRUE(fingerprint_lines({}, "0000-0000").empty());
}

// Answers the SMBIOS table only for the real provider, and records what was asked.
class FakeFirmware final : public platform::FirmwareSource {
 public:
  Bytes smbios = table({system_info(counting_uuid()), baseboard(1, {"SN-1234"})});
  std::optional<std::string> guid;
  std::vector<std::uint32_t> providers;
  std::optional<Bytes> firmware_table(std::uint32_t provider, std::uint32_t) override {
    providers.push_back(provider);
    if (provider != platform::kSmbiosTableProvider)
      return std::nullopt;
    return smbios;
  }
  std::optional<std::string> machine_guid() override { return guid; }
};

std::string independent_sha256_hex(const std::string& input) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

TEST(DeviceFingerprint, HashesTheMachineGuidLine) {
  const std::string expected_input =
      std::string("orlu-device-v1") + '\0' + "machine_guid=3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  ASSERT_EQ(expected_input.size(), 14u + 1 + 13 + 36);
  EXPECT_EQ(fingerprint_hash_input({"machine_guid=3f2504e0-4f89-41d3-9a0c-0305e82c3301"}),
            expected_input);

  FakeFirmware firmware;
  firmware.guid = "3F2504E0-4F89-41D3-9A0C-0305E82C3301\n";
  const std::optional<std::string> upper = get_device_fingerprint_hash(firmware);
  // Computed outside the program: printf 'orlu-device-v1\0machine_guid=...' | sha256sum
  EXPECT_EQ(upper, "d79e0e683a65c40f30ec5116249b3e73ee6b1e76c286cae697f9f0e57820cfb5");
  EXPECT_EQ(upper, independent_sha256_hex(expected_input));
  firmware.guid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  EXPECT_EQ(get_device_fingerprint_hash(firmware), upper);

  // The firmware is asked with the fixed provider value, which gives no table.
  EXPECT_EQ(firmware.providers, (std::vector<std::uint32_t>{kFingerprintFirmwareProvider,
                                                            kFingerprintFirmwareProvider}));
  EXPECT_EQ(kFingerprintFirmwareProvider, 0x424D5352u);
}

TEST(DeviceFingerprint, NullWhenNothingIdentifiesTheMachine) {
  FakeFirmware firmware;
  EXPECT_EQ(get_device_fingerprint_hash(firmware), std::nullopt);
  firmware.guid = "00000000-0000-0000-0000-000000000000";
  EXPECT_EQ(get_device_fingerprint_hash(firmware), std::nullopt);
  firmware.guid = "";
  EXPECT_EQ(get_device_fingerprint_hash(firmware), std::nullopt);
}

TEST(DeviceFingerprint, SmbiosLinesWhenATableIsGiven) {
  // What the hash would rest on if the firmware answered: both lines, no machine GUID.
  FakeFirmware firmware;
  firmware.guid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  const SmbiosIdentity identity = read_smbios_identity(firmware, platform::kSmbiosTableProvider);
  const std::vector<std::string> lines = fingerprint_lines(identity, firmware.machine_guid());
  const std::string input = fingerprint_hash_input(lines);
  EXPECT_EQ(input, std::string("orlu-device-v1") + '\0' + "system_uuid=" + kCountingHex + '\0' +
                       "baseboard_serial=sn-1234");
  EXPECT_NE(get_device_fingerprint_hash(firmware), independent_sha256_hex(input))
      << "the fixed provider value leaves these lines unused";
}

}  // namespace
}  // namespace orlu::stores
