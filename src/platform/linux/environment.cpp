/*
 * Reads environment variables and the process ID from the system. A variable set to an empty text
 * gives an empty string, while an unset one gives no value.
 */
#include <unistd.h>

#include <cstdlib>

#include "platform/environment.h"

namespace orlu::platform {
namespace {

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override {
    // The copy supplies the terminating null that a string_view may lack.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

const Environment& real_environment() {
  static ProcessEnvironment instance;
  return instance;
}

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace orlu::platform
