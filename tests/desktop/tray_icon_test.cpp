// The tray icon on a session with and without a StatusNotifierItem watcher. The watcher is the
// test's own, on a private session bus; the test then reads and clicks the item over D-Bus as a
// panel would.
#include "desktop/tray_icon.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/dbus_menu.h"
#include "desktop/tray_icon_kinds.h"
#include "platform/desktop/xcb_screen.h"
#include "testing/session_bus.h"
#include "testing/xvfb_server.h"

namespace orlu::desktop {
namespace {

using namespace std::chrono_literals;
using orlu::testing::SessionBus;
using orlu::testing::XvfbServer;

// Bounds every wait of a failing test; a passing test never waits this long.
constexpr auto kPatience = 30s;

constexpr const char* kWatcherXml = R"(<node>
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
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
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

// Counts the critical and warning lines GTK and GLib log while it lives.
class LogWatch {
 public:
  LogWatch() {
    for (const char* domain : kDomains) {
      handlers_.push_back(g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
          [](const gchar* from, GLogLevelFlags, const gchar* message, gpointer self) {
            static_cast<LogWatch*>(self)->lines_.push_back(std::string(from) + ": " + message);
          },
          this));
    }
  }
  ~LogWatch() {
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
      g_log_remove_handler(kDomains[i], handlers_[i]);
    }
  }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static constexpr const char* kDomains[] = {"Gdk", "Gtk", "GLib", "GLib-GObject"};
  std::vector<guint> handlers_;
  std::vector<std::string> lines_;
};

struct MenuEntry {
  int id = 0;
  std::string label;
};

// The top-level entries of a com.canonical.dbusmenu layout reply, (u(ia{sv}av)).
std::vector<MenuEntry> menu_entries(GVariant* layout) {
  std::vector<MenuEntry> entries;
  guint revision = 0;
  GVariant* root = nullptr;
  g_variant_get(layout, "(u@(ia{sv}av))", &revision, &root);
  GVariant* children = g_variant_get_child_value(root, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuEntry entry;
    GVariant* properties = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &entry.id, &properties, nullptr);
    const gchar* label = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &label)) {
      entry.label = label;
    }
    entries.push_back(entry);
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(root);
  return entries;
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTK and GIO bind to the first display and session bus they meet.
    static bool used = false;
    if (std::exchange(used, true)) {
      GTEST_SKIP() << "needs a process of its own, as ctest runs each test";
    }
    server_ = XvfbServer::start();
    if (!server_) {
      GTEST_SKIP() << "Xvfb is not installed";
    }
    bus_ = SessionBus::start();
    if (!bus_) {
      GTEST_SKIP() << "dbus-daemon is not installed";
    }
    // Each test runs in a process of its own: GTK and GIO read these once, here.
    setenv("DISPLAY", server_->display().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  TrayIconOptions options() {
    TrayIconOptions options;
    options.id = "orlu";
    shell::RgbaImage image;
    image.width = 2;
    image.height = 2;
    image.rgba.assign(16, 0xff);
    options.image = image;
    options.on_menu_event = [this](std::string_view item) { chosen_.emplace_back(item); };
    options.on_icon_event = [this](const app::TrayIconEvent& event) { clicks_.push_back(event); };
    return options;
  }

  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<SessionBus> bus_;
  std::vector<std::string> chosen_;
  std::vector<app::TrayIconEvent> clicks_;
};

