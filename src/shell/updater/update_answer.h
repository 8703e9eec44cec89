// The update endpoint: its address for this program, and reading its answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/semantic_version.h"
#include "support/result.h"

namespace orlu::shell::updater {

// The operating-system word of the endpoint on this platform.
inline constexpr std::string_view kUpdateTarget = "linux";

// The architecture word of this build ("x86_64", "aarch64", "i686", "armv7").
std::string_view update_architecture();

// The template with "{{target}}", "{{arch}}" and "{{current_version}}" filled in.
std::string fill_update_endpoint(std::string_view endpoint_template, std::string_view target,
                                 std::string_view arch, std::string_view current_version);

// A newer version on offer, as the endpoint describes it.
struct UpdateOffer {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;        // the package: the new executable
  std::string signature;  // minisign signature of the package (file text or its Base64)
  nlohmann::json raw;     // the endpoint's whole answer, handed to the page as it came
};

// Reads the endpoint's answer: 204 means no update; 200 carries a JSON object {version, notes?,
// pub_date?, url, signature}. An answer whose version is not strictly newer than `current`
// is no update either. Other statuses and malformed answers fail.
Result<std::optional<UpdateOffer>> read_update_answer(int status, std::string_view body,
                                                      const SemanticVersion& current);

}  // namespace orlu::shell::updater
