// The HTTP transport over libcurl: https only, TLS verified, no redirect followed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/http_transport.h"

namespace orlu::platform {

class CurlHandlePool;

struct CurlTransportOptions {
  // A CA bundle to trust besides the CA folder; empty: the folder alone, or the library's own
  // bundle when there is no folder.
  std::string ca_file;
  // A folder of CA certificates named by subject hash (openssl rehash); empty: the library's own
  // (Debian's: /etc/ssl/certs).
  std::string ca_directory{};
  // How long a kept handle, with its open connections and read CA store, waits for its next
  // exchange before it is closed: long enough for the next request of a burst (a match's lookups
  // come seconds apart), shorter than the minute between two heartbeats.
  std::chrono::milliseconds idle_release{15000};
};

// The options of this build: the CA file of the ORLU_HTTP_CA_FILE build setting, if any.
CurlTransportOptions default_curl_options();

// Each exchange runs on the calling thread with a curl handle of its own for the time of the
// exchange, so one transport serves many worker threads at once. Handles are kept between
// exchanges (see CurlHandlePool): the next request to the same host reuses their connections.
// curl and its TLS library are set up on the first exchange.
class CurlHttpTransport final : public HttpTransport {
 public:
  explicit CurlHttpTransport(CurlTransportOptions options);
  ~CurlHttpTransport() override;
  CurlHttpTransport(const CurlHttpTransport&) = delete;
  CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;
  Status perform(const HttpHop& hop, HttpHopHandler& handler) override;

  // Curl handles kept for the next exchange.
  std::size_t kept_handles() const;

 private:
  CurlTransportOptions options_;
  std::unique_ptr<CurlHandlePool> handles_;
};

}  // namespace orlu::platform
