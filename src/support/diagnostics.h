// Diagnostic lines on the standard error: each line goes out in one write, so lines from
// different threads never interleave. Tests can capture the lines instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orlu {

// Writes `line` followed by a newline. Safe from any thread.
void write_diagnostic_line(std::string_view line);

using DiagnosticSink = std::function<void(std::string_view line)>;

// Test hook: sends every later line to `sink` (an empty sink restores the standard error).
void set_diagnostic_sink(DiagnosticSink sink);

}  // namespace orlu
