// One GTK window holding a WebKitGTK web view that shows our own page and nothing else.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>

#include "shell/ui_backend.h"
#include "support/result.h"

namespace orlu::desktop {

// Declares the window class that ties a GTK window to a WebKit view and serves it through the
// shell::Window interface. The constructor is private, so other code gets an instance only from
// create(), which can report failure through its Result. GTK and WebKit call back through the
// static on_* functions, whose gpointer self parameter brings them back to the object. Copying is
// deleted, which also rules out moving, so an instance keeps one address for life.
class GtkWebWindow final : public shell::Window {
 public:
  // UI thread. Builds the window (shown only when configured visible) and starts loading
  // "orlu://localhost/" + the configured page.
  static Result<std::unique_ptr<GtkWebWindow>> create(const shell::WindowConfig& config,
                                                      shell::PageHooks hooks,
                                                      const std::filesystem::path& data_directory);
  ~GtkWebWindow() override;
  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;

  const std::string& label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status minimize() override;
  bool is_visible() const override;
  Status set_icon(const shell::RgbaImage& icon) override;
  void send_event(std::string_view event, std::string_view payload_json) override;
  // call_page_function casts this to a GtkBin and takes its child as the WebKitWebView, so the
  // view has to stay the window's direct child.
  void* native_handle() override { return window_; }

 private:
  GtkWebWindow(std::string label, shell::PageHooks hooks);

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);

  std::string label_;
  shell::PageHooks hooks_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebsiteDataManager* data_ = nullptr;
};

}  // namespace orlu::desktop
