// Fuzz target: any bytes as console-log lines, read as the watcher reads them (decoded with
// replacement characters, split at line feeds). Each line goes through every single-line
// recogniser; what they give must keep their promises (a match ID and a viewer never 0, a
// stripped content and digits inside the line, a time inside the year).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console_status/line_recognition.h"
#include "support/utf8.h"

namespace {

using namespace orlu::console_status;

bool points_into(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void recognise(std::string_view line) {
  const std::string_view content = strip_console_prefix(line);
  if (!content.empty() && !points_into(content, line))
    std::abort();
  if (const auto seconds = parse_line_time(line); seconds && *seconds >= 365u * 24 * 60 * 60)
    std::abort();
  if (const auto detection = parse_match_id_line(line)) {
    if (detection->match_id == 0 || (detection->viewer_dota_id && *detection->viewer_dota_id == 0))
      std::abort();
  }
  for (const auto& marker : kMatchIdMarkers) {
    if (const auto digits = digits_after_marker(line, marker.marker)) {
      if (digits->empty() || !points_into(*digits, line) ||
          digits->find_first_not_of("0123456789") != std::string_view::npos)
        std::abort();
    }
  }
  (void)contains_bot_word(line);
  (void)is_alternate_status_header(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      orlu::utf8::decode_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    recognise(rest.substr(0, end));
    if (end == std::string_view::npos)
      break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
