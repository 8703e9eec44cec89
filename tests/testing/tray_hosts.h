// The two kinds of tray host a desktop offers, as the tests' own stand-ins: a panel serving the
// StatusNotifierItem watcher on a session bus (it reads and clicks the item over D-Bus as a panel
// would), and an XEmbed system tray on an X screen.
#pragma once

#include <gio/gio.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/xcb_screen.h"

namespace orlu::testing {

// Bounds every wait of a failing test; a passing test never waits this long.
inline constexpr auto kTrayHostPatience = std::chrono::seconds(30);

inline constexpr const char* kWatcherXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Runs the main loop until `done` holds or the patience runs out.
template <class Condition>
bool spin_until(Condition done) {
  const auto deadline = std::chrono::steady_clock::now() + kTrayHostPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// A panel's side of the protocol: the watcher the item registers with, and calls on the item.
class Panel {
 public:
  explicit Panel(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~Panel() {
    if (owner_ != 0) {
      g_bus_unown_name(owner_);
    }
    if (object_ != 0) {
      g_dbus_connection_unregister_object(connection_, object_);
    }
    if (info_ != nullptr) {
      g_dbus_node_info_unref(info_);
    }
    if (connection_ != nullptr) {
      g_object_unref(connection_);
    }
  }
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  bool connected() const { return connection_ != nullptr; }

  // Serves the watcher and waits until the bus has given it its name.
  bool serve_watcher() {
    info_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        &Panel::on_method, &Panel::on_property, nullptr, {}};
    object_ =
        g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher",
                                          info_->interfaces[0], &vtable, this, nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(
        connection_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) {
          static_cast<Panel*>(self)->named_ = true;
        },
        nullptr, this, nullptr);
    return object_ != 0 && spin_until([this] { return named_; });
  }

  // Answers registrations with an error, as a watcher that takes no more items does.
  void refuse_items() { refuse_ = true; }
  bool refused() const { return refused_; }

  // The item's bus name and object path once it has registered.
  bool wait_for_item() {
    return spin_until([this] { return !item_name_.empty(); });
  }

  // A method call on the item's bus name, answered while the main loop runs.
  GVariant* call(const std::string& path, const char* interface, const char* method,
                 GVariant* parameters) {
    struct Answer {
      GVariant* value = nullptr;
      std::string error;
      bool done = false;
    } answer;
    g_dbus_connection_call(
        connection_, item_name_.c_str(), path.c_str(), interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* pending = static_cast<Answer*>(data);
          GError* failure = nullptr;
          pending->value =
              g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
          if (failure != nullptr) {
            g_dbus_error_strip_remote_error(failure);
            pending->error = failure->message;
            g_error_free(failure);
          }
          pending->done = true;
        },
        &answer);
    spin_until([&] { return answer.done; });
    last_error_ = answer.error;
    return answer.value;
  }

  // The error text of the last call that failed, or empty.
  const std::string& last_error() const { return last_error_; }

  // A call on the item's menu; the reply printed in GVariant's text form, or "error: <text>".
  std::string menu_call(const char* method, GVariant* parameters) {
    GVariant* reply = call(menu_path(), "com.canonical.dbusmenu", method, parameters);
    if (reply == nullptr) {
      return "error: " + last_error_;
    }
    gchar* text = g_variant_print(reply, FALSE);
    std::string printed = text;
    g_free(text);
    g_variant_unref(reply);
    return printed;
  }

  // The object path the item gives for its menu.
  std::string menu_path() {
    GVariant* path = item_property("Menu");
    if (path == nullptr) {
      return "/";
    }
    std::string value = g_variant_get_string(path, nullptr);
    g_variant_unref(path);
    return value;
  }

  GVariant* item_property(const char* name) {
    GVariant* reply = call(item_path_, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (reply == nullptr) {
      return nullptr;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  const std::string& item_path() const { return item_path_; }

 private:
  static void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Panel*>(data);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0 && self->refuse_) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                 "no more items");
      self->refused_ = true;
      return;
    }
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
      const gchar* service = nullptr;
      g_variant_get(parameters, "(&s)", &service);
      // The item names its object path, or its bus name with the protocol's usual path.
      self->item_name_ = sender;
      self->item_path_ = service[0] == '/' ? service : "/StatusNotifierItem";
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError**, gpointer) {
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) {
      return g_variant_new_boolean(TRUE);
    }
    if (g_strcmp0(name, "ProtocolVersion") == 0) {
      return g_variant_new_int32(0);
    }
    return g_variant_new_strv(nullptr, 0);
  }

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
  bool named_ = false;
  bool refuse_ = false;
  bool refused_ = false;
  std::string item_name_;
  std::string item_path_;
  std::string last_error_;
};

// A system tray as panels implement it over XEmbed: it owns _NET_SYSTEM_TRAY_S0, takes in each
// icon that asks to dock and sizes it to 24 by 24, as trays do. Its own connection and thread,
// stopped with the object.
class XEmbedTrayHost {
 public:
  explicit XEmbedTrayHost(const std::string& display)
      : connection_(xcb_connect(display.c_str(), nullptr)) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    tray_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, tray_, screen->root, 0, 0, 200, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection_, tray_);
    const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
    opcode_ = atom("_NET_SYSTEM_TRAY_OPCODE");
    xcb_set_selection_owner(connection_, tray_, selection, XCB_CURRENT_TIME);
    // MANAGER tells the icons already waiting that a tray has come.
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = tray_;
    xcb_send_event(connection_, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    xcb_flush(connection_);
    thread_ = std::thread([this] { serve(); });
  }
  ~XEmbedTrayHost() {
    stop_ = true;
    thread_.join();
    xcb_disconnect(connection_);
  }
  XEmbedTrayHost(const XEmbedTrayHost&) = delete;
  XEmbedTrayHost& operator=(const XEmbedTrayHost&) = delete;

  std::vector<xcb_window_t> docked() {
    const std::lock_guard held(mutex_);
    return docked_;
  }

  // Whether the icon window is there and shown in the tray.
  bool viewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool shown = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
  }

  // The icon window's WM_CLASS, its two names joined by a comma.
  std::string window_class(xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
        nullptr);
    std::string value;
    if (reply != nullptr) {
      value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                   static_cast<std::size_t>(xcb_get_property_value_length(reply)));
      std::free(reply);
    }
    for (char& c : value) {
      c = c == '\0' ? ',' : c;
    }
    return value;
  }

 private:
  xcb_atom_t atom(const char* name) { return platform::desktop::intern_atom(connection_, name); }

  void serve() {
    pollfd ready{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (!stop_) {
      (void)poll(&ready, 1, 20);
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
          const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
          // SYSTEM_TRAY_REQUEST_DOCK (opcode 0) names the icon window in data[2].
          if (message->type == opcode_ && message->data.data32[1] == 0) {
            dock(message->data.data32[2]);
          }
        }
        std::free(event);
      }
    }
  }

  void dock(xcb_window_t icon) {
    xcb_reparent_window(connection_, icon, tray_, 0, 0);
    const std::uint32_t geometry[] = {0, 0, 24, 24};
    xcb_configure_window(connection_, icon,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_map_window(connection_, icon);
    xcb_flush(connection_);
    const std::lock_guard held(mutex_);
    docked_.push_back(icon);
  }

  xcb_connection_t* connection_;
  xcb_window_t tray_ = 0;
  xcb_atom_t opcode_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<xcb_window_t> docked_;
  std::thread thread_;
};

}  // namespace orlu::testing
