// The updater commands: look for a newer version, then download, verify and install it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/http_transport.h"
#include "platform/thread.h"
#include "shell/http/command_completion.h"
#include "shell/updater/minisign.h"
#include "shell/updater/update_answer.h"
#include "support/event_sink.h"
#include "support/result.h"

namespace orlu::shell::updater {

// A downloaded package on its way to becoming the program: filled as it arrives, read back
// for the signature check, then put in place of the program. Destroying it removes the file
// unless it was put in place.
class PackageFile {
 public:
  virtual ~PackageFile() = default;
  virtual Status append(std::string_view bytes) = 0;
  virtual Status read_back(const std::function<void(std::string_view piece)>& piece) = 0;
  virtual Status put_in_place() = 0;
};

// Where packages go (a seam, so tests can fail any step).
class ExecutableInstaller {
 public:
  virtual ~ExecutableInstaller() = default;
  // A new, empty package file beside the program.
  virtual Result<std::unique_ptr<PackageFile>> stage() = 0;
};

struct UpdaterSettings {
  std::string endpoint;    // template with {{target}}, {{arch}}, {{current_version}}
  std::string public_key;  // minisign public key (see parse_minisign_public_key)
  std::string current_version;
  std::string target = std::string(kUpdateTarget);
  std::string arch = std::string(update_architecture());
};

// "Progress" events come at most once per interval (the bytes since the last one summed up),
// and once more before "Finished" with what is left.
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// Largest package accepted (the new executable).
inline constexpr std::size_t kMaxPackageBytes = 512u * 1024 * 1024;

// `check` answers null or {rid, currentVersion, version, date, body, rawJson} for a strictly newer
// version; `download_and_install` downloads the offer `rid` with "Started"/"Progress"/
// "Finished" events on the event named by `onEvent`, verifies its signature against the
// configured key and only then installs it, answering null. The package streams to a file
// beside the program and is verified from there. Addresses are https only (TLS
// verified); redirects are followed to https addresses only.
// Thread contract: every call from any thread; completions as in command_completion.h.
class UpdaterService {
 public:
  // `clock` paces the progress events.
  UpdaterService(platform::HttpTransport& transport, UpdaterSettings settings,
                 ExecutableInstaller& installer, EventSink& events,
                 const platform::Clock& clock = platform::real_clock());
  UpdaterService(const UpdaterService&) = delete;
  UpdaterService& operator=(const UpdaterService&) = delete;
  // Aborts what runs and joins its workers.
  ~UpdaterService();

  void check(const nlohmann::json& args, Completion done);
  void download_and_install(const nlohmann::json& args, Completion done);
  // Releases an offer (the page's close of the update) and aborts its download; false when
  // the id is not an offer of this updater.
  bool close(std::uint32_t rid);

 private:
  struct Offer;
  struct Worker {
    std::shared_ptr<std::atomic<bool>> aborted;
    std::shared_ptr<std::atomic<bool>> done;
    platform::Thread thread;
  };

  void start(std::string name, std::shared_ptr<std::atomic<bool>> aborted,
             std::function<Result<nlohmann::json>()> work, Completion done);
  Result<nlohmann::json> run_check(std::optional<std::chrono::milliseconds> timeout,
                                   const std::atomic<bool>& aborted);
  Result<nlohmann::json> run_install(const std::shared_ptr<Offer>& offer, std::string event,
                                     std::optional<std::chrono::milliseconds> timeout);

  platform::HttpTransport& transport_;
  const UpdaterSettings settings_;
  ExecutableInstaller& installer_;
  EventSink& events_;
  const platform::Clock& clock_;
  std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Offer>> offers_;
  std::vector<Worker> workers_;
};

}  // namespace orlu::shell::updater
