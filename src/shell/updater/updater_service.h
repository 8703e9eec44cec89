// The updater commands: look for a newer version, then download, verify and install it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/http_transport.h"
#include "platform/thread.h"
#include "shell/http/command_completion.h"
#include "shell/updater/minisign.h"
#include "shell/updater/update_answer.h"
#include "support/event_sink.h"
#include "support/result.h"

namespace orlu::shell::updater {

// Puts a verified package in place of the program (one operation, so tests can fail it).
class ExecutableInstaller {
 public:
  virtual ~ExecutableInstaller() = default;
  virtual Status install(std::string_view package) = 0;
};

struct UpdaterSettings {
  std::string endpoint;    // template with {{target}}, {{arch}}, {{current_version}}
  std::string public_key;  // minisign public key (see parse_minisign_public_key)
  std::string current_version;
  std::string target = std::string(kUpdateTarget);
  std::string arch = std::string(update_architecture());
};

// Largest package accepted (the new executable).
inline constexpr std::size_t kMaxPackageBytes = 512u * 1024 * 1024;

// `check` answers null or {rid, currentVersion, version, date, body, rawJson} for a strictly newer
// version; `download_and_install` downloads the offer `rid` with "Started"/"Progress"/
// "Finished" events on the event named by `onEvent`, verifies its signature against the
// configured key and only then installs it, answering null. Addresses are https only (TLS
// verified); redirects are followed to https addresses only.
// Thread contract: every call from any thread; completions as in command_completion.h.
class UpdaterService {
 public:
  UpdaterService(platform::HttpTransport& transport, UpdaterSettings settings,
                 ExecutableInstaller& installer, EventSink& events);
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
  std::mutex mutex_;
  std::uint32_t next_id_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Offer>> offers_;
  std::vector<Worker> workers_;
};

}  // namespace orlu::shell::updater
