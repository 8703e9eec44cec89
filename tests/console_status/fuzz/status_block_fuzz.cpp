// Fuzz target: any bytes as console-log lines fed one by one to the "status" block recogniser,
// as the watcher feeds them. A block it gives must hold each player ID once, with a name that is
// not empty, and make a console status of the same players.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "console_status/line_recognition.h"
#include "support/utf8.h"

namespace {

using namespace orlu::console_status;

void check_block(const StatusBlock& block) {
  std::set<std::uint32_t> ids;
  for (const StatusPlayer& player : block.players) {
    if (player.name.empty() || !ids.insert(player.id).second)
      std::abort();
  }
  const auto snapshot = build_status_snapshot(block);
  if (snapshot.status_players != block.players)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      orlu::utf8::decode_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  StatusParserState state;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (const auto block = parse_status_line(state, rest.substr(0, end)))
      check_block(*block);
    if (end == std::string_view::npos)
      break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
