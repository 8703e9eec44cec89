// Fuzz target: any bytes as a "/proc/<pid>/stat" line, and the same bytes as the command name
// another process chose inside a well-formed line, whose fields the name must never move.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/proc_stat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orlu::platform::linux_impl::parse_stat_line;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)parse_stat_line(bytes);

  // The fields after the name as the kernel writes them; the start time varies with the input.
  const std::uint64_t start_time = 1000003ULL * size + (size > 0 ? data[0] : 0);
  const std::string line = "4242 (" + std::string(bytes) +
                           ") S 1 4242 4242 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 " +
                           std::to_string(start_time) + " 123456 789 18446744073709551615\n";
  const auto parsed = parse_stat_line(line);
  if (!parsed || parsed->state != 'S' || parsed->start_time != start_time)
    std::abort();
  return 0;
}