TEST_F(TrayIconTest, AWatcherGetsAStatusNotifierItemWithItsMenuAndClicks) {
  Panel panel(bus_->address());
  ASSERT_TRUE(panel.connected());
  ASSERT_TRUE(panel.serve_watcher());

  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ((*icon)->kind(), TrayKind::status_notifier);
  ASSERT_TRUE(panel.wait_for_item());

  GVariant* id = panel.item_property("Id");
  ASSERT_NE(id, nullptr);
  EXPECT_STREQ(g_variant_get_string(id, nullptr), "orlu");
  g_variant_unref(id);
  GVariant* icon_name = panel.item_property("IconName");
  ASSERT_NE(icon_name, nullptr);
  EXPECT_STREQ(g_variant_get_string(icon_name, nullptr), "orlu");
  g_variant_unref(icon_name);
  GVariant* theme_path = panel.item_property("IconThemePath");
  ASSERT_NE(theme_path, nullptr);
  const std::string icon_file =
      std::string(g_variant_get_string(theme_path, nullptr)) + "/orlu.png";
  g_variant_unref(theme_path);
  EXPECT_TRUE(g_file_test(icon_file.c_str(), G_FILE_TEST_IS_REGULAR)) << icon_file;

  // The menu, as the panel shows it: the two items in their order.
  GVariant* menu_path = panel.item_property("Menu");
  ASSERT_NE(menu_path, nullptr);
  const std::string menu = g_variant_get_string(menu_path, nullptr);
  g_variant_unref(menu_path);
  const char* no_names[] = {nullptr};
  GVariant* layout = panel.call(menu, "com.canonical.dbusmenu", "GetLayout",
                                g_variant_new("(ii^as)", 0, -1, no_names));
  ASSERT_NE(layout, nullptr);
  const std::vector<MenuEntry> entries = menu_entries(layout);
  g_variant_unref(layout);
  ASSERT_EQ(entries.size(), 2U);
  EXPECT_EQ(entries[0].label, "Открыть desktop-режим");
  EXPECT_EQ(entries[1].label, "Выйти");

  // A click on "Выйти" in the panel's menu.
  GVariant* clicked =
      panel.call(menu, "com.canonical.dbusmenu", "Event",
                 g_variant_new("(isvu)", entries[1].id, "clicked", g_variant_new_int32(0), 0U));
  if (clicked != nullptr) {
    g_variant_unref(clicked);
  }
  ASSERT_TRUE(spin_until([&] { return chosen_.size() == 1; }));
  EXPECT_EQ(chosen_, (std::vector<std::string>{"quit"}));

  // The panel's left click (Activate) and middle click (SecondaryActivate) arrive as whole
  // clicks of those buttons; neither is a menu event.
  for (const char* method : {"Activate", "SecondaryActivate"}) {
    GVariant* activated = panel.call(panel.item_path(), "org.kde.StatusNotifierItem", method,
                                     g_variant_new("(ii)", 0, 0));
    ASSERT_NE(activated, nullptr) << method << ": " << panel.last_error();
    g_variant_unref(activated);
  }
  ASSERT_EQ(clicks_.size(), 2U);
  EXPECT_EQ(clicks_[0].kind, app::TrayIconEventKind::click);
  EXPECT_EQ(clicks_[0].button, app::TrayButton::left);
  EXPECT_TRUE(clicks_[0].button_up);
  EXPECT_EQ(clicks_[1].button, app::TrayButton::middle);
  EXPECT_TRUE(clicks_[1].button_up);
  EXPECT_EQ(chosen_.size(), 1U);
}

