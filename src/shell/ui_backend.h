// What the shell needs of a windowing toolkit with a web view (GTK + WebKitGTK on Linux).
// The portable engine (shell.h) drives it; a test drives a fake of it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/app_context.h"
#include "shell/page_files.h"
#include "support/result.h"

namespace orlu::shell {

// A web-view window. Every call is for the UI thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status minimize() = 0;
  virtual bool is_visible() const = 0;
  virtual Status set_icon(const RgbaImage& icon) = 0;
  // Calls window.__orluBridge.dispatchEvent(event, payload) in the page.
  virtual void send_event(std::string_view event, std::string_view payload_json) = 0;
  // The toolkit's window object (GtkWindow* on Linux) for platform code that needs it.
  virtual void* native_handle() = 0;
};

// The engine's side of a window, called by the backend on the UI thread.
struct PageHooks {
  // The script injected at document start into the top frame of our own page.
  std::string bridge_script;
  // Serves a request of our origin ("/assets/x.js").
  std::function<Result<ServedFile>(std::string_view path)> serve;
  // A message posted by our own page's top frame; `reply` takes the envelope JSON text.
  std::function<void(std::string message_json, std::function<void(std::string)> reply)> on_message;
  // A new document was committed in the window: its listeners are gone.
  std::function<void()> on_page_committed;
};

class UiBackend {
 public:
  virtual ~UiBackend() = default;
  // Any thread: runs `task` on the UI thread, after the tasks dispatched before it. Tasks
  // still queued when the backend goes away are dropped unrun.
  virtual void dispatch(std::function<void()> task) = 0;
  // UI thread: creates the window (hidden unless configured visible) and starts loading its
  // page. The backend owns the window.
  virtual Result<Window*> create_window(const WindowConfig& config, PageHooks hooks) = 0;
  // UI thread: runs the event loop until quit(); returns the exit code given to quit().
  virtual int run() = 0;
  // UI thread: ends the event loop.
  virtual void quit(int exit_code) = 0;
};

}  // namespace orlu::shell
