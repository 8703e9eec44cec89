/*
 * Turns the JSON arguments of page calls into checked values, returning an error at the first
 * malformed one. read_fetch_arguments() fills a request in a fixed order, method first, since the
 * body check needs the method's normal spelling. Headers that a page may not set are left out
 * without an error, whereas headers of the wrong shape fail the whole call. read_id_argument()
 * stands apart and serves the calls that name an existing request or body.
 */
#include "shell/http/fetch_arguments.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "support/unicode_text.h"

namespace orlu::shell::http {

namespace {

// The ASCII ranges are spelled out so the result doesn't depend on the locale, and any space,
// control or non-ASCII byte fails. An empty text is no token.
bool is_token(std::string_view text) {
  static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

// A missing method arrives here as null and fails; there is no default.
Result<std::string> read_method(const nlohmann::json& value) {
  if (!value.is_string()) {
    return error("invalid fetch arguments: method must be a text");
  }
  std::string method = value.get<std::string>();
  if (!is_token(method)) {
    return error("invalid fetch arguments: bad method " + method);
  }
  static constexpr std::string_view kForbidden[] = {"CONNECT", "TRACE", "TRACK"};
  // Compared without case before anything is normalised, so "trace" fails like "TRACE".
  for (const std::string_view name : kForbidden) {
    if (equals_ignore_ascii_case(method, name)) {
      return error("invalid fetch arguments: method " + method + " is not allowed");
    }
  }
  static constexpr std::string_view kNormalised[] = {"DELETE", "GET", "HEAD", "OPTIONS",
                                                     "POST",   "PUT", "PATCH"};
  // Only these names are upper-cased: "post" becomes "POST", but "purge" stays "purge", since
  // other methods are case-sensitive.
  for (const std::string_view name : kNormalised) {
    if (equals_ignore_ascii_case(method, name)) {
      return std::string(name);
    }
  }
  return method;
}

// Walks a comma-separated list, as an override header may hold several methods. For "GET,trace"
// the first turn reads "GET" and sets start to 4; the second finds no comma, takes the end, 9, and
// matches "trace". Without a match start becomes size + 1, which ends the loop.
bool names_forbidden_method(std::string_view value) {
  static constexpr std::string_view kMethods[] = {"CONNECT", "TRACE", "TRACK"};
  for (std::size_t start = 0; start <= value.size();) {
    const std::size_t comma = std::min(value.find(',', start), value.size());
    const std::string_view method = trim(value.substr(start, comma - start));
    for (const std::string_view forbidden : kMethods) {
      if (equals_ignore_ascii_case(method, forbidden)) {
        return true;
      }
    }
    start = comma + 1;
  }
  return false;
}

}  // namespace

bool is_forbidden_request_header(std::string_view name, std::string_view value) {
  static constexpr std::string_view kNames[] = {"accept-charset",
                                                "accept-encoding",
                                                "access-control-request-headers",
                                                "access-control-request-method",
                                                "access-control-request-private-network",
                                                "connection",
                                                "content-length",
                                                "cookie",
                                                "cookie2",
                                                "date",
                                                "dnt",
                                                "expect",
                                                "host",
                                                "keep-alive",
                                                "origin",
                                                "referer",
                                                "set-cookie",
                                                "te",
                                                "trailer",
                                                "transfer-encoding",
                                                "upgrade",
                                                "via"};
  static constexpr std::string_view kPrefixes[] = {"proxy-", "sec-"};
  static constexpr std::string_view kMethodOverrides[] = {"x-http-method", "x-http-method-override",
                                                          "x-method-override"};
  const auto same = [&](std::string_view known) { return equals_ignore_ascii_case(name, known); };
  if (std::any_of(std::begin(kNames), std::end(kNames), same)) {
    return true;
  }
  // Prefixes cover whole families, so "Sec-Fetch-Mode" is refused without being listed.
  if (std::any_of(std::begin(kPrefixes), std::end(kPrefixes), [&](std::string_view prefix) {
        return starts_with_ignore_ascii_case(name, prefix);
      })) {
    return true;
  }
  // An override header is judged by its value too: with "PUT" it passes, with "TRACE" it doesn't.
  return std::any_of(std::begin(kMethodOverrides), std::end(kMethodOverrides), same) &&
         names_forbidden_method(value);
}

namespace {

Result<platform::HttpHeaders> read_headers(const nlohmann::json& value) {
  platform::HttpHeaders headers;
  // Null, which also stands for a missing key, means no headers.
  if (value.is_null()) {
    return headers;
  }
  if (!value.is_array()) {
    return error("invalid fetch arguments: headers must be a list of [name, value]");
  }
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return error("invalid fetch arguments: headers must be a list of [name, value]");
    }
    std::string name = pair[0].get<std::string>();
    std::string header_value = pair[1].get<std::string>();
    if (!is_token(name)) {
      return error("invalid fetch arguments: bad header name " + name);
    }
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it. This
    // check comes before the forbidden names are dropped, so a line break fails the call even in a
    // header that would have been dropped.
    if (header_value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return error("invalid fetch arguments: header " + name + " holds a line break");
    }
    // Set by the transport, or not the page's to set, as in browsers: dropped silently.
    if (is_forbidden_request_header(name, header_value)) {
      continue;
    }
    headers.emplace_back(std::move(name), std::move(header_value));
  }
  return headers;
}

}  // namespace

