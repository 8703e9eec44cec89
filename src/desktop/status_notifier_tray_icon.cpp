/*
 * Puts a tray icon on the session bus and keeps it registered with whichever watcher is running.
 * build() prepares the GTK menu and icon file, exports the menu and the item, and then starts
 * watching the watcher's name. From there the main loop drives everything: a watcher that appears
 * is sent a registration, and its answer or its disappearance goes to the on_served callback.
 * Hosts read the icon through on_property and send clicks through on_method. SessionTrayIcon uses
 * the served reports to show or hide the XEmbed icon.
 */
#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "desktop/dbus_menu.h"
#include "desktop/gdk_image.h"
#include "desktop/glib_error.h"
#include "desktop/tray_icon_kinds.h"
#include "desktop/tray_menu.h"
#include "support/diagnostics.h"

namespace orlu::desktop {
namespace {

// Registration passes only a bus name, so the watcher has to assume this path; another value would
// leave the item unfound.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/StatusNotifierItem/Menu";
// Serves both as the bus name to watch and as the interface name of the registration call.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks incoming calls against this description, while on_method and on_property pick their
// answers by the same names. A property added here also needs an answer in on_property.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

// A StatusNotifierItem served on the session bus by this object itself. The item and its menu
// are exported before the watcher is looked for, and each registration uses the connection the
// name watch hands over, so a watcher present at start and one that comes (or comes back) later
// are served alike.
class StatusNotifierTrayIcon final : public TrayIcon {
 public:
  // Only stores its arguments; the work that can fail is in build(), which returns a Status.
  StatusNotifierTrayIcon(TrayIconOptions options, std::function<void(bool served)> on_served)
      : options_(std::move(options)),
        on_served_(std::make_shared<std::function<void(bool)>>(std::move(on_served))) {}
  // Also copes with an object whose build() stopped halfway: each step first checks that its
  // resource was made. The connection is released after the steps that use it.
  ~StatusNotifierTrayIcon() override {
    if (cancellable_ != nullptr) {
      // A registration still in flight then ends with G_IO_ERROR_CANCELLED, which on_registered
      // does not log.
      g_cancellable_cancel(cancellable_);
      g_object_unref(cancellable_);
    }
    if (watch_ != 0) {
      g_bus_unwatch_name(watch_);
    }
    if (registration_ != 0) {
      g_dbus_connection_unregister_object(connection_, registration_);
    }
    // Destroyed explicitly so that it goes while connection_ is still referenced and while menu_,
    // which its callback uses, still exists.
    dbus_menu_.reset();
    if (info_ != nullptr) {
      g_dbus_node_info_unref(info_);
    }
    if (connection_ != nullptr) {
      g_object_unref(connection_);
    }
    if (!icon_folder_.empty()) {
      // The error_code overload keeps a failed removal from throwing out of the destructor.
      std::error_code ignored;
      std::filesystem::remove_all(icon_folder_, ignored);
    }
  }
  StatusNotifierTrayIcon(const StatusNotifierTrayIcon&) = delete;
  StatusNotifierTrayIcon& operator=(const StatusNotifierTrayIcon&) = delete;

  Status build() {
    // Made first because the exported menu's callback and the ContextMenu method both use menu_.
    auto menu = TrayMenu::create(options_.on_menu_event);
    if (!menu) {
      return Error{menu.error()};
    }
    menu_ = std::move(*menu);
    // The protocol carries icons by name from a theme folder: the image goes into a private
    // folder of its own as "<id>.png".
    if (options_.image) {
      if (Status saved = save_icon(*options_.image); !saved) {
        return saved;
      }
      // Has to equal the file name that save_icon writes, less its extension: the id "demo" gives
      // the icon name "demo" and the file "demo.png". Without an image the name stays empty.
      icon_name_ = options_.id;
    }
    GError* failure = nullptr;
    // GLib shares one session connection within the process; this call adds a reference, which the
    // destructor drops.
    connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (connection_ == nullptr) {
      return glib_error("cannot reach the session bus: ", failure);
    }
    // A choice made in the host's own menu goes through menu_->activate, the same route the test
    // hook takes.
    auto dbus_menu = DbusMenu::export_on(connection_, kMenuPath, app::kTrayMenu,
                                         [this](std::string_view item) { menu_->activate(item); });
    if (!dbus_menu) {
      return Error{dbus_menu.error()};
    }
    dbus_menu_ = std::move(*dbus_menu);
    info_ = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    // The null entry is the property setter: kItemXml declares every property read-only.
    static const GDBusInterfaceVTable vtable = {
        &StatusNotifierTrayIcon::on_method, &StatusNotifierTrayIcon::on_property, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, kItemPath, info_->interfaces[0],
                                                      &vtable, this, nullptr, &failure);
    if (registration_ == 0) {
      return glib_error("cannot export the tray icon: ", failure);
    }
    // Must exist before the watch starts, since on_watcher passes it to each registration call.
    cancellable_ = g_cancellable_new();
    // Comes last, so the item and menu are already exported when a watcher is told of them. GLib
    // delivers the first callback from the main loop, not from within this call, so no report
    // arrives during build().
    watch_ =
        g_bus_watch_name_on_connection(connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       &StatusNotifierTrayIcon::on_watcher,
                                       &StatusNotifierTrayIcon::on_watcher_gone, this, nullptr);
    return {};
  }

