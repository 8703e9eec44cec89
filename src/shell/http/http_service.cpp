/*
 * Runs page requests on worker threads and hands each answer back in steps. fetch() checks the
 * arguments and files an Exchange under a request id; fetch_send() gives it a body id and queues
 * it. The worker then drives the Exchange as the handler of the transfer, answering the send with
 * the head and filling a buffer that fetch_read_body() empties piece by piece. mutex_ guards the
 * two id tables, and each Exchange's own mutex guards its progress. Cancelling marks the Exchange,
 * rejects what waits on it and takes its ids out of the tables.
 */
#include "shell/http/http_service.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/redirecting_fetch.h"
#include "shell/http/fetch_arguments.h"
#include "support/base64.h"

namespace orlu::shell::http {

namespace {

constexpr std::string_view kCancelled = "request cancelled";

// A list of pairs keeps repeated names, such as several Set-Cookie headers, which an object would
// merge.
nlohmann::json headers_json(const platform::HttpHeaders& headers) {
  auto list = nlohmann::json::array();
  for (const auto& [name, value] : headers) {
    list.push_back(nlohmann::json::array({name, value}));
  }
  return list;
}

// JSON strings must be valid UTF-8 and a body may hold any bytes, hence base64.
nlohmann::json piece_json(std::string_view bytes, bool done) {
  return {{"data", base64_encode(bytes)}, {"done", done}};
}

// An empty completion is skipped, so callers can pass whatever they took out under the lock. done
// is cleared before the call because a moved-from std::function may still test as set.
void call(Completion& done, Result<nlohmann::json> answer) {
  if (done) {
    Completion once = std::move(done);
    done = nullptr;
    once(std::move(answer));
  }
}

}  // namespace

// One request from `fetch` to the end of its body. The worker and the command calls meet here.
struct HttpService::Exchange final : platform::FetchHandler {
  // waiting turns to open with the head and then to finished or failed; a request that ends before
  // its head goes straight to failed.
  enum class Body { waiting, open, finished, failed };

  std::uint32_t request_id = 0;
  // 0 until fetch_send() assigns one; forget() relies on that.
  std::uint32_t body_id = 0;
  std::string page;  // the window whose page made the request
  platform::HttpHop request;
  platform::UrlCheck check;
  // Atomic because aborted() and run() read it without the lock.
  std::atomic<bool> cancelled{false};

  std::mutex mutex;
  std::condition_variable room;  // the worker waits here while the buffer is full
  bool sent = false;
  Body body = Body::waiting;
  std::string failure;
  std::string buffered;
  std::size_t received = 0;  // body bytes so far, against kMaxAnswerBytes
  bool too_large = false;
  Completion send_done;
  Completion read_done;

  bool on_head(const WebUrl& url, platform::HttpHead head) override {
    Completion done;
    {
      std::lock_guard lock(mutex);
      if (cancelled) {
        return false;
      }
      body = Body::open;
      done = std::move(send_done);
      send_done = nullptr;
    }
    call(done, nlohmann::json{{"status", head.status},
                              {"statusText", head.status_text},
                              {"url", url.text()},
                              {"headers", headers_json(head.headers)},
                              {"bodyRid", body_id}});
    return true;
  }

  bool on_body(std::string_view bytes) override {
    Completion done;
    std::string_view piece;
    {
      std::unique_lock lock(mutex);
      if (cancelled) {
        return false;
      }
      received += bytes.size();
      if (received > kMaxAnswerBytes) {
        too_large = true;
        return false;
      }
      if (!read_done) {
        // The bytes are stored before the wait, so the buffer can pass kBodyBufferBytes. The
        // worker then sleeps until reads bring it below the limit or the exchange is cancelled.
        buffered.append(bytes);
        room.wait(lock, [&] { return cancelled || buffered.size() < kBodyBufferBytes; });
        return !cancelled;
      }
      // A waiting read means the buffer is empty: hand the first piece over directly.
      done = std::move(read_done);
      read_done = nullptr;
      piece = bytes.substr(0, kBodyPieceBytes);
      buffered.append(bytes.substr(piece.size()));
    }
    call(done, piece_json(piece, false));
    return !cancelled;
  }

  bool aborted() const override { return cancelled; }

