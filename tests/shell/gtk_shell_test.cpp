// The real window under Xvfb: the page is loaded from the embedded files, calls commands and
// hears events; a page that is not ours cannot call anything and navigation away is refused.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "desktop/gtk_backend.h"
#include "desktop/gtk_web_window.h"
#include "shell/embedded_page_files.h"
#include "shell/shell.h"
#include "support/diagnostics.h"
#include "testing/temp_dir.h"
#include "testing/xvfb_server.h"

namespace orlu::shell {
namespace {

using nlohmann::json;

// GLib stores handlers of different signatures as GCallback, so the compiler no longer checks
// them: the function passed must match the signature its signal is emitted with.
template <class Function>
GCallback callback(Function* function) {
  return reinterpret_cast<GCallback>(function);
}

class GtkShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = orlu::testing::XvfbServer::start();
    if (xvfb_) {
      // Set before a backend is created, because the toolkit reads DISPLAY when it connects. The
      // final 1 overrides a display already set, which keeps the windows off the desktop of
      // whoever runs the tests.
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
      // Without a GPU the compositing mode only costs memory.
      setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    }
  }
  static void TearDownTestSuite() { xvfb_.reset(); }

  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so a machine without the server
    // reports a skip and not a failure.
    if (!xvfb_) {
      GTEST_SKIP() << "Xvfb is not installed";
    }
  }

  static std::unique_ptr<orlu::testing::XvfbServer> xvfb_;
};

std::unique_ptr<orlu::testing::XvfbServer> GtkShellTest::xvfb_;

// Drives the page through a list of steps, each started when the one before finished.
class Scenario {
 public:
  using Step = std::function<void()>;

  explicit Scenario(Shell& shell) : shell_(shell) {}

  void add(Step step) { steps_.push_back(std::move(step)); }
  // Runs the next step from the main loop.
  void next() {
    // Goes through dispatch so that the callback that finished one step can return before the next
    // begins. A call after the last step quits with 0: six steps take seven calls, one from the
    // first page load and one from each step.
    shell_.dispatch([this] {
      if (index_ < steps_.size()) {
        // The index is raised before the step's body runs, so a next() made from inside it already
        // points at the following step.
        steps_[index_++]();
      } else {
        shell_.quit(0);
      }
    });
  }
  std::size_t steps_run() const { return index_; }

  // Runs `body` as an async function in the page; its JSON result goes to `done`.
  void run_script(WebKitWebView* view, const std::string& body, std::function<void(json)> done) {
    // The call returns before the script ends and a C callback cannot capture, so `done` travels
    // as a heap object. The callback takes it back into a unique_ptr, which frees it on the
    // failure path as well.
    auto* pending = new std::function<void(json)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(json)>> finish(
              static_cast<std::function<void(json)>*>(data));
          GError* failure = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              reinterpret_cast<WebKitWebView*>(source), result, &failure);
          // A null value means the script threw or could not run. The message is handed on as a
          // result, so the scenario still moves on and the expectations show what went wrong.
          if (value == nullptr) {
            (*finish)(json{{"script_error", failure ? failure->message : "unknown"}});
            g_clear_error(&failure);
            return;
          }
          // A value without a JSON form gives a null text, passed on as JSON null. Parsing is told
          // not to throw, since an exception would have to cross the C frames that called this.
          char* text = jsc_value_to_json(value, 0);
          (*finish)(text == nullptr ? json() : json::parse(text, nullptr, false));
          g_free(text);
          g_object_unref(value);
        },
        pending);
  }

 private:
  Shell& shell_;
  std::vector<Step> steps_;
  std::size_t index_ = 0;
};

// Runs on_finished once when a load finishes and then forgets it; it has to be set again for a
// later load. The signal holds a bare pointer to this object, so it must live as long as the view
// can emit.
struct LoadWatch {
  std::function<void()> on_finished;
  static void changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<LoadWatch*>(data);
    if (event == WEBKIT_LOAD_FINISHED && self->on_finished) {
      // Moved out and cleared before the call, because the hook may itself set a new on_finished,
      // which clearing afterwards would wipe out.
      auto run = std::move(self->on_finished);
      self->on_finished = nullptr;
      run();
    }
  }
};

