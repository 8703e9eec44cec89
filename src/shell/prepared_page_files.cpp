/*
 * Decompresses the page's HTML, scripts and styles on a background thread, so that the first
 * request for each finds it ready or waits for it. A map entry without a value is a promise that
 * the thread will fill it; serve hands a filled entry out once and removes it. Other requests go
 * straight to serve_page_file. mutex_ guards the map once the thread runs.
 */
#include "shell/prepared_page_files.h"

#include <utility>

namespace orlu::shell {
namespace {

// The decoder needs little stack.
constexpr std::size_t kPrepareThreadStack = 256 * 1024;

}  // namespace

bool is_first_load_file(std::string_view path) {
  return path.ends_with(".html") || path.ends_with(".js") || path.ends_with(".css");
}

PreparedPageFiles::PreparedPageFiles(const EmbeddedPageFiles& files) : files_(files) {
  for (const PageFile& file : files_.files) {
    if (is_first_load_file(file.path)) {
      // All entries are made before the thread starts, so a missing entry never means "not yet".
      prepared_.emplace(std::string(file.path), std::nullopt);
    }
  }
  if (prepared_.empty()) {
    return;
  }
  Result<platform::Thread> thread =
      platform::spawn_thread("orlu-page-files", kPrepareThreadStack, [this] { prepare(); });
  if (thread) {
    thread_ = std::move(*thread);
  } else {
    // Without a thread nobody would fill the entries and serve would wait for ever; an empty map
    // sends each request to the direct path.
    prepared_.clear();
  }
}

PreparedPageFiles::~PreparedPageFiles() {
  if (thread_.joinable()) {
    // The thread uses this object's members, so it has to finish before they are destroyed.
    thread_.join();
  }
}

void PreparedPageFiles::prepare() {
  // The page's HTML first, then what it names: the order a load asks for them.
  for (const bool html : {true, false}) {
    for (const PageFile& file : files_.files) {
      if (!is_first_load_file(file.path) || file.path.ends_with(".html") != html) {
        continue;
      }
      // Done outside the lock, so finished files can be handed out meanwhile. A failure is stored
      // as well, which wakes a waiting serve with the error.
      Result<ServedFile> served = serve_page_file(files_, file.path);
      const std::lock_guard lock(mutex_);
      prepared_.find(file.path)->second.emplace(std::move(served));
      changed_.notify_all();
    }
  }
}

Result<ServedFile> PreparedPageFiles::serve(std::string_view request_path) {
  for (const std::string& candidate : page_file_candidates(request_path)) {
    std::unique_lock lock(mutex_);
    const auto found = prepared_.find(candidate);
    if (found == prepared_.end()) {
      // Stops at a file that the table does hold: for "/logo.png" the loop would otherwise run on
      // to "/index.html" and answer with the wrong file.
      if (files_.entry(candidate) != nullptr) {
        break;  // one the thread does not prepare, or handed out already
      }
      continue;
    }
    changed_.wait(lock, [&] { return found->second.has_value(); });
    Result<ServedFile> served = std::move(*found->second);
    prepared_.erase(found);
    return served;
  }
  return serve_page_file(files_, request_path);
}

}  // namespace orlu::shell