  // The worker's last step: settles whatever waits on the exchange. When its ids are of no
  // further use (the request failed before its answer, or a waiting read gets the end),
  // `forget` runs first, so a caller who hears the answer finds the table already clean.
  void finish(const Status& outcome, const std::function<void()>& forget) {
    Completion send;
    Completion read;
    Result<nlohmann::json> read_answer = piece_json("", true);
    {
      std::lock_guard lock(mutex);
      if (cancelled) {
        return;
      }
      // No head arrived, so the waiting send takes the error; even a successful outcome counts as
      // a failure here.
      if (body == Body::waiting) {
        send = std::move(send_done);
        send_done = nullptr;
        body = Body::failed;
        failure = outcome ? std::string("no answer") : outcome.error();
      } else if (outcome) {
        body = Body::finished;
      } else {
        body = Body::failed;
        failure = too_large ? "the answer is larger than " + std::to_string(kMaxAnswerBytes >> 20) +
                                  " MiB"
                            : outcome.error();
        read_answer = error(failure);
      }
      read = std::move(read_done);
      read_done = nullptr;
    }
    // With nobody waiting the ids stay, so later reads can drain the buffer and then hear the end
    // or the failure; fetch_read_body() forgets them at that point.
    if (send || read) {
      forget();
    }
    call(send, error(failure));
    call(read, std::move(read_answer));
  }

