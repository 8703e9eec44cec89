#include "support/diagnostics.h"

#include <cstdio>
#include <mutex>

namespace orlu {
namespace {

std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}

DiagnosticSink& sink() {
  static DiagnosticSink current;
  return current;
}

}  // namespace

void write_diagnostic_line(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  std::lock_guard<std::mutex> held(sink_mutex());
  if (sink()) {
    sink()(line);
    return;
  }
  // stderr is unbuffered: one fwrite is one write of the whole line.
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void set_diagnostic_sink(DiagnosticSink replacement) {
  std::lock_guard<std::mutex> held(sink_mutex());
  sink() = std::move(replacement);
}

}  // namespace orlu
