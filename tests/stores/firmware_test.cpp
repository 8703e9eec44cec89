// The Linux firmware source on this machine: the machine ID file and the kernel's DMI table.
#include "platform/firmware.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "stores/device_fingerprint.h"

namespace orlu::platform {
namespace {

// Gives nothing only when the file cannot be opened; an empty file gives an empty string, so
// callers that care test for both.
std::optional<std::string> slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(LinuxFirmware, MachineGuidIsTheMachineIdFile) {
  const std::optional<std::string> id = slurp("/etc/machine-id");
  if (!id)
    GTEST_SKIP() << "no /etc/machine-id";
  // The ID ends at the first NUL. Without one, find gives npos and substr keeps the whole text, a
  // final newline included.
  EXPECT_EQ(real_firmware_source().machine_guid(), id->substr(0, id->find('\0')));
}

TEST(LinuxFirmware, OnlyTheSmbiosProviderGivesATable) {
  EXPECT_EQ(real_firmware_source().firmware_table(stores::kFingerprintFirmwareProvider, 0),
            std::nullopt);
  const std::optional<std::string> dmi = slurp("/sys/firmware/dmi/tables/DMI");
  const auto table = real_firmware_source().firmware_table(kSmbiosTableProvider, 0);
  if (!dmi || dmi->empty()) {
    EXPECT_EQ(table, std::nullopt);
    return;
  }
  ASSERT_TRUE(table);
  // The table is the DMI file behind an 8-byte header. Bytes 4 to 7 of that header hold the length
  // without the header, lowest byte first: 00 01 00 00 would be 256.
  ASSERT_EQ(table->size(), dmi->size() + 8);
  const std::uint32_t length = std::uint32_t{(*table)[4]} | std::uint32_t{(*table)[5]} << 8 |
                               std::uint32_t{(*table)[6]} << 16 | std::uint32_t{(*table)[7]} << 24;
  EXPECT_EQ(length, dmi->size());
  EXPECT_TRUE(std::equal(dmi->begin(), dmi->end(), table->begin() + 8,
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
}

}  // namespace
}  // namespace orlu::platform