// The menu as hosts read it in parts: one item, some properties, groups, and ids it lacks.
TEST_F(TrayIconTest, TheMenuAnswersEachDbusmenuQueryAndRefusesUnknownItems) {
  Panel panel(bus_->address());
  ASSERT_TRUE(panel.serve_watcher());
  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  ASSERT_TRUE(panel.wait_for_item());

  const char* all[] = {nullptr};
  const char* label_only[] = {"label", nullptr};
  static constexpr gint32 kTwoIds[] = {2, 7};
  const struct {
    const char* method;
    GVariant* parameters;
    std::string reply;
  } cases[] = {
      {"GetLayout", g_variant_new("(ii^as)", 0, 0, all),
       "(1, (0, {'children-display': <'submenu'>}, []))"},
      {"GetLayout", g_variant_new("(ii^as)", 2, -1, all), "(1, (2, {'label': <'Выйти'>}, []))"},
      {"GetLayout", g_variant_new("(ii^as)", 0, 1, label_only),
       "(1, (0, {}, [<(1, {'label': <'Открыть desktop-режим'>}, @av [])>, "
       "<(2, {'label': <'Выйти'>}, @av [])>]))"},
      {"GetLayout", g_variant_new("(ii^as)", 3, -1, all), "error: unknown menu item 3"},
      {"GetGroupProperties",
       g_variant_new("(@ai^as)",
                     g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, kTwoIds, 2, sizeof(gint32)),
                     label_only),
       "([(2, {'label': <'Выйти'>})],)"},
      {"GetProperty", g_variant_new("(is)", 1, "label"), "(<'Открыть desktop-режим'>,)"},
      {"GetProperty", g_variant_new("(is)", 1, "icon-name"),
       "error: menu item 1 has no property icon-name"},
      {"AboutToShow", g_variant_new("(i)", 0), "(false,)"},
      {"AboutToShow", g_variant_new("(i)", -1), "error: unknown menu item -1"},
      {"Event", g_variant_new("(isvu)", 9, "clicked", g_variant_new_int32(0), 0U),
       "error: unknown menu item 9"},
      {"Event", g_variant_new("(isvu)", 1, "hovered", g_variant_new_int32(0), 0U), "()"},
  };
  for (const auto& c : cases) {
    gchar* asked = g_variant_print(c.parameters, FALSE);
    EXPECT_EQ(panel.menu_call(c.method, c.parameters), c.reply) << c.method << asked;
    g_free(asked);
  }
  // A group of events: the known click is carried out, the unknown id comes back.
  GVariantBuilder events;
  g_variant_builder_init(&events, G_VARIANT_TYPE("a(isvu)"));
  g_variant_builder_add(&events, "(isvu)", 5, "clicked", g_variant_new_int32(0), 0U);
  g_variant_builder_add(&events, "(isvu)", 1, "clicked", g_variant_new_int32(0), 0U);
  EXPECT_EQ(panel.menu_call("EventGroup", g_variant_new("(a(isvu))", &events)), "([5],)");
  ASSERT_TRUE(spin_until([&] { return !chosen_.empty(); }));
  EXPECT_EQ(chosen_, (std::vector<std::string>{"desktop"}));
  EXPECT_TRUE(clicks_.empty());
}

// A panel that starts after the icon, or restarts, gets the item: registration follows the
// watcher's name, whenever it gains an owner.
TEST_F(TrayIconTest, TheItemRegistersWithAWatcherThatComesLaterOrComesBack) {
  auto icon = create_status_notifier_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  for (int round = 0; round < 2; ++round) {
    Panel panel(bus_->address());
    ASSERT_TRUE(panel.serve_watcher());
    ASSERT_TRUE(panel.wait_for_item()) << "round " << round;
    GVariant* id = panel.item_property("Id");
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(g_variant_get_string(id, nullptr), "orlu");
    g_variant_unref(id);
  }
}

TEST(DbusmenuLabel, DoublesUnderscoresAndKeepsTheRest) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"Выйти", "Выйти"}, {"a_b", "a__b"}, {"__", "____"}, {"", ""}};
  for (const auto& [label, carried] : cases) {
    EXPECT_EQ(dbusmenu_label(label), carried) << label;
  }
}

TEST_F(TrayIconTest, WithoutAWatcherTheIconIsAnXEmbedTrayIcon) {
  EXPECT_FALSE(status_notifier_watcher_present());
  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ((*icon)->kind(), TrayKind::xembed);
  EXPECT_TRUE((*icon)->activate_menu_item_for_test("desktop"));
  EXPECT_FALSE((*icon)->activate_menu_item_for_test("Desktop"));
  EXPECT_EQ(chosen_, (std::vector<std::string>{"desktop"}));
}

TEST_F(TrayIconTest, EmbedsOnceInAnXEmbedTrayUnderItsClassWithoutGtkComplaints) {
  XEmbedTrayHost tray(server_->display());
  LogWatch log;
  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  ASSERT_EQ((*icon)->kind(), TrayKind::xembed);
  ASSERT_TRUE(spin_until([&] { return !tray.docked().empty(); }));
  // Let GTK take in the tray's sizing; a second dock would follow a re-created icon window.
  const auto settle = std::chrono::steady_clock::now() + 300ms;
  spin_until([&] { return std::chrono::steady_clock::now() > settle; });
  EXPECT_EQ(tray.docked().size(), 1U);
  EXPECT_EQ(tray.window_class(tray.docked().front()), "orlu,orlu,");
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orlu::desktop
