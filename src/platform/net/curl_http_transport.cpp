#include "platform/net/curl_http_transport.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>

#include "platform/net/curl_handle_pool.h"
#include "platform/net/curl_library.h"
#include "support/unicode_text.h"

namespace orlu::platform {

namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (to_ascii_lower(header.first) == name) {
      return true;
    }
  }
  return false;
}

// State shared with curl's callbacks during one exchange.
struct Exchange {
  HttpHopHandler& handler;
  HttpHead head;
  bool head_delivered = false;
  bool stopped_after_head = false;

  // Delivers the head once, at the end of the final header block.
  bool deliver_head() {
    if (head_delivered) {
      return true;
    }
    head_delivered = true;
    if (!handler.on_head(std::move(head))) {
      stopped_after_head = true;
      return false;
    }
    return true;
  }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line = trim_blanks(std::string_view(data, bytes));
  if (line.substr(0, 5) == "HTTP/") {
    // A new status line: informational answers before it are forgotten.
    exchange.head = HttpHead{};
    const std::size_t code_at = line.find(' ');
    if (code_at != std::string_view::npos) {
      const std::string_view rest = line.substr(code_at + 1);
      int status = 0;
      std::from_chars(rest.data(), rest.data() + rest.size(), status);
      exchange.head.status = status;
      const std::size_t text_at = rest.find(' ');
      if (text_at != std::string_view::npos) {
        exchange.head.status_text = std::string(trim_blanks(rest.substr(text_at + 1)));
      }
    }
  } else if (line.empty()) {
    if (exchange.head.status >= 200 && !exchange.deliver_head()) {
      return 0;
    }
  } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
    exchange.head.headers.emplace_back(to_ascii_lower(line.substr(0, colon)),
                                       std::string(trim_blanks(line.substr(colon + 1))));
  }
  return bytes;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::size_t bytes = size * count;
  if (!exchange.deliver_head()) {
    return 0;
  }
  return exchange.handler.on_body(std::string_view(data, bytes)) ? bytes : 0;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->handler.aborted() ? 1 : 0;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { (*curl_library())->slist_free_all(list); }
};

// Gives the exchange's handle back to the pool when the exchange ends, however it ends.
struct GiveBackWhenDone {
  CurlHandlePool& pool;
  CURL* handle;
  GiveBackWhenDone(CurlHandlePool& owner, CURL* taken) : pool(owner), handle(taken) {}
  GiveBackWhenDone(const GiveBackWhenDone&) = delete;
  GiveBackWhenDone& operator=(const GiveBackWhenDone&) = delete;
  ~GiveBackWhenDone() { pool.give_back(handle); }
};

}  // namespace

CurlTransportOptions default_curl_options() {
  return CurlTransportOptions{ORLU_HTTP_CA_FILE};
}

CurlHttpTransport::CurlHttpTransport(CurlTransportOptions options)
    : options_(std::move(options)),
      handles_(std::make_unique<CurlHandlePool>(options_.idle_release)) {}

CurlHttpTransport::~CurlHttpTransport() = default;

std::size_t CurlHttpTransport::kept_handles() const {
  return handles_->kept();
}

Status CurlHttpTransport::perform(const HttpHop& hop, HttpHopHandler& handler) {
  const Result<CURL*> taken = handles_->take();
  if (!taken) {
    return Error{taken.error()};
  }
  CURL* const h = *taken;
  // Loaded by the take above.
  const CurlLibrary& curl = **curl_library();
  // Declared before what the handle points to during the exchange, so it ends last.
  const GiveBackWhenDone give_back_when_done(*handles_, h);
  Exchange exchange{handler, {}};
  char message[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl.slist_append(headers.get(), line.c_str());
    if (grown) {
      static_cast<void>(headers.release());
      headers.reset(grown);
    }
  };
  for (const auto& [name, value] : hop.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    add_header(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!has_header(hop.headers, "content-type")) {
    // Without this curl would label every POST as a form.
    add_header(hop.body ? "Content-Type: text/plain;charset=UTF-8" : "Content-Type:");
  }
  add_header("Expect:");

  curl.easy_setopt(h, CURLOPT_URL, hop.url.c_str());
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // The CA folder in place of the system's bundle (the same certificates on Debian): OpenSSL then
  // reads only the ones a chain needs, where the bundle has every new handle parse all of its
  // 140-odd certificates and keep them, about 0.8 MiB and 40 ms of CPU a handle.
  const std::string& ca_directory =
      options_.ca_directory.empty() ? curl.ca_directory : options_.ca_directory;
  if (!ca_directory.empty()) {
    curl.easy_setopt(h, CURLOPT_CAPATH, ca_directory.c_str());
  }
  if (!options_.ca_file.empty()) {
    curl.easy_setopt(h, CURLOPT_CAINFO, options_.ca_file.c_str());
  } else if (!ca_directory.empty()) {
    curl.easy_setopt(h, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  }
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl.easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, message);
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &exchange);
  curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl.easy_setopt(h, CURLOPT_XFERINFODATA, &exchange);
  curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  if (hop.timeout && hop.timeout->count() > 0) {
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(hop.timeout->count()));
  }
  if (hop.connect_timeout) {
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(hop.connect_timeout->count()));
  }
  if (hop.method == "HEAD") {
    curl.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (hop.body || hop.method == "POST") {
    const std::string empty;
    const std::string& body = hop.body ? *hop.body : empty;
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl.easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  if (hop.method != "GET" && hop.method != "HEAD" && hop.method != "POST") {
    curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }

  const CURLcode code = curl.easy_perform(h);
  if (exchange.stopped_after_head) {
    return {};
  }
  if (handler.aborted()) {
    return error("request cancelled");
  }
  if (code != CURLE_OK) {
    std::string text = curl.easy_strerror(code);
    if (message[0] != '\0') {
      text += ": ";
      text += trim_blanks(message);
    }
    return Error{std::move(text)};
  }
  // An answer without a body (HEAD, 204) reaches no write callback.
  if (!exchange.deliver_head()) {
    return {};
  }
  return {};
}

}  // namespace orlu::platform
