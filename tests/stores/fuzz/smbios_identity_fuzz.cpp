// Fuzz target: any bytes as the firmware's SMBIOS table (its 8-byte header, then the
// structures). A UUID found is 32 lower-case hex digits, a serial is non-empty valid UTF-8
// without NUL, and nothing past the table length the header gives changes what is found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "stores/smbios_identity.h"
#include "support/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> raw(data, size);
  const orlu::stores::SmbiosIdentity found = orlu::stores::parse_smbios_identity(raw);
  if (found.system_uuid) {
    const std::string& uuid = *found.system_uuid;
    if (uuid.size() != 32 || !std::all_of(uuid.begin(), uuid.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        }))
      std::abort();
  }
  if (found.baseboard_serial &&
      (found.baseboard_serial->empty() || found.baseboard_serial->find('\0') != std::string::npos ||
       !orlu::utf8::is_valid(*found.baseboard_serial)))
    std::abort();
  if (size >= 8) {
    const std::uint64_t table_length = std::uint64_t{data[4]} | std::uint64_t{data[5]} << 8 |
                                       std::uint64_t{data[6]} << 16 | std::uint64_t{data[7]} << 24;
    if (table_length + 8 < size &&
        orlu::stores::parse_smbios_identity(raw.first(table_length + 8)) != found)
      std::abort();
  }
  return 0;
}