  TrayKind kind() const override { return TrayKind::status_notifier; }
  bool activate_menu_item_for_test(std::string_view item_id) override {
    return menu_->activate(item_id);
  }

 private:
  // The watcher has an owner: tell it of the item, by this connection's unique name (the item
  // sits at the protocol's usual object path).
  static void on_watcher(GDBusConnection* connection, const gchar*, const gchar* owner,
                         gpointer data) {
    auto* self = static_cast<StatusNotifierTrayIcon*>(data);
    // The call is asynchronous, so a slow watcher does not block the UI thread. The heap-allocated
    // weak pointer passes to on_registered, which frees it on every outcome.
    g_dbus_connection_call(
        connection, owner, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
        g_variant_new("(s)", g_dbus_connection_get_unique_name(connection)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_, &StatusNotifierTrayIcon::on_registered,
        new std::weak_ptr<std::function<void(bool)>>(self->on_served_));
  }

  // GLib also calls this once at the start when the name has no owner, so a false report may come
  // with no true before it. SessionTrayIcon ignores a report that changes nothing.
  static void on_watcher_gone(GDBusConnection*, const gchar*, gpointer data) {
    const auto* self = static_cast<StatusNotifierTrayIcon*>(data);
    // The callback may be empty, and calling an empty std::function throws.
    if (*self->on_served_) {
      (*self->on_served_)(false);
    }
  }

  // The registration's answer may come after the icon is gone: it reaches the icon only through
  // a weak reference to its report.
  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership first, so the weak pointer is freed however the call ended.
    const std::unique_ptr<std::weak_ptr<std::function<void(bool)>>> served(
        static_cast<std::weak_ptr<std::function<void(bool)>>*>(data));
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
    if (reply != nullptr) {
      g_variant_unref(reply);
    } else if (!g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      write_diagnostic_line(std::string("TRAY_REGISTER result=error: ") + failure->message);
    }
    // A refused registration leaves the icon to the XEmbed tray.
    if (const auto report = served->lock(); report && *report) {
      (*report)(reply != nullptr);
    }
    // Does nothing after a success, when failure is still null.
    g_clear_error(&failure);
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                        gpointer data) {
    auto* self = static_cast<StatusNotifierTrayIcon*>(data);
    // Activate is the host's left click, SecondaryActivate its middle click; each is one whole
    // click, reported as its button released over the icon.
    if (g_strcmp0(method, "Activate") == 0) {
      self->report_click(app::TrayButton::left);
    } else if (g_strcmp0(method, "SecondaryActivate") == 0) {
      self->report_click(app::TrayButton::middle);
    } else if (g_strcmp0(method, "ContextMenu") == 0) {
      // A host that does not read the exported menu asks the item to show its own.
      gtk_menu_popup_at_pointer(self->menu_->menu(), nullptr);
    }
    // Every call gets an answer, including Scroll, which is otherwise ignored; without one the
    // caller would wait until its timeout. The null value fits because none of the methods has an
    // output argument.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  void report_click(app::TrayButton button) const {
    if (!options_.on_icon_event) {
      return;
    }
    app::TrayIconEvent event;
    event.button = button;
    // The host sends no separate press and release, so a single event with button_up set stands
    // for the whole click.
    event.button_up = true;
    options_.on_icon_event(event);
  }

