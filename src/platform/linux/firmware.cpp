// SMBIOS from the kernel's copy of the firmware tables; the machine GUID from systemd's
// machine ID.
#include "platform/firmware.h"

#include <array>
#include <string_view>

#include "platform/files.h"
#include "support/utf8.h"

namespace orlu::platform {
namespace {

const Path kDmiTable = "/sys/firmware/dmi/tables/DMI";
const Path kDmiEntryPoint = "/sys/firmware/dmi/tables/smbios_entry_point";
const Path kMachineId = "/etc/machine-id";
constexpr std::size_t kMaxDmiTableBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxMachineIdBytes = 4096;

std::uint8_t byte_of(const std::string& bytes, std::size_t index) {
  // An index past the end gives 0, so a short entry point yields zeros instead of a read out of
  // range.
  return index < bytes.size() ? static_cast<std::uint8_t>(bytes[index]) : 0;
}

// Calling method, major version, minor version and DMI revision from the entry point.
std::array<std::uint8_t, 4> header_versions(FileSystem& files) {
  Result<std::string> entry = files.read_file(kDmiEntryPoint, 4096);
  if (!entry) {
    // An unreadable entry point costs only the version bytes; firmware_table still returns the
    // table, with zeros in their place.
    return {0, 0, 0, 0};
  }
  const std::string& bytes = entry.value();
  // The 64-bit entry point ("_SM3_") and the 32-bit one ("_SM_") keep the versions at different
  // offsets. Neither anchor is a prefix of the other, so the order of the tests does not matter.
  if (bytes.rfind("_SM3_", 0) == 0) {
    return {0, byte_of(bytes, 7), byte_of(bytes, 8), byte_of(bytes, 9)};
  }
  if (bytes.rfind("_SM_", 0) == 0) {
    return {0, byte_of(bytes, 6), byte_of(bytes, 7), byte_of(bytes, 0x1E)};
  }
  return {0, 0, 0, 0};
}

class LinuxFirmwareSource final : public FirmwareSource {
 public:
  std::optional<std::vector<std::uint8_t>> firmware_table(std::uint32_t provider,
                                                          std::uint32_t /*table_id*/) override {
    if (provider != kSmbiosTableProvider) {
      return std::nullopt;
    }
    FileSystem& files = real_file_system();
    Result<std::string> table = files.read_file(kDmiTable, kMaxDmiTableBytes);
    if (!table || table->empty()) {
      return std::nullopt;
    }
    const auto versions = header_versions(files);
    // The read limit of 4 MiB keeps the length well within 32 bits.
    const auto length = static_cast<std::uint32_t>(table->size());
    // The result starts with an 8-byte header: the four bytes from header_versions, then the
    // table's length, lowest byte first. A table of 0x1234 bytes gives 34 12 00 00.
    std::vector<std::uint8_t> out(versions.begin(), versions.end());
    for (int shift = 0; shift < 32; shift += 8) {
      out.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    out.insert(out.end(), table->begin(), table->end());
    return out;
  }

  std::optional<std::string> machine_guid() override {
    Result<std::string> content = real_file_system().read_file(kMachineId, kMaxMachineIdBytes);
    if (!content) {
      return std::nullopt;
    }
    std::string_view text = content.value();
    // Keeps what comes before the first null byte. Without one, find returns npos and substr keeps
    // the whole text; a line end is not trimmed here.
    text = text.substr(0, text.find('\0'));
    return utf8::decode_lossy(text);
  }
};

}  // namespace

FirmwareSource& real_firmware_source() {
  static LinuxFirmwareSource instance;
  return instance;
}

}  // namespace orlu::platform
