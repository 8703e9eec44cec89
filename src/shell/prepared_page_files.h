// The files a page load asks for first (its HTML, scripts and style sheets), decompressed on a
// thread of their own while the web engine starts, so that the first load is not kept waiting on
// the decoder. Each is handed out once, and then freed; any other request, and a second one for
// the same file, is served from the table as before.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/thread.h"
#include "shell/page_files.h"

namespace orlu::shell {

// True for the files a page load asks for before it can run: HTML, scripts, style sheets.
bool is_first_load_file(std::string_view path);

class PreparedPageFiles {
 public:
  // Starts decompressing; `files` outlives this object. Without a thread, every file is served
  // from the table.
  explicit PreparedPageFiles(const EmbeddedPageFiles& files);
  // Waits for the thread.
  ~PreparedPageFiles();
  PreparedPageFiles(const PreparedPageFiles&) = delete;
  PreparedPageFiles& operator=(const PreparedPageFiles&) = delete;

  // Any thread. What serve_page_file(files, request_path) gives: the prepared file when the
  // request names one not handed out yet (waiting for it if need be), else from the table.
  Result<ServedFile> serve(std::string_view request_path);

 private:
  void prepare();

  const EmbeddedPageFiles& files_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Table path -> the file as served; present from the start for each file the thread will
  // prepare, filled in once it has.
  std::map<std::string, std::optional<Result<ServedFile>>, std::less<>> prepared_;
  platform::Thread thread_;
};

}  // namespace orlu::shell