Result<platform::HttpHop> read_fetch_arguments(const nlohmann::json& args) {
  // value() throws on anything but an object, so this must come first.
  if (!args.is_object()) {
    return error("invalid fetch arguments: expected an object");
  }
  platform::HttpHop hop;
  // An absent key reads as null, so leaving out an argument and passing null have the same effect
  // below.
  auto method = read_method(args.value("method", nlohmann::json()));
  if (!method) {
    return Error{method.error()};
  }
  hop.method = std::move(*method);
  const auto url = args.value("url", nlohmann::json());
  if (!url.is_string()) {
    return error("invalid fetch arguments: url must be a text");
  }
  hop.url = url.get<std::string>();
  auto headers = read_headers(args.value("headers", nlohmann::json()));
  if (!headers) {
    return Error{headers.error()};
  }
  hop.headers = std::move(*headers);
  const auto body = args.value("body", nlohmann::json());
  if (body.is_string()) {
    // The method is already upper-cased, so "get" is caught too. An empty text counts as a body;
    // only null or a missing key means none.
    if (hop.method == "GET" || hop.method == "HEAD") {
      return error("invalid fetch arguments: a " + hop.method + " request cannot have a body");
    }
    hop.body = body.get<std::string>();
  } else if (!body.is_null()) {
    return error("invalid fetch arguments: body must be a text or null");
  }
  const auto timeout = args.value("timeoutMs", nlohmann::json());
  if (timeout.is_number()) {
    const double ms = timeout.get<double>();
    // The upper bound also keeps the cast to long long in range; rounding up turns 0.2 into 1
    // instead of 0.
    if (!std::isfinite(ms) || ms < 0 || ms > 1e12) {
      return error("invalid fetch arguments: timeoutMs must be a number of milliseconds");
    }
    hop.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(ms)));
  } else if (!timeout.is_null()) {
    return error("invalid fetch arguments: timeoutMs must be a number or null");
  }
  return hop;
}

Result<std::uint32_t> read_id_argument(const nlohmann::json& args, const char* key) {
  const auto value = args.is_object() ? args.value(key, nlohmann::json()) : nlohmann::json();
  // An unsigned value beyond the signed range turns negative in the conversion and fails the lower
  // bound: 2^64 - 1 becomes -1.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 1 &&
      value.get<std::int64_t>() <= 0xffffffffll) {
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // A whole number may be stored as a float: 7.0 gives 7, while 7.5 is refused.
    if (number >= 1 && number <= 4294967295.0 && std::floor(number) == number) {
      return static_cast<std::uint32_t>(number);
    }
  }
  return error(std::string("invalid arguments: ") + key + " must be a request id");
}

}  // namespace orlu::shell::http