// Gathers answers and refusals in one object so that the comparing happens in C++ after the loop
// has ended. Calls expected to be refused stand in their own try, or the first would end the
// script. The handler is registered and listened for before emit_for_test, or the event could pass
// unheard. The raw post carries no token and gets a refusal as its answer. The zero timeout gives
// violation events a turn to arrive before the list is returned.
constexpr const char* kPageScenario = R"js(
  const b = window.__orluBridge;
  const out = { title: document.title, uri: location.href, root: !!document.getElementById('root') };
  out.echo = await b.invoke('echo_for_test', { x: 1, s: 'привет' });
  out.version = await b.invoke('plugin:app|version', {});
  try { await b.invoke('plugin:window|show', { label: 'main' }); out.show = 'shown'; }
  catch (e) { out.show = e; }
  const got = new Promise((resolve) => {
    out.handler = b.registerHandler('test-event', (e) => resolve(e.payload));
  });
  out.eventId = await b.invoke('plugin:event|listen', { event: 'test-event', handler: out.handler });
  await b.invoke('emit_for_test', {});
  out.event = await got;
  out.raw = await window.webkit.messageHandlers.orlu.postMessage(
      { id: 99, cmd: 'echo_for_test', args: {} });
  // The page's policy: its own bundle runs and it may read its own files; inline and foreign
  // scripts, eval, frames and connections elsewhere are refused.
  out.rendered = document.getElementById('root').childElementCount > 0;
  const violations = [];
  document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
  window.__inlineRan = false;
  const inline = document.createElement('script');
  inline.textContent = 'window.__inlineRan = true;';
  document.head.appendChild(inline);
  out.inlineRan = window.__inlineRan;
  try { out.eval = window.eval('1 + 1'); } catch (e) { out.eval = 'refused'; }
  try { out.ownFetch = (await fetch('/index.html')).ok ? 'fetched' : 'failed'; }
  catch (e) { out.ownFetch = 'refused'; }
  try { await fetch('https://example.com/'); out.fetch = 'fetched'; }
  catch (e) { out.fetch = 'refused'; }
  const frame = document.createElement('iframe');
  frame.src = 'https://example.com/';
  document.body.appendChild(frame);
  await new Promise((resolve) => setTimeout(resolve, 0));
  out.violations = violations;
  return out;
)js";

