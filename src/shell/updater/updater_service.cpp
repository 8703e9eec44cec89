/*
 * Runs update checks and installs on worker threads and answers through a completion. A check
 * fetches the endpoint's answer and stores a newer version as an offer under a fresh id; an
 * install takes that id, downloads the package into a staged file, verifies it and puts it in
 * place. Offers, workers and the id counter are shared under one mutex, while a separate atomic
 * flag per job carries cancellation to the running download. An install therefore needs an earlier
 * check whose offer has not been closed.
 */
#include "shell/updater/updater_service.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/redirecting_fetch.h"
#include "shell/event_hub.h"
#include "shell/http/fetch_arguments.h"

namespace orlu::shell::updater {

namespace {

constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;
constexpr std::string_view kCancelled = "update cancelled";

// Takes one answer's body within a size limit, into memory or into a package file, telling
// the caller of its start and pieces.
class Download final : public platform::FetchHandler {
 public:
  // `aborted` and `file` are only borrowed and must outlive the download. Without a file the body
  // is collected in memory.
  Download(const std::atomic<bool>& aborted, std::size_t limit, PackageFile* file = nullptr)
      : aborted_(aborted), limit_(limit), file_(file) {}

  std::function<void(std::optional<std::uint64_t> length)> on_start;
  std::function<void(std::size_t bytes)> on_piece;

  bool on_head(const WebUrl&, platform::HttpHead head) override {
    status_ = head.status;
    // The status is stored before refusing, so the caller can still name it in its error.
    if (status_ < 200 || status_ > 299) {
      return false;
    }
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : head.headers) {
      std::uint64_t number = 0;
      if (name == "content-length" &&
          std::from_chars(value.data(), value.data() + value.size(), number).ptr ==
              value.data() + value.size()) {
        length = number;
      }
    }
    // A declared length over the limit ends the transfer before any body is taken. `on_body` still
    // counts, because the length may be absent or wrong.
    if (length && *length > limit_) {
      too_large_ = true;
      return false;
    }
    if (on_start) {
      on_start(length);
    }
    return true;
  }

  bool on_body(std::string_view bytes) override {
    // Tested before storing, so no more than the limit is ever kept: with a limit of 100 and 90
    // received, a piece of 10 is taken and one of 11 is refused.
    if (received_ + bytes.size() > limit_) {
      too_large_ = true;
      return false;
    }
    if (file_ != nullptr) {
      if (Status written = file_->append(bytes); !written) {
        // Returning false carries no reason, so the error text is kept here for the caller to
        // report.
        write_failure_ = written.error();
        return false;
      }
    } else {
      body_.append(bytes);
    }
    received_ += bytes.size();
    if (on_piece) {
      on_piece(bytes.size());
    }
    return true;
  }

  bool aborted() const override { return aborted_; }

  int status() const { return status_; }
  bool too_large() const { return too_large_; }
  const std::string& write_failure() const { return write_failure_; }
  const std::string& body() const { return body_; }

 private:
  const std::atomic<bool>& aborted_;
  std::size_t limit_;
  PackageFile* file_;
  std::size_t received_ = 0;
  int status_ = 0;
  bool too_large_ = false;
  std::string write_failure_;
  std::string body_;
};

// The download's events on the page's event: "Started", "Progress" at most once per
// kProgressInterval with the bytes since the last one, and the rest before "Finished".
class ProgressEvents {
 public:
  ProgressEvents(EventSink& events, std::string name, const platform::Clock& clock)
      : events_(events), name_(std::move(name)), clock_(clock) {}

