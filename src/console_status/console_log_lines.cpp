#include "console_status/console_log_lines.h"

#include "support/utf8.h"

namespace orlu::console_status {

std::vector<std::string_view> split_console_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, newline - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    start = newline + 1;
  }
  return lines;
}

void take_complete_lines(PendingLine& pending, std::string_view appended,
                         const std::function<void(const std::string& line)>& on_line) {
  if (pending.discarding) {
    const std::size_t newline = appended.find('\n');
    if (newline == std::string_view::npos)
      return;
    appended.remove_prefix(newline + 1);
    pending.discarding = false;
  }
  pending.bytes.append(appended);
  std::size_t start = 0;
  for (;;) {
    const std::size_t newline = pending.bytes.find('\n', start);
    if (newline == std::string::npos)
      break;
    std::size_t end = newline;
    while (end > start && (pending.bytes[end - 1] == '\r' || pending.bytes[end - 1] == '\n'))
      --end;
    on_line(utf8::decode_lossy(std::string_view(pending.bytes).substr(start, end - start)));
    start = newline + 1;
  }
  pending.bytes.erase(0, start);
  if (pending.bytes.size() > kMaxPendingLineBytes) {
    pending.bytes.clear();
    pending.discarding = true;
  }
}

}  // namespace orlu::console_status
