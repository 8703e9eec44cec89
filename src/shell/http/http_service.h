// The page's HTTP client: the five http commands over a request table with numeric ids.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http_transport.h"
#include "platform/redirecting_fetch.h"
#include "shell/http/command_completion.h"
#include "shell/url_scope.h"
#include "shell/worker_pool.h"
#include "support/result.h"

namespace orlu::shell::http {

// `fetch` registers a request and answers its id; `fetch_send` queues it for a worker (at most
// kMaxHttpWorkers run at once; redirects followed and re-checked against the scope) and
// answers the head with a body id; `fetch_read_body` answers the body in pieces; the cancels
// abort the exchange at any point, and `cancel_page` aborts every exchange of a page that has
// gone. Each body should be read to the end or cancelled: an unread body holds its request and
// its worker.
// Thread contract: every call from any thread; completions as in command_completion.h.
class HttpService {
 public:
  // Requests and their redirects must pass `check` (by default the scope's check).
  HttpService(platform::HttpTransport& transport, platform::UrlCheck check);
  HttpService(platform::HttpTransport& transport, UrlScope scope);
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;
  // Aborts every open exchange and joins the workers.
  ~HttpService();

  Result<nlohmann::json> fetch(const nlohmann::json& args);
  // As above for the page in window `page`, with the check of this call's grant instead of the
  // default; it also judges every redirect of the request.
  Result<nlohmann::json> fetch(const nlohmann::json& args, platform::UrlCheck check,
                               std::string page);
  void fetch_send(const nlohmann::json& args, Completion done);
  void fetch_read_body(const nlohmann::json& args, Completion done);
  Result<nlohmann::json> fetch_cancel(const nlohmann::json& args);
  Result<nlohmann::json> fetch_cancel_body(const nlohmann::json& args);
  // The page of window `page` was replaced (a reload or a navigation): its exchanges end, a
  // waiting send or read rejects with "request cancelled", and their ids are forgotten.
  void cancel_page(std::string_view page);

  // Requests and bodies still in the table (for tests and diagnostics).
  std::size_t open_ids() const;

 private:
  struct Exchange;

  std::shared_ptr<Exchange> find(const nlohmann::json& args, bool body, std::uint32_t& id,
                                 Completion* reject);
  Result<nlohmann::json> cancel(const nlohmann::json& args, bool body);
  void forget(const Exchange& exchange);
  // Takes every exchange that `ends` picks out of the tables, then cancels it.
  void cancel_where(const std::function<bool(const Exchange&)>& ends);
  void run(const std::shared_ptr<Exchange>& exchange);

  platform::HttpTransport& transport_;
  const platform::UrlCheck check_;
  mutable std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Exchange>> requests_;
  std::map<std::uint32_t, std::shared_ptr<Exchange>> bodies_;
  WorkerPool workers_;
};

// Exchanges that run at once; further sends wait for a free worker.
inline constexpr std::size_t kMaxHttpWorkers = 6;

// Largest piece that one fetch_read_body answers, and the most a worker buffers ahead of it.
inline constexpr std::size_t kBodyPieceBytes = 64 * 1024;
inline constexpr std::size_t kBodyBufferBytes = 1024 * 1024;

// The largest body the page is handed: the service's records are small, and a larger answer
// fails its read rather than filling the program and the page.
inline constexpr std::size_t kMaxAnswerBytes = 8 * 1024 * 1024;

}  // namespace orlu::shell::http
