// The HTTP transport over libcurl: https only, TLS verified, no redirect followed.
#pragma once

#include <string>

#include "platform/http_transport.h"

namespace orlu::platform {

struct CurlTransportOptions {
  // A CA bundle to trust instead of the system's; empty: the system's store.
  std::string ca_file;
};

// The options of this build: the CA file of the ORLU_HTTP_CA_FILE build setting, if any.
CurlTransportOptions default_curl_options();

// Each exchange runs on the calling thread with that thread's own curl handle, kept between
// exchanges (its connections are reused), so one transport serves many worker threads at once.
class CurlHttpTransport final : public HttpTransport {
 public:
  explicit CurlHttpTransport(CurlTransportOptions options);
  Status perform(const HttpHop& hop, HttpHopHandler& handler) override;

 private:
  CurlTransportOptions options_;
};

}  // namespace orlu::platform
