// The system's text for an errno value, captured once where a call fails.
#pragma once

#include <cstring>
#include <string>

#include "support/result.h"

namespace orlu::platform::linux_impl {

inline Error system_error(int code) {
  char buffer[256];
  // GNU strerror_r returns the message, possibly not in `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return Error{std::string(text) + " (os error " + std::to_string(code) + ")"};
}

}  // namespace orlu::platform::linux_impl
