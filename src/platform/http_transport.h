// One HTTP exchange at a time, without following redirects: the caller decides on every hop.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace orlu::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpHop {
  std::string method = "GET";
  std::string url;  // an absolute https address, already checked by the caller
  HttpHeaders headers;
  std::optional<std::string> body;
  std::optional<std::chrono::milliseconds> timeout;          // for the whole exchange
  std::optional<std::chrono::milliseconds> connect_timeout;  // for the connection and TLS
};

struct HttpHead {
  int status = 0;
  std::string status_text;
  HttpHeaders headers;  // names in lower case, in arrival order
};

// The value of the first header called `name` (lower case), if the answer has one.
inline std::optional<std::string_view> header_value(const HttpHead& head, std::string_view name) {
  for (const auto& [key, value] : head.headers) {
    if (key == name) {
      return value;
    }
  }
  return std::nullopt;
}

// Receives one exchange's answer on the thread that runs it.
class HttpHopHandler {
 public:
  virtual ~HttpHopHandler() = default;
  // The final status line and headers (informational answers are skipped); false ends the
  // exchange successfully without reading the body.
  virtual bool on_head(HttpHead head) = 0;
  // One piece of the decoded body; false aborts the exchange. May block to slow the transfer.
  virtual bool on_body(std::string_view bytes) = 0;
  // Polled while the exchange runs; true aborts it.
  virtual bool aborted() const = 0;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Runs one exchange on the calling thread until it ends. Only https with verified TLS.
  // Fails with a short text when the exchange could not complete (an abort included).
  virtual Status perform(const HttpHop& hop, HttpHopHandler& handler) = 0;
};

}  // namespace orlu::platform