  static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError** failure, gpointer data) {
    const auto* self = static_cast<const StatusNotifierTrayIcon*>(data);
    // Points at the members instead of copying them. The id doubles as the title, and the icon
    // name and folder are empty strings when no image was given.
    const struct {
      const char* name;
      const std::string* value;
    } texts[] = {{"Id", &self->options_.id},
                 {"Title", &self->options_.id},
                 {"IconName", &self->icon_name_},
                 {"IconThemePath", &self->icon_folder_}};
    for (const auto& text : texts) {
      if (g_strcmp0(name, text.name) == 0) {
        return g_variant_new_string(text.value->c_str());
      }
    }
    if (g_strcmp0(name, "Category") == 0) {
      return g_variant_new_string("ApplicationStatus");
    }
    if (g_strcmp0(name, "Status") == 0) {
      return g_variant_new_string("Active");
    }
    if (g_strcmp0(name, "WindowId") == 0) {
      return g_variant_new_int32(0);
    }
    // The icon is given by name only: every pixmap is empty, and the overlay and attention
    // icons and the attention movie have no name.
    if (g_str_has_suffix(name, "Pixmap")) {
      // For this array type a null argument makes g_variant_new build an empty array.
      return g_variant_new("a(iiay)", nullptr);
    }
    // IconName ends in "Name" too, but the table above has already answered it; moving this check
    // ahead of the table would blank the icon.
    if (g_str_has_suffix(name, "Name")) {
      return g_variant_new_string("");
    }
    if (g_strcmp0(name, "ToolTip") == 0) {
      return g_variant_new("(sa(iiay)ss)", "", nullptr, "", "");
    }
    if (g_strcmp0(name, "ItemIsMenu") == 0) {
      // False tells the host that the item handles activation itself, so a left click should
      // arrive as Activate and not just open the menu.
      return g_variant_new_boolean(FALSE);
    }
    if (g_strcmp0(name, "Menu") == 0) {
      return g_variant_new_object_path(kMenuPath);
    }
    // GDBus expects the error to be set whenever a property getter returns null.
    g_set_error(failure, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", name);
    return nullptr;
  }

  // Writes the image as a PNG into a new temporary folder. The pixbuf is released on each path
  // once it exists.
  Status save_icon(const shell::RgbaImage& image) {
    GdkPixbuf* pixbuf = pixbuf_from_rgba(image);
    if (pixbuf == nullptr) {
      return error("invalid tray icon image");
    }
    GError* failure = nullptr;
    // Replaces the X characters to give a folder name not yet in use, so two icons with the same
    // id do not share a file.
    gchar* folder = g_dir_make_tmp("orlu-tray-XXXXXX", &failure);
    if (folder == nullptr) {
      g_object_unref(pixbuf);
      return glib_error("cannot save the tray icon: ", failure);
    }
    // Recorded before the image is written, so the destructor removes the folder even when the
    // save below fails.
    icon_folder_ = folder;
    g_free(folder);
    const std::string file = icon_folder_ + "/" + options_.id + ".png";
    // The final null ends the list of PNG options, which is empty here.
    const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &failure, nullptr);
    g_object_unref(pixbuf);
    if (saved == FALSE) {
      return glib_error("cannot save the tray icon: ", failure);
    }
    return {};
  }

  TrayIconOptions options_;
  // The only lasting strong reference. Pending registrations hold weak ones, so once the icon is
  // destroyed their lock() fails and the callback, which may refer to a destroyed owner, is not
  // run.
  std::shared_ptr<std::function<void(bool)>> on_served_;
  std::unique_ptr<TrayMenu> menu_;
  std::string icon_name_;
  // Empty until save_icon has made the folder; the destructor deletes whatever folder is named
  // here, with its contents.
  std::string icon_folder_;
  GDBusConnection* connection_ = nullptr;
  std::unique_ptr<DbusMenu> dbus_menu_;
  GDBusNodeInfo* info_ = nullptr;
  // Zero means not exported, as GLib never returns zero for a successful registration; watch_ uses
  // zero the same way.
  guint registration_ = 0;
  guint watch_ = 0;
  GCancellable* cancellable_ = nullptr;
};

}  // namespace

// on_served gets true when a watcher accepts the item, and false when it refuses or leaves the
// bus. It may be called many times, as watchers come and go.
Result<std::unique_ptr<TrayIcon>> create_status_notifier_tray_icon(
    TrayIconOptions options, std::function<void(bool served)> on_served) {
  return build_tray_icon<TrayIcon, StatusNotifierTrayIcon>(std::move(options),
                                                           std::move(on_served));
}

}  // namespace orlu::desktop