// Queues six steps, lets the main loop run them and checks the results once run() has returned.
// Steps and callbacks write to locals of this function by reference, so those locals are declared
// before the loop starts and outlive it.
TEST_F(GtkShellTest, ThePageCallsCommandsHearsEventsAndCannotLeaveOrBeReplaced) {
  orlu::testing::TempDir data;
  std::vector<std::string> lines;
  std::function<void(const std::string&)> on_line;
  std::mutex lines_mutex;
  set_diagnostic_sink([&](std::string_view line) {
    // Lines can come from other threads, hence the lock. on_line runs while it is held and so must
    // not write a diagnostic itself; calling scenario.next() only queues work.
    const std::lock_guard lock(lines_mutex);
    lines.emplace_back(line);
    if (on_line) {
      on_line(std::string(line));
    }
  });

  auto backend = desktop::create_gtk_backend({data.path() / "webview"});
  ASSERT_TRUE(backend.ok()) << backend.error();
  auto context = build_app_context(embedded_page_files());
  ASSERT_TRUE(context.ok()) << context.error();
  auto made = Shell::create(std::move(*context), std::move(*backend));
  ASSERT_TRUE(made.ok()) << made.error();
  Shell& shell = **made;

  int echo_runs = 0;
  std::thread emitter;
  shell.commands().add("echo_for_test",
                       [&](const json& args, const CommandContext&) -> CommandAnswer {
                         ++echo_runs;
                         return nlohmann::ordered_json(args);
                       });
  shell.commands().add("emit_for_test", [&](const json&, const CommandContext&) -> CommandAnswer {
    // Emits from a second thread, so the event has to find its way to the page from outside the
    // main loop. The thread is joined after the loop ends.
    emitter = std::thread([&] { shell.emit("test-event", {{"n", 42}, {"text", "привет"}}); });
    return nlohmann::ordered_json(nullptr);
  });

  Scenario scenario(shell);
  LoadWatch load;
  // Both are filled in by the setup hook. The steps capture them by reference and so see the real
  // pointers, although they are added while these are still null.
  WebKitWebView* view = nullptr;
  GtkWindow* window = nullptr;
  bool hidden_at_setup = false;
  json page, after_navigation, foreign;
  int width = 0, height = 0;
  // Starts as true, the value the check rejects, so a hide step that did not run cannot pass.
  bool visible_after_hide = true;
  guint blocked_guards = 0;

  scenario.add([&] {
    scenario.run_script(view, kPageScenario, [&](json result) {
      page = std::move(result);
      scenario.next();
    });
  });
  scenario.add([&] {
    // Shown by the back end, the window keeps its fixed size; the page may hide it.
    g_signal_connect_swapped(window, "map-event", callback(+[](Scenario* s) -> gboolean {
                               s->next();
                               // FALSE lets the event go on to other handlers.
                               return FALSE;
                             }),
                             &scenario);
    // The handler above is connected first, because the mapping this causes is what ends the step.
    ASSERT_TRUE((*shell.main_window())->show().ok());
  });
  scenario.add([&] {
    // Read only now that the window has been mapped, so this is the size it was really given.
    gtk_window_get_size(window, &width, &height);
    scenario.run_script(view, "return await window.__orluBridge.invoke('plugin:window|hide', {});",
                        [&](json) {
                          // Asked after the page's call has been answered, when the hide command
                          // has run.
                          visible_after_hide = (*shell.main_window())->is_visible();
                          scenario.next();
                        });
  });
  scenario.add([&] {
    // A dropped file makes the view open its file:// address: refused, and the refusal moves
    // the scenario on. (A foreign frame never gets that far: the page's policy refuses it.)
    {
      // The sink reads on_line under this same mutex, so it is replaced under it too.
      const std::lock_guard lock(lines_mutex);
      on_line = [&](const std::string& line) {
        if (line == "SHELL_NAVIGATION_REFUSED scheme=file") {
          scenario.next();
        }
      };
    }
    webkit_web_view_load_uri(view, "file:///etc/hostname");
  });
  scenario.add([&] {
    // The refused navigation must leave the page where it was and still able to call commands.
    scenario.run_script(view, R"js(
      return [location.href, await window.__orluBridge.invoke('echo_for_test', { after: true })];)js",
                        [&](json result) {
                          after_navigation = std::move(result);
                          scenario.next();
                        });
  });
  scenario.add([&] {
    // Put a foreign page into the view behind the shell's back (its navigation guard
    // blocked), as a compromised navigation would: it must not be able to call anything.
    blocked_guards = g_signal_handlers_block_matched(
        view, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
        g_signal_lookup("decide-policy", webkit_web_view_get_type()), 0, nullptr, nullptr,
        static_cast<desktop::GtkWebWindow*>(*shell.main_window()));
    // Armed before the load starts, since the hook set for the first page was cleared when it ran.
    load.on_finished = [&] {
      scenario.run_script(view, R"js(
        const out = { bridge: typeof window.__orluBridge, uri: location.href };
        out.raw = await window.webkit.messageHandlers.orlu.postMessage(
            { token: 'guessed', id: 1, cmd: 'echo_for_test', args: {} });
        return out;)js",
                          [&](json result) {
                            foreign = std::move(result);
                            scenario.next();
                          });
    };
    // The last argument is the address the document reports as its own; the content comes from the
    // string, so nothing has to answer at that address.
    webkit_web_view_load_html(view, "<html><body>elsewhere</body></html>",
                              "http://elsewhere.test/");
  });

  // Ends the loop with code 1 if some step fails to call next(), which would otherwise leave the
  // test hanging.
  guint guard = g_timeout_add_seconds(
      120,
      [](gpointer target) -> gboolean {
        ADD_FAILURE() << "the scenario did not finish";
        static_cast<Shell*>(target)->quit(1);
        return G_SOURCE_REMOVE;
      },
      &shell);

  // The hook runs inside run(), where it takes the native window from the shell and starts the
  // scenario off the first finished load.
  const int code = shell.run([&](Shell& self) {
    auto main = self.main_window();
    if (!main) {
      return Status(error(main.error()));
    }
    hidden_at_setup = !(*main)->is_visible();
    window = static_cast<GtkWindow*>((*main)->native_handle());
    // A GtkBin holds a single child, which here is the web view.
    view = reinterpret_cast<WebKitWebView*>(gtk_bin_get_child(reinterpret_cast<GtkBin*>(window)));
    g_signal_connect(view, "load-changed", callback(&LoadWatch::changed), &load);
    load.on_finished = [&] { scenario.next(); };
    return Status();
  });
  g_source_remove(guard);
  // join() on a thread that was not started would throw, and destroying one still joinable would
  // end the process.
  if (emitter.joinable()) {
    emitter.join();
  }
  // The sink captures locals of this test, so it is removed before they go away.
  set_diagnostic_sink(nullptr);

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(hidden_at_setup);
  EXPECT_STREQ(gtk_window_get_title(window), "ORLU");
  // The page is drawn without GPU compositing, which keeps the GPU for the game.
  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  EXPECT_FALSE(gtk_window_get_decorated(window));
  EXPECT_FALSE(gtk_window_get_resizable(window));
  EXPECT_EQ(width, 1180);
  EXPECT_EQ(height, 590);
  EXPECT_FALSE(visible_after_hide);

  EXPECT_EQ(page["title"], "orlu") << page.dump();
  EXPECT_EQ(page["uri"], "orlu://localhost/index.html");
  EXPECT_EQ(page["root"], true);
  EXPECT_EQ(page["echo"], (json{{"x", 1}, {"s", "привет"}}));
  EXPECT_EQ(page["version"], "1.0.6");
  // The page may hide the window but not show it; the refusal arrives as this plain string.
  EXPECT_EQ(page["show"], "plugin:window|show not allowed");
  EXPECT_EQ(page["event"], (json{{"n", 42}, {"text", "привет"}}));
  EXPECT_EQ(page["raw"], (json{{"ok", false}, {"error", "call refused: wrong token"}}));
  EXPECT_EQ(page["rendered"], true) << page.dump();
  EXPECT_EQ(page["inlineRan"], false);
  EXPECT_EQ(page["eval"], "refused");
  EXPECT_EQ(page["ownFetch"], "fetched");
  EXPECT_EQ(page["fetch"], "refused");
  // Names are matched by their beginning, opening quote included, so a more specific directive
  // such as script-src-elem counts too.
  const std::string violations = page["violations"].dump();
  EXPECT_NE(violations.find("\"script-src"), std::string::npos) << violations;
  EXPECT_NE(violations.find("\"frame-src"), std::string::npos) << violations;
  EXPECT_NE(violations.find("\"connect-src"), std::string::npos) << violations;

  EXPECT_EQ(after_navigation, (json{"orlu://localhost/index.html", {{"after", true}}}));
  {
    const std::lock_guard lock(lines_mutex);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SHELL_NAVIGATION_REFUSED scheme=file"),
              lines.end());
  }

  EXPECT_EQ(blocked_guards, 1u);
  EXPECT_EQ(foreign["bridge"], "undefined") << foreign.dump();
  EXPECT_EQ(foreign["uri"], "http://elsewhere.test/");
  EXPECT_EQ(foreign["raw"], (json{{"ok", false}, {"error", "call refused: not our page"}}));
  // One run from the first script and one after the refused navigation; the raw posts, with no
  // token or a guessed one, added none.
  EXPECT_EQ(echo_runs, 2);
  EXPECT_EQ(scenario.steps_run(), 6u);
}