  void started(std::optional<std::uint64_t> length) {
    // The interval counts from the start, so the first "Progress" comes no sooner than one
    // interval after "Started".
    last_ = clock_.steady_now();
    events_.emit(
        name_,
        {{"event", "Started"},
         {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
  }

  void piece(std::size_t bytes) {
    // Pieces add up until one arrives after the interval has passed: 10 and 20 bytes within it and
    // then 5 after it give one event of 35. No timer runs, so a stalled download emits nothing.
    pending_ += bytes;
    const auto now = clock_.steady_now();
    if (now - last_ >= kProgressInterval) {
      last_ = now;
      flush();
    }
  }

  void finished() {
    flush();
    events_.emit(name_, {{"event", "Finished"}});
  }

 private:
  void flush() {
    // Skipping zero keeps `finished` from sending an empty "Progress" when everything was already
    // reported.
    if (pending_ > 0) {
      events_.emit(name_, {{"event", "Progress"}, {"data", {{"chunkLength", pending_}}}});
      pending_ = 0;
    }
  }

  EventSink& events_;
  std::string name_;
  const platform::Clock& clock_;
  std::chrono::steady_clock::time_point last_{};
  std::uint64_t pending_ = 0;
};

// Absent, null and 0 all mean no timeout.
Result<std::optional<std::chrono::milliseconds>> read_timeout(const nlohmann::json& args) {
  const auto value =
      args.is_object() ? args.value("timeoutMs", nlohmann::json()) : nlohmann::json();
  if (value.is_null()) {
    return std::optional<std::chrono::milliseconds>();
  }
  // The upper bound keeps the conversion to an integer within range.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
      value.get<double>() > 1e12) {
    return error("invalid arguments: timeoutMs must be a number of milliseconds or null");
  }
  // Rounds up so that a small positive value such as 0.4 becomes 1 ms instead of 0, which would
  // mean no timeout.
  const auto ms = static_cast<long long>(std::ceil(value.get<double>()));
  return ms == 0 ? std::optional<std::chrono::milliseconds>()
                 : std::optional<std::chrono::milliseconds>(std::chrono::milliseconds(ms));
}

Result<nlohmann::json> to_null(const Status& status) {
  if (!status) {
    return Error{status.error()};
  }
  return nlohmann::json();
}

}  // namespace

// Shared between the service's map and a running install, so closing an offer removes it from the
// map while the install can still read its data and see the flag.
struct UpdaterService::Offer {
  std::uint32_t id = 0;
  UpdateOffer offer;
  std::shared_ptr<std::atomic<bool>> aborted = std::make_shared<std::atomic<bool>>(false);
  bool installing = false;  // guarded by the service's mutex
};

UpdaterService::UpdaterService(platform::HttpTransport& transport, UpdaterSettings settings,
                               ExecutableInstaller& installer, EventSink& events,
                               const platform::Clock& clock)
    : transport_(transport),
      settings_(std::move(settings)),
      installer_(installer),
      events_(events),
      clock_(clock) {}

UpdaterService::~UpdaterService() {
  std::vector<Worker> workers;
  {
    // The workers are moved out under the lock but joined without it, since they take the same
    // mutex to store an offer or clear `installing`; joining while holding it would deadlock. All
    // flags are set before the first join, so the jobs wind down together.
    std::lock_guard lock(mutex_);
    workers = std::move(workers_);
    offers_.clear();
  }
  for (auto& worker : workers) {
    *worker.aborted = true;
  }
  for (auto& worker : workers) {
    worker.thread.join();
  }
}

// Bad arguments are answered at once on the calling thread; otherwise `done` runs on the worker.
// The job's copy of the shared flag keeps the reference passed to `run_check` valid.
void UpdaterService::check(const nlohmann::json& args, Completion done) {
  auto timeout = read_timeout(args);
  if (!timeout) {
    done(Error{timeout.error()});
    return;
  }
  auto aborted = std::make_shared<std::atomic<bool>>(false);
  start(
      "orlu-upd-check", aborted,
      [this, aborted, limit = *timeout] { return run_check(limit, *aborted); }, std::move(done));
}

void UpdaterService::download_and_install(const nlohmann::json& args, Completion done) {
  auto timeout = read_timeout(args);
  if (!timeout) {
    done(Error{timeout.error()});
    return;
  }
  const auto event = args.is_object() ? args.value("onEvent", nlohmann::json()) : nlohmann::json();
  auto id = http::read_id_argument(args, "rid");
  if (!id) {
    done(error("invalid arguments: rid must be an update id"));
    return;
  }
  if (!event.is_string() || !is_event_name(event.get<std::string>())) {
    done(error("invalid arguments: onEvent must be an event name"));
    return;
  }
  std::shared_ptr<Offer> offer;
  {
    // Finding the offer and claiming it happen under one lock, so two calls with the same id
    // cannot both start an install.
    std::lock_guard lock(mutex_);
    const auto it = offers_.find(*id);
    if (it == offers_.end()) {
      done(error("no update with id " + std::to_string(*id)));
      return;
    }
    if (it->second->installing) {
      done(error("this update is already being installed"));
      return;
    }
    it->second->installing = true;
    offer = it->second;
  }
  start(
      "orlu-upd-install", offer->aborted,
      [this, offer, name = event.get<std::string>(), limit = *timeout] {
        // The long work runs without the mutex. The claim is released before the completion is
        // called, so a caller that retries on a failure is not told that the install is still
        // running.
        auto outcome = run_install(offer, name, limit);
        std::lock_guard lock(mutex_);
        offer->installing = false;
        return outcome;
      },
      std::move(done));
}

// Sets the flag before forgetting the offer: a running install holds its own reference and notices
// the flag, and the id is unknown from then on. An unknown id gives false.
bool UpdaterService::close(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  const auto it = offers_.find(rid);
  if (it == offers_.end()) {
    return false;
  }
  *it->second->aborted = true;
  offers_.erase(it);
  return true;
}

// Collects workers that have finished, then runs `work` and `done` on a new thread. Finished
// threads are thus cleaned up by the next start or by the destructor.
void UpdaterService::start(std::string name, std::shared_ptr<std::atomic<bool>> aborted,
                           std::function<Result<nlohmann::json>()> work, Completion done) {
  // Set as the thread's very last step, after the completion, so a worker marked finished has no
  // more work to do.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::vector<Worker> joinable;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (*it->done) {
        joinable.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  joinable.clear();  // their last step has run; joining takes no time
  // Shared because the completion is needed in two places: in the thread, and here when the thread
  // cannot be started.
  auto shared_done = std::make_shared<Completion>(std::move(done));
  auto thread = platform::spawn_thread(std::move(name), 0, [work, shared_done, finished] {
    auto answer = work();
    (*shared_done)(std::move(answer));
    *finished = true;
  });
  if (!thread) {
    (*shared_done)(Error{"cannot start the updater: " + thread.error()});
    return;
  }
  std::lock_guard lock(mutex_);
  // The thread may already have finished by now; its flag is then set and the next start collects
  // it.
  workers_.push_back(Worker{std::move(aborted), std::move(finished), std::move(*thread)});
}

Result<nlohmann::json> UpdaterService::run_check(std::optional<std::chrono::milliseconds> timeout,
                                                 const std::atomic<bool>& aborted) {
  const auto current = parse_semantic_version(settings_.current_version);
  if (!current) {
    return error("the program's version is not a semantic version: " + settings_.current_version);
  }
  // The key is not used for a check, but parsing it here reports a bad setting before an update is
  // offered that could not be installed.
  if (auto key = parse_minisign_public_key(settings_.public_key); !key) {
    return Error{key.error()};
  }
  platform::HttpHop request;
  request.url = fill_update_endpoint(settings_.endpoint, settings_.target, settings_.arch,
                                     settings_.current_version);
  request.headers = {{"Accept", "application/json"}};
  request.timeout = timeout;
  Download answer(aborted, kMaxAnswerBytes);
  const Status fetched = platform::fetch_following_redirects(transport_, request,
                                                             platform::check_any_https_url, answer);
  // Tested before the other outcomes, so a cancelled check is reported as cancelled whatever the
  // fetch returned.
  if (aborted) {
    return error(std::string(kCancelled));
  }
  if (answer.too_large()) {
    return error("the update endpoint's answer is too large");
  }
  if (!fetched) {
    return Error{"cannot reach the update endpoint: " + fetched.error()};
  }
  auto offer = read_update_answer(answer.status(), answer.body(), *current);
  if (!offer) {
    return Error{offer.error()};
  }
  // No newer version is a success whose answer is null.
  if (!*offer) {
    return nlohmann::json();
  }
  // An offer whose package address is refused is never stored, so it gets no id.
  if (auto url = platform::check_any_https_url((*offer)->url); !url) {
    return Error{"invalid update answer: " + url.error()};
  }
  auto stored = std::make_shared<Offer>();
  stored->offer = std::move(**offer);
  {
    std::lock_guard lock(mutex_);
    // Each successful check with a newer version adds an entry, even for a version already stored;
    // it stays until `close` or the destructor.
    stored->id = next_id_++;
    offers_[stored->id] = stored;
  }
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
  };
  return nlohmann::json{{"rid", stored->id},
                        {"currentVersion", settings_.current_version},
                        {"version", stored->offer.version},
                        {"date", optional(stored->offer.date)},
                        {"body", optional(stored->offer.notes)},
                        {"rawJson", stored->offer.raw}};
}

// Key and signature are parsed before staging and downloading, so malformed ones cost no transfer.
// The caller must have claimed the offer through `installing`.
Result<nlohmann::json> UpdaterService::run_install(
    const std::shared_ptr<Offer>& offer, std::string event,
    std::optional<std::chrono::milliseconds> timeout) {
  auto key = parse_minisign_public_key(settings_.public_key);
  if (!key) {
    return Error{key.error()};
  }
  auto signature = parse_minisign_signature(offer->offer.signature);
  if (!signature) {
    return Error{signature.error()};
  }
  auto file = installer_.stage();
  if (!file) {
    return Error{file.error()};
  }
  platform::HttpHop request;
  request.url = offer->offer.url;
  request.timeout = timeout;
  // The download writes through a borrowed pointer; `file` keeps the staged package alive until
  // this returns.
  Download package(*offer->aborted, kMaxPackageBytes, file->get());
  ProgressEvents progress(events_, std::move(event), clock_);
  package.on_start = [&progress](std::optional<std::uint64_t> length) { progress.started(length); };
  package.on_piece = [&progress](std::size_t bytes) { progress.piece(bytes); };
  const Status fetched = platform::fetch_following_redirects(
      transport_, request, platform::check_any_https_url, package);
  // Cancellation comes first, then the handler's own reasons, and only then the general fetch
  // error, so the most specific cause is the one reported.
  if (*offer->aborted) {
    return error(std::string(kCancelled));
  }
  if (package.too_large()) {
    return error("the update package is too large");
  }
  if (!package.write_failure().empty()) {
    return Error{package.write_failure()};
  }
  if (!fetched) {
    return Error{"cannot download the update: " + fetched.error()};
  }
  if (package.status() < 200 || package.status() > 299) {
    return error("the update download answered HTTP " + std::to_string(package.status()));
  }
  // "Finished" marks the end of the download only; verification or replacement can still fail
  // afterwards.
  progress.finished();
  // The program is replaced only after the signature holds for what was written.
  PackageFile& written = **file;
  // Reads the staged file back instead of hashing the pieces as they arrive, so a fault in writing
  // is caught as well.
  const Status verified = verify_minisign(
      *key, *signature, [&written](const std::function<void(std::string_view)>& piece) {
        return written.read_back(piece);
      });
  if (!verified) {
    return Error{verified.error()};
  }
  // Verifying a large package takes time, so the flag is read once more; past this point closing
  // the offer no longer stops the replacement.
  if (*offer->aborted) {
    return error(std::string(kCancelled));
  }
  return to_null(written.put_in_place());
}

}  // namespace orlu::shell::updater
