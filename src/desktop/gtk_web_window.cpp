/*
 * Hosts one web view in a GTK window and links the page to the program. The page's files are
 * requested through the custom scheme and answered by the serve hook; its calls arrive as script
 * messages, go to the message hook and are answered through a shared reply object; events go the
 * other way as script calls. Navigation is held to the program's own pages. The handlers get a raw
 * pointer to the window object, so it must stay at one address and live as long as they can fire.
 */
#include "desktop/gtk_web_window.h"

#include <libsoup/soup.h>

#include <cstdlib>
#include <string_view>

#include "desktop/gdk_image.h"
#include "desktop/web_engine_settings.h"
#include "shell/bridge_protocol.h"
#include "shell/page_origin.h"
#include "support/diagnostics.h"

namespace orlu::desktop {
namespace {

// The cast drops the handler's signature, so the compiler cannot check it: each handler must match
// by hand the parameters and return type its signal documents.
template <class Function>
GCallback callback(Function* function) {
  return reinterpret_cast<GCallback>(function);
}

template <class T>
T* as(gpointer object) {
  return static_cast<T*>(object);
}

// Releases a WebKit object on the UI thread, whichever thread lets go of it last.
void release_on_ui_thread(gpointer object, void (*release)(gpointer)) {
  // True while this thread holds the default context, as it does inside the running main loop;
  // then the release happens at once. Otherwise it is queued as a one-shot idle task.
  if (g_main_context_is_owner(g_main_context_default())) {
    release(object);
    return;
  }
  struct Pending {
    gpointer object;
    void (*release)(gpointer);
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* pending = as<Pending>(data);
        pending->release(pending->object);
        return G_SOURCE_REMOVE;
      },
      new Pending{object, release}, [](gpointer data) { delete as<Pending>(data); });
}

// The reply object of one call: answered once with the envelope, released on the UI thread. A
// call sent as JSON text is answered as text, which the page parses itself: the program's own
// script engine then only carries strings instead of building each message's objects twice.
class PendingReply {
 public:
  // Takes its own references to the reply and the context, because the answer may come long after
  // the signal handler that received them has returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, bool as_text)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(as<JSCContext>(g_object_ref(context))),
        as_text_(as_text) {}
  ~PendingReply() {
    release_on_ui_thread(reply_, [](gpointer reply) {
      webkit_script_message_reply_unref(as<WebKitScriptMessageReply>(reply));
    });
    release_on_ui_thread(context_, g_object_unref);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // UI thread.
  void send(const std::string& envelope) {
    // With the envelope {"ok":true}, a text call gets that string to parse, while an object call
    // gets an object whose ok is true.
    JSCValue* value = as_text_ ? jsc_value_new_string(context_, envelope.c_str())
                               : jsc_value_new_from_json(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool as_text_;
};

void finish_with_error(WebKitURISchemeRequest* request, const std::string& text) {
  // The request copies the error, so it is freed here after the call.
  GError* failure = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, failure);
  g_error_free(failure);
}

bool developer_tools_default() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

// WebDriver may drive the page only in a build made with the automation switch, and then only
// when the test asks for it at run time; other builds never allow it.
bool automation_requested() {
#ifdef ORLU_ALLOW_WEBKIT_AUTOMATION
  const char* value = std::getenv("ORLU_TEST_WEBKIT_AUTOMATION");
  return value != nullptr && std::string_view(value) == "1";
#else
  return false;
#endif
}

// A WebDriver session drives the view the window already shows: it gets no new one.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer view) {
  return as<WebKitWebView>(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  // The view is passed on as the handler's data, which is how the session later receives the
  // existing one.
  g_signal_connect(session, "create-web-view", callback(&on_automation_create_web_view), view);
}

}  // namespace

GtkWebWindow::GtkWebWindow(std::string label, shell::PageHooks hooks)
    : label_(std::move(label)), hooks_(std::move(hooks)) {}

// Works from the inside out: data manager, context, content manager, view, then window, as each is
// built from the one before. An early return destroys the half-built object, and the destructor
// releases just what was made.
Result<std::unique_ptr<GtkWebWindow>> GtkWebWindow::create(
    const shell::WindowConfig& config, shell::PageHooks hooks,
    const std::filesystem::path& data_directory) {
  std::unique_ptr<GtkWebWindow> self(new GtkWebWindow(config.label, std::move(hooks)));

  if (config.incognito) {
    self->data_ = webkit_website_data_manager_new_ephemeral();
  } else {
    self->data_ = persistent_data_manager(data_directory);
  }
  self->context_ = webkit_web_context_new_with_website_data_manager(self->data_);
  // The object's address is its user data. Returning the unique_ptr at the end does not move the
  // object, so the address stays right.
  webkit_web_context_register_uri_scheme(self->context_, std::string(shell::kPageScheme).c_str(),
                                         &GtkWebWindow::on_scheme_request, self.get(), nullptr);
  // Secure, never "local": a local scheme breaks same-origin fetches and module scripts. The
  // page's fetch() of its own files needs the scheme CORS-enabled; no other origin uses it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(self->context_);
  const std::string scheme(shell::kPageScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  self->content_ = webkit_user_content_manager_new();
  const std::string own_pages = shell::page_url("*");
  const char* allow_list[] = {own_pages.c_str(), nullptr};
  // The script runs at document start, so the bridge is there before the page's own scripts need
  // it. It goes only into the top frame and only into addresses that match the allow list.
  WebKitUserScript* script = webkit_user_script_new(
      self->hooks_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(self->content_, script);
  webkit_user_script_unref(script);
  const std::string handler(shell::kMessageHandlerName);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          self->content_, handler.c_str(), nullptr)) {
    return error("cannot register the page's message handler");
  }
  // The handler's name is the signal's detail, so messages posted to another handler name do not
  // arrive here.
  g_signal_connect(self->content_, ("script-message-with-reply-received::" + handler).c_str(),
                   callback(&GtkWebWindow::on_script_message), self.get());

  const gboolean automation = automation_requested() ? TRUE : FALSE;
  // These properties can be set only during construction, which is why the view is made with
  // g_object_new and the automation choice is settled first.
  self->view_ = as<WebKitWebView>(g_object_new(
      webkit_web_view_get_type(), "web-context", self->context_, "user-content-manager",
      self->content_, "is-controlled-by-automation", automation, nullptr));
  if (automation) {
    webkit_web_context_set_automation_allowed(self->context_, TRUE);
    g_signal_connect(self->context_, "automation-started", callback(&on_automation_started),
                     self->view_);
  }
  // The configuration's choice wins when it is given; otherwise debug builds have the developer
  // tools and release builds do not.
  apply_engine_settings(self->view_, config.devtools.value_or(developer_tools_default()));
  g_signal_connect(self->view_, "decide-policy", callback(&GtkWebWindow::on_decide_policy),
                   self.get());
  g_signal_connect(self->view_, "load-changed", callback(&GtkWebWindow::on_load_changed),
                   self.get());

  GtkWindow* window = as<GtkWindow>(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  self->window_ = as<GtkWidget>(window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry geometry{};
  int hints = 0;
  // A limit counts only when both its width and height are given: a minimum width of 400 without a
  // height sets no minimum at all. The same holds for the maximum.
  if (config.min_width && config.min_height) {
    geometry.min_width = *config.min_width;
    geometry.min_height = *config.min_height;
    hints |= GDK_HINT_MIN_SIZE;
    gtk_widget_set_size_request(as<GtkWidget>(self->view_), *config.min_width, *config.min_height);
  }
  if (config.max_width && config.max_height) {
    geometry.max_width = *config.max_width;
    geometry.max_height = *config.max_height;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) {
    // The flags tell GTK which fields of the geometry to read, so the zeros of an absent limit are
    // not taken as sizes.
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, config.decorations ? TRUE : FALSE);
  gtk_window_set_accept_focus(window, config.focus ? TRUE : FALSE);
  gtk_window_set_keep_above(window, config.always_on_top ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar ? TRUE : FALSE);
  if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  }
  // The container takes over the view's floating reference. From here the window owns the view,
  // and destroying the window releases it.
  gtk_container_add(as<GtkContainer>(window), as<GtkWidget>(self->view_));
  gtk_widget_show(as<GtkWidget>(self->view_));
  g_signal_connect(window, "delete-event", callback(&GtkWebWindow::on_delete), self.get());

  // Loading starts after the scheme, the bridge script and the handlers are in place, so the first
  // page already has them. A window that starts hidden loads its page as well.
  webkit_web_view_load_uri(self->view_, shell::page_url(config.url).c_str());
  if (config.visible) {
    gtk_widget_show(self->window_);
  }
  return self;
}

// Handlers are disconnected first, so that tearing down the widgets cannot call back into a dying
// object. The window goes next and takes the view with it, while the content manager, context and
// data manager it was built on are still referenced. The null checks cover a create that stopped
// early.
GtkWebWindow::~GtkWebWindow() {
  if (content_ != nullptr) {
    g_signal_handlers_disconnect_by_data(content_, this);
  }
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
  }
  if (window_ != nullptr) {
    gtk_widget_destroy(window_);
  }
  if (content_ != nullptr) {
    g_object_unref(content_);
  }
  if (context_ != nullptr) {
    g_object_unref(context_);
  }
  if (data_ != nullptr) {
    g_object_unref(data_);
  }
}

Status GtkWebWindow::show() {
  gtk_widget_show(window_);
  return {};
}

Status GtkWebWindow::hide() {
  gtk_widget_hide(window_);
  return {};
}

Status GtkWebWindow::minimize() {
  gtk_window_iconify(as<GtkWindow>(window_));
  return {};
}

bool GtkWebWindow::is_visible() const {
  return gtk_widget_get_visible(window_) != FALSE;
}

Status GtkWebWindow::set_icon(const shell::RgbaImage& icon) {
  GdkPixbuf* pixbuf = pixbuf_from_rgba(icon);
  if (pixbuf == nullptr) {
    return error("invalid window icon");
  }
  gtk_window_set_icon(as<GtkWindow>(window_), pixbuf);
  // The window keeps its own reference to the icon, so the one made here is given back.
  g_object_unref(pixbuf);
  return {};
}

void GtkWebWindow::send_event(std::string_view event, std::string_view payload_json) {
  const std::string name(event);
  const std::string payload(payload_json);
  // GVariant strings must be valid UTF-8, so an event with a bad name or payload is dropped
  // without a report.
  if (!g_utf8_validate(name.c_str(), -1, nullptr) ||
      !g_utf8_validate(payload.c_str(), -1, nullptr)) {
    return;
  }
  // Ending the dictionary yields a floating variant that the call takes over, so nothing is freed
  // here. The payload {"n":1} reaches the page's listeners as an object, and a page without the
  // bridge ignores the event. With no callback given, the script's result and errors are
  // discarded.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", name.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", payload.c_str());
  // Both texts travel as arguments, so nothing needs escaping into the script.
  webkit_web_view_call_async_javascript_function(
      view_,
      "if (window.__orluBridge) window.__orluBridge.dispatchEvent(event, JSON.parse(payload));", -1,
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Answers each request before it returns, either with an error or with the whole file from memory.
// The hook sees only the path, and only for addresses that passed the check for our own pages.
void GtkWebWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = as<GtkWebWindow>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !shell::is_own_page_uri(uri)) {
    finish_with_error(request, "asset not found");
    return;
  }
  auto served = self->hooks_.serve(shell::own_page_path(uri));
  if (!served) {
    finish_with_error(request, served.error());
    return;
  }
  const auto size = static_cast<gint64>(served->bytes.size());
  // The bytes are copied, so the stream does not depend on `served`, which ends with this method.
  GBytes* bytes = g_bytes_new(served->bytes.data(), served->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  for (const auto& [name, value] : served->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // The response takes ownership of the headers, so unlike the objects below they are not released
  // here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean GtkWebWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                         WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = as<GtkWebWindow>(data);
  // The bridge script sends JSON text; a page posting by hand may send an object.
  const bool as_text = jsc_value_is_string(message);
  // Shared because the answering callback is a std::function, which must be copyable. The reply
  // lives until the last copy of that callback is gone, so the hook may answer after this handler
  // returns.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message), as_text);
  // The handler cannot tell which page posted; a page that is not ours gets nothing.
  const char* uri = webkit_web_view_get_uri(self->view_);
  if (uri == nullptr || !shell::is_own_page_uri(uri)) {
    pending->send(R"({"ok":false,"error":"call refused: not our page"})");
    // TRUE tells WebKit that the message is handled and its reply object will be used, at once as
    // here or later.
    return TRUE;
  }
  // Either way the hook receives JSON text: a string is passed on as it is, and an object is
  // serialised without indentation. If there is no text, the hook gets an empty string.
  char* text = as_text ? jsc_value_to_string(message) : jsc_value_to_json(message, 0);
  std::string json = text == nullptr ? std::string() : std::string(text);
  g_free(text);
  self->hooks_.on_message(std::move(json),
                          [pending](std::string envelope) { pending->send(envelope); });
  return TRUE;
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves responses to WebKit's default policy. The two remaining kinds, navigation and new
  // window, share the navigation decision type, which makes the cast below valid.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return FALSE;
  }
  auto* navigation = reinterpret_cast<WebKitNavigationPolicyDecision*>(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string address = uri == nullptr ? std::string() : std::string(uri);
  // Our own page only; no new windows, no other sites, no dropped files.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && shell::is_own_page_uri(address)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Only the scheme is logged, which keeps the rest of the refused address out of the diagnostics.
  write_diagnostic_line("SHELL_NAVIGATION_REFUSED scheme=" + shell::uri_scheme(address));
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkWebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Committed is the point where the new page replaces the old one; it comes once for each load,
  // so a reload calls the hook again.
  if (event == WEBKIT_LOAD_COMMITTED) {
    auto* self = as<GtkWebWindow>(data);
    if (self->hooks_.on_page_committed) {
      self->hooks_.on_page_committed();
    }
  }
}

gboolean GtkWebWindow::on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
  // The program lives in the tray: closing the window hides it.
  gtk_widget_hide(widget);
  // TRUE stops GTK's default handling, which would destroy the window and leave window_ and view_
  // dangling; a later show brings back the same page.
  return TRUE;
}

}  // namespace orlu::desktop
