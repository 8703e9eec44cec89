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
#include "testing/tray_hosts.h"
#include "testing/xvfb_server.h"

namespace orlu::desktop {
namespace {

using orlu::testing::Panel;
using orlu::testing::spin_until;
using orlu::testing::XEmbedTrayHost;

using namespace std::chrono_literals;
using orlu::testing::SessionBus;
using orlu::testing::XvfbServer;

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

// A panel that starts after the program takes the icon over from the XEmbed tray, and when it
// goes the XEmbed tray shows the icon again: one icon on screen at any time.
TEST_F(TrayIconTest, AWatcherThatComesLaterTakesTheIconAndGivesItBackWhenItGoes) {
  XEmbedTrayHost tray(server_->display());
  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ((*icon)->kind(), TrayKind::xembed);
  ASSERT_TRUE(spin_until([&] { return !tray.docked().empty(); }));
  const xcb_window_t docked = tray.docked().front();
  {
    Panel panel(bus_->address());
    ASSERT_TRUE(panel.serve_watcher());
    ASSERT_TRUE(panel.wait_for_item());
    GVariant* id = panel.item_property("Id");
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(g_variant_get_string(id, nullptr), "orlu");
    g_variant_unref(id);
    EXPECT_TRUE(spin_until([&] { return (*icon)->kind() == TrayKind::status_notifier; }));
    EXPECT_TRUE(spin_until([&] { return !tray.viewable(docked); }));
  }
  EXPECT_TRUE(spin_until([&] { return (*icon)->kind() == TrayKind::xembed; }));
  EXPECT_TRUE(spin_until([&] {
    const std::vector<xcb_window_t> all = tray.docked();
    return all.size() > 1 && tray.viewable(all.back());
  }));
}

// A watcher that refuses the item leaves the icon to the XEmbed tray rather than to no one.
TEST_F(TrayIconTest, AWatcherThatRefusesTheItemLeavesTheIconToTheXEmbedTray) {
  XEmbedTrayHost tray(server_->display());
  Panel panel(bus_->address());
  panel.refuse_items();
  ASSERT_TRUE(panel.serve_watcher());
  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  ASSERT_TRUE(spin_until([&] { return panel.refused(); }));
  EXPECT_TRUE(spin_until([&] { return (*icon)->kind() == TrayKind::xembed; }));
  EXPECT_TRUE(spin_until([&] { return !tray.docked().empty(); }));
}

// The start's check for a built icon: the watcher it found, or an XEmbed tray on the screen.
TEST_F(TrayIconTest, ABuiltIconHasAHostWithTheWatcherItFoundOrAnXEmbedTray) {
  {
    auto icon = create_tray_icon(options());
    ASSERT_TRUE(icon.ok()) << icon.error();
    EXPECT_FALSE(tray_host_present(**icon));
    XEmbedTrayHost tray(server_->display());
    EXPECT_TRUE(tray_host_present(**icon));
  }
  Panel panel(bus_->address());
  ASSERT_TRUE(panel.serve_watcher());
  auto icon = create_tray_icon(options());
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_TRUE(tray_host_present(**icon));
}

}  // namespace
}  // namespace orlu::desktop