// The hook finds the window and sets the icon before it returns its error. Its earlier exits carry
// other texts, so comparing the exact diagnostic line also shows that the hook got to its end.
TEST_F(GtkShellTest, AFailingSetupHookEndsStartupWith101) {
  orlu::testing::TempDir data;
  auto backend = desktop::create_gtk_backend({data.path() / "webview"});
  ASSERT_TRUE(backend.ok()) << backend.error();
  auto context = build_app_context(embedded_page_files());
  ASSERT_TRUE(context.ok());
  auto shell = Shell::create(std::move(*context), std::move(*backend));
  ASSERT_TRUE(shell.ok());
  std::vector<std::string> lines;
  set_diagnostic_sink([&](std::string_view line) { lines.emplace_back(line); });
  const int code = (*shell)->run([](Shell& self) -> Status {
    auto main = self.main_window();
    if (!main || (*main)->is_visible()) {
      return error("main window missing or visible");
    }
    if (!(*main)->set_icon(*self.context().default_icon).ok()) {
      return error("icon refused");
    }
    return error("hotkey state unavailable");
  });
  set_diagnostic_sink(nullptr);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(lines, std::vector<std::string>{"SHELL_SETUP_FAILED error=hotkey state unavailable"});
}

}  // namespace
}  // namespace orlu::shell
