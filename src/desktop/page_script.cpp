/*
 * Runs JavaScript in a window's web view and converts the outcome to a Result. call_page_function
 * starts the call and moves the callback to the heap; on_finished takes it back, reads the value
 * or error and reports once.
 */
#include "desktop/page_script.h"

#include <webkit2/webkit2.h>

namespace orlu::desktop {
namespace {

using Done = std::function<void(Result<std::string>)>;

void on_finished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* failure = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
      static_cast<WebKitWebView*>(static_cast<void*>(source)), result, &failure);
  if (value == nullptr) {
    const std::string text = failure != nullptr ? failure->message : "script failed";
    if (failure != nullptr) {
      g_error_free(failure);
    }
    (*done)(error(text));
    return;
  }
  char* json = jsc_value_to_json(value, 0);
  // A value with no JSON form, such as undefined, yields a null pointer and is reported as "null".
  std::string text = json != nullptr ? json : "null";
  g_free(json);
  g_object_unref(value);
  (*done)(std::move(text));
}

}  // namespace

void call_page_function(shell::Window& window, const std::string& body,
                        std::function<void(Result<std::string>)> done) {
  GtkWidget* child = gtk_bin_get_child(static_cast<GtkBin*>(window.native_handle()));
  if (child == nullptr) {
    // Here done runs before call_page_function returns, unlike the normal path, where it runs
    // later from the main loop.
    done(error("the window shows no page"));
    return;
  }
  webkit_web_view_call_async_javascript_function(
      static_cast<WebKitWebView*>(static_cast<void*>(child)), body.c_str(), -1, nullptr, nullptr,
      nullptr, nullptr, &on_finished, new Done(std::move(done)));
}

}  // namespace orlu::desktop
