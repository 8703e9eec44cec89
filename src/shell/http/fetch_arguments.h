// Reading the page's fetch arguments into a request, with clear errors for malformed ones.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http_transport.h"
#include "support/result.h"

namespace orlu::shell::http {

// {method, url, headers: [name, value][], body: text | null, timeoutMs: number | null}.
// Method names are tokens (the usual ones upper-cased, CONNECT/TRACE/TRACK refused), header
// names tokens and values free of line breaks and NUL, and GET/HEAD carry no body. Forbidden
// request headers are dropped. The URL is copied as given; the caller checks it against the
// scope.
Result<platform::HttpHop> read_fetch_arguments(const nlohmann::json& args);

// The fetch standard's forbidden request headers, which a page may not set: Host,
// Content-Length, Cookie, Origin, Referer, ... and every Proxy-* and Sec-* name, plus the
// method-override headers when they name CONNECT, TRACE or TRACK. Names in any case.
bool is_forbidden_request_header(std::string_view name, std::string_view value);

// A request or body id argument: a whole number from 1 to 2^32 - 1.
Result<std::uint32_t> read_id_argument(const nlohmann::json& args, const char* key);

}  // namespace orlu::shell::http