  // Marks the exchange cancelled and rejects what waits on it.
  void cancel() {
    Completion send;
    Completion read;
    {
      std::lock_guard lock(mutex);
      // Set under the mutex although atomic: otherwise the worker could test the flag, miss
      // notify_all() and then sleep for good.
      cancelled = true;
      send = std::move(send_done);
      send_done = nullptr;
      read = std::move(read_done);
      read_done = nullptr;
    }
    room.notify_all();
    call(send, error(std::string(kCancelled)));
    call(read, error(std::string(kCancelled)));
  }
};

HttpService::HttpService(platform::HttpTransport& transport, platform::UrlCheck check)
    : transport_(transport), check_(std::move(check)), workers_("orlu-http", kMaxHttpWorkers) {}

HttpService::HttpService(platform::HttpTransport& transport, UrlScope scope)
    : HttpService(transport, [scope = std::move(scope)](std::string_view url) {
        return check_url_in_scope(scope, url);
      }) {}

HttpService::~HttpService() {
  // Cancelled exchanges stop at their next step, so the workers come free to be joined.
  cancel_where([](const Exchange&) { return true; });
}

Result<nlohmann::json> HttpService::fetch(const nlohmann::json& args) {
  return fetch(args, check_, std::string());
}

Result<nlohmann::json> HttpService::fetch(const nlohmann::json& args, platform::UrlCheck check,
                                          std::string page) {
  auto request = read_fetch_arguments(args);
  if (!request) {
    return Error{request.error()};
  }
  auto url = check(request->url);
  if (!url) {
    return Error{url.error()};
  }
  auto exchange = std::make_shared<Exchange>();
  exchange->request = std::move(*request);
  exchange->check = std::move(check);
  exchange->page = std::move(page);
  std::lock_guard lock(mutex_);
  // Requests and bodies draw on one counter, so a request and its body get different numbers.
  exchange->request_id = next_id_++;
  requests_[exchange->request_id] = exchange;
  return nlohmann::json(exchange->request_id);
}

void HttpService::fetch_send(const nlohmann::json& args, Completion done) {
  std::uint32_t id = 0;
  auto exchange = find(args, false, id, &done);
  if (!exchange) {
    return;
  }
  {
    std::lock_guard lock(exchange->mutex);
    if (exchange->sent) {
      call(done, error("request " + std::to_string(id) + " was already sent"));
      return;
    }
    exchange->sent = true;
    exchange->send_done = std::move(done);
  }
  {
    std::lock_guard lock(mutex_);
    // Assigned before the post, since the worker reports it in on_head().
    exchange->body_id = next_id_++;
    bodies_[exchange->body_id] = exchange;
  }
  // The task holds a shared_ptr, so the exchange lives on when its ids are forgotten mid-transfer.
  const Status queued = workers_.post([this, exchange] { run(exchange); });
  if (!queued) {
    exchange->finish(Error{"cannot start the request: " + queued.error()},
                     [this, &exchange] { forget(*exchange); });
  }
}

void HttpService::run(const std::shared_ptr<Exchange>& exchange) {
  if (exchange->cancelled) {
    return;
  }
  const Status outcome = platform::fetch_following_redirects(transport_, exchange->request,
                                                             exchange->check, *exchange);
  exchange->finish(outcome, [this, &exchange] { forget(*exchange); });
}

void HttpService::fetch_read_body(const nlohmann::json& args, Completion done) {
  std::uint32_t id = 0;
  auto exchange = find(args, true, id, &done);
  if (!exchange) {
    return;
  }
  Result<nlohmann::json> answer = nlohmann::json();
  bool ended = false;
  {
    std::lock_guard lock(exchange->mutex);
    // Only one read can wait; a second is refused rather than replacing the first.
    if (exchange->read_done) {
      answer = error("a read of body " + std::to_string(id) + " is already waiting");
    } else if (!exchange->buffered.empty()) {
      // Buffered bytes go out before the end or a failure is told. With kBodyPieceBytes + 10 bytes
      // stored and no more arriving, one read gets kBodyPieceBytes and the next gets 10; both say
      // done is false, and the end comes as an empty piece of its own.
      const std::size_t size = std::min(exchange->buffered.size(), kBodyPieceBytes);
      answer = piece_json(std::string_view(exchange->buffered).substr(0, size), false);
      exchange->buffered.erase(0, size);
      exchange->room.notify_all();
    } else if (exchange->body == Exchange::Body::finished) {
      answer = piece_json("", true);
      ended = true;
    } else if (exchange->body == Exchange::Body::failed) {
      answer = error(exchange->failure);
      ended = true;
    } else {
      exchange->read_done = std::move(done);
      return;
    }
  }
  // The end or failure is told once; after this the id is unknown. The exchange's lock is released
  // by now, so mutex_ isn't taken inside it.
  if (ended) {
    forget(*exchange);
  }
  call(done, std::move(answer));
}

Result<nlohmann::json> HttpService::fetch_cancel(const nlohmann::json& args) {
  return cancel(args, false);
}

Result<nlohmann::json> HttpService::fetch_cancel_body(const nlohmann::json& args) {
  return cancel(args, true);
}

void HttpService::cancel_page(std::string_view page) {
  cancel_where([page](const Exchange& exchange) { return exchange.page == page; });
}

std::size_t HttpService::open_ids() const {
  std::lock_guard lock(mutex_);
  return requests_.size() + bodies_.size();
}

// body picks the table. id is set only once the argument parses, and a null reject turns failures
// into a silent null result.
std::shared_ptr<HttpService::Exchange> HttpService::find(const nlohmann::json& args, bool body,
                                                         std::uint32_t& id, Completion* reject) {
  auto read = read_id_argument(args, "rid");
  if (!read) {
    if (reject) {
      call(*reject, Error{read.error()});
    }
    return nullptr;
  }
  id = *read;
  std::shared_ptr<Exchange> found;
  {
    std::lock_guard lock(mutex_);
    auto& table = body ? bodies_ : requests_;
    if (const auto it = table.find(id); it != table.end()) {
      found = it->second;
    }
  }
  if (!found && reject) {
    call(*reject, error(std::string(body ? "no body with id " : "no request with id ") +
                        std::to_string(id)));
  }
  return found;
}

Result<nlohmann::json> HttpService::cancel(const nlohmann::json& args, bool body) {
  // find() is silent without a reject, so the argument is read here first: a malformed rid fails,
  // while an unknown one succeeds with null.
  auto read = read_id_argument(args, "rid");
  if (!read) {
    return Error{read.error()};
  }
  std::uint32_t id = 0;
  // Cancelling what has already ended (or never existed) is harmless: the page's abort may
  // come after the answer.
  if (auto exchange = find(args, body, id, nullptr)) {
    exchange->cancel();
    forget(*exchange);
  }
  return nlohmann::json();
}

void HttpService::cancel_where(const std::function<bool(const Exchange&)>& ends) {
  std::vector<std::shared_ptr<Exchange>> gone;
  {
    std::lock_guard lock(mutex_);
    for (auto* table : {&requests_, &bodies_}) {
      std::erase_if(*table, [&](const auto& entry) {
        if (!ends(*entry.second)) {
          return false;
        }
        // An exchange already sent is in both tables and so is listed twice; the second cancel()
        // finds no completions left to reject.
        gone.push_back(entry.second);
        return true;
      });
    }
  }
  // Done after mutex_ is released, since cancel() runs completions, which may call back into the
  // service.
  for (auto& exchange : gone) {
    exchange->cancel();
  }
}

// The caller must hold its own shared_ptr: erasing the request entry may drop the table's last
// one, and body_id is read afterwards. Erasing an id that is already gone does nothing.
void HttpService::forget(const Exchange& exchange) {
  std::lock_guard lock(mutex_);
  requests_.erase(exchange.request_id);
  if (exchange.body_id != 0) {
    bodies_.erase(exchange.body_id);
  }
}

}  // namespace orlu::shell::http
