/*
 * Exports a fixed, flat menu on D-Bus through the com.canonical.dbusmenu interface and passes
 * clicks to a callback. export_on registers the object, after which GDBus calls on_method and
 * on_property for each request until the destructor unregisters it. Id 0 is the root and ids from
 * 1 up stand for items_[id - 1]; ids sent by a caller go through known before that subtraction is
 * made. Layouts and property dictionaries are built afresh for each request.
 */
#include "desktop/dbus_menu.h"

#include <string>

#include "desktop/glib_error.h"

namespace orlu::desktop {
namespace {

// The menu never changes, so its layout keeps one revision.
constexpr guint32 kRevision = 1;

// GDBus checks incoming arguments against these signatures, so the format strings in on_method may
// rely on them; a type changed here must be changed there as well.
constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// Whether `name` is asked for: an empty list of names asks for every property.
bool wanted(GVariant* names, const char* name) {
  const gsize count = g_variant_n_children(names);
  if (count == 0) {
    return true;
  }
  for (gsize i = 0; i < count; ++i) {
    const gchar* asked = nullptr;
    // "&s" borrows the string from the array, so it must not be freed.
    g_variant_get_child(names, i, "&s", &asked);
    if (g_strcmp0(asked, name) == 0) {
      return true;
    }
  }
  return false;
}

// Replying with an error consumes the invocation, so a caller must not reply again after this.
void unknown_item(GDBusMethodInvocation* invocation, gint32 id) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                        "unknown menu item %d", id);
}

}  // namespace

// Menu hosts take a single underscore as the mark of an access key and show a doubled one as a
// plain underscore, so "Save_as" is sent as "Save__as".
std::string dbusmenu_label(std::string_view label) {
  std::string escaped;
  escaped.reserve(label.size());
  for (const char c : label) {
    escaped += c;
    if (c == '_') {
      escaped += '_';
    }
  }
  return escaped;
}

Result<std::unique_ptr<DbusMenu>> DbusMenu::export_on(
    GDBusConnection* connection, const std::string& path, std::span<const app::TrayMenuItem> items,
    std::function<void(std::string_view)> on_click) {
  std::unique_ptr<DbusMenu> menu(new DbusMenu());
  menu->items_ = items;
  menu->on_click_ = std::move(on_click);
  menu->info_ = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
  // The third slot, the property setter, is null because every property in the XML is read-only.
  static const GDBusInterfaceVTable vtable = {
      &DbusMenu::on_method, &DbusMenu::on_property, nullptr, {}};
  GError* failure = nullptr;
  // The object's raw address is handed over as user data. Moving the unique_ptr does not change
  // that address, and the destructor unregisters before the object is gone.
  menu->registration_ = g_dbus_connection_register_object(
      connection, path.c_str(), menu->info_->interfaces[0], &vtable, menu.get(), nullptr, &failure);
  // On this path connection_ is not set yet; the destructor checks each field, so a half-built
  // menu is still cleaned up and only info_ is released.
  if (menu->registration_ == 0) {
    return glib_error("cannot export the tray menu: ", failure);
  }
  // The menu holds its own reference because the destructor needs the connection to unregister.
  menu->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
  return menu;
}

DbusMenu::~DbusMenu() {
  // Unregistering comes first, while the connection is still held and before the interface
  // description is released.
  if (registration_ != 0) {
    g_dbus_connection_unregister_object(connection_, registration_);
  }
  if (connection_ != nullptr) {
    g_object_unref(connection_);
  }
  if (info_ != nullptr) {
    g_dbus_node_info_unref(info_);
  }
}

bool DbusMenu::known(gint32 id) const {
  // The upper bound is inclusive because the root takes id 0: three items give the ids 0 to 3. The
  // sign is tested before the cast, which would turn a negative id into a huge one.
  return id >= 0 && static_cast<std::size_t>(id) <= items_.size();
}

// The id must already be known, since it indexes the items unchecked. The result is a floating
// reference, which the caller either sinks or hands to a container that takes it over.
GVariant* DbusMenu::item_properties(gint32 id, GVariant* names) const {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  if (id == 0) {
    if (wanted(names, "children-display")) {
      g_variant_builder_add(&properties, "{sv}", "children-display",
                            g_variant_new_string("submenu"));
    }
  } else if (wanted(names, "label")) {
    const std::string label = dbusmenu_label(items_[static_cast<std::size_t>(id) - 1].label);
    g_variant_builder_add(&properties, "{sv}", "label", g_variant_new_string(label.c_str()));
  }
  return g_variant_builder_end(&properties);
}

GVariant* DbusMenu::layout(gint32 id, gint32 depth, GVariant* names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  // Only the root has children; a depth of 0 asks for none, a negative one for all.
  if (id == 0 && depth != 0) {
    for (std::size_t i = 1; i <= items_.size(); ++i) {
      // The recursion goes one level down, as an item's id is never 0. With two items, a depth of
      // 1 yields both of them, each asked for with depth 0 and an empty child list.
      g_variant_builder_add(&children, "v", layout(static_cast<gint32>(i), depth - 1, names));
    }
  }
  // "@" takes over the finished dictionary, while the plain "av" takes the builder itself and ends
  // it, so children needs no g_variant_builder_end.
  return g_variant_new("(i@a{sv}av)", id, item_properties(id, names), &children);
}

// The result tells whether the id exists, not whether anything was done: "hovered" on a known item
// gives true.
bool DbusMenu::click(gint32 id, const gchar* event) const {
  if (!known(id)) {
    return false;
  }
  // Hosts also tell of "hovered", "opened" and "closed"; only a click does anything.
  if (id != 0 && g_strcmp0(event, "clicked") == 0 && on_click_) {
    // The callback runs before the reply is sent, so a slow one keeps the menu host waiting.
    on_click_(items_[static_cast<std::size_t>(id) - 1].id);
  }
  return true;
}

void DbusMenu::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer data) {
  const auto* self = static_cast<const DbusMenu*>(data);
  if (g_strcmp0(method, "GetLayout") == 0) {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names = nullptr;
    // "@as" hands out a new reference, which is released once the reply has been built.
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    if (self->known(parent)) {
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("(u@(ia{sv}av))", kRevision, self->layout(parent, depth, names)));
    } else {
      unknown_item(invocation, parent);
    }
    g_variant_unref(names);
  } else if (g_strcmp0(method, "GetGroupProperties") == 0) {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    GVariantBuilder found;
    g_variant_builder_init(&found, G_VARIANT_TYPE("a(ia{sv})"));
    const gsize count = g_variant_n_children(ids);
    // An empty list of ids asks for every item.
    const gsize wanted_count = count == 0 ? self->items_.size() + 1 : count;
    for (gsize i = 0; i < wanted_count; ++i) {
      gint32 id = static_cast<gint32>(i);
      if (count != 0) {
        g_variant_get_child(ids, i, "i", &id);
      }
      // Unknown ids are left out of the answer without an error, unlike in GetProperty.
      if (self->known(id)) {
        g_variant_builder_add(&found, "(i@a{sv})", id, self->item_properties(id, names));
      }
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &found));
    g_variant_unref(ids);
    g_variant_unref(names);
  } else if (g_strcmp0(method, "GetProperty") == 0) {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    GVariant* value = nullptr;
    if (self->known(id)) {
      // An empty list makes item_properties return every property, from which the one asked for is
      // picked. Neither value goes into a container, so both floating references are sunk here and
      // released by hand.
      GVariant* every = g_variant_ref_sink(g_variant_new_strv(nullptr, 0));
      GVariant* properties = g_variant_ref_sink(self->item_properties(id, every));
      // The lookup gives null for a missing name and otherwise a reference of its own, so value
      // outlives the dictionary released next.
      value = g_variant_lookup_value(properties, name, nullptr);
      g_variant_unref(properties);
      g_variant_unref(every);
    }
    if (value != nullptr) {
      // value is not floating, so the tuple adds its own reference and ours still has to be
      // released.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
      g_variant_unref(value);
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "menu item %d has no property %s", id, name);
    }
  } else if (g_strcmp0(method, "Event") == 0) {
    gint32 id = 0;
    const gchar* event = nullptr;
    // The null pointers skip the event's data and time stamp, which are not used.
    g_variant_get(parameters, "(i&svu)", &id, &event, nullptr, nullptr);
    if (self->click(id, event)) {
      // Event declares no output, so a null value sends the empty reply.
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      unknown_item(invocation, id);
    }
  } else if (g_strcmp0(method, "EventGroup") == 0) {
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    GVariantBuilder failed;
    g_variant_builder_init(&failed, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event = nullptr;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &event, nullptr, nullptr)) {
      // An unknown id is only noted; the remaining events of the group are still carried out.
      if (!self->click(id, event)) {
        g_variant_builder_add(&failed, "i", id);
      }
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &failed));
  } else if (g_strcmp0(method, "AboutToShow") == 0) {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (self->known(id)) {
      // The menu never changes, so no item needs an update before it is shown.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else {
      unknown_item(invocation, id);
    }
  } else if (g_strcmp0(method, "AboutToShowGroup") == 0) {
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ai)", &ids);
    GVariantBuilder failed;
    g_variant_builder_init(&failed, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    while (g_variant_iter_next(ids, "i", &id)) {
      if (!self->known(id)) {
        g_variant_builder_add(&failed, "i", id);
      }
    }
    g_variant_iter_free(ids);
    // A null in place of the first builder makes an empty array: no updates are needed, and only
    // the unknown ids are listed.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", nullptr, &failed));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "unknown method %s", method);
  }
}

// The answers are constants, so the user data goes unused. GDBus expects either a value or null
// with the error set, and an unknown name takes the second way.
GVariant* DbusMenu::on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* name, GError** failure, gpointer) {
  if (g_strcmp0(name, "Version") == 0) {
    return g_variant_new_uint32(3);
  }
  if (g_strcmp0(name, "TextDirection") == 0) {
    return g_variant_new_string("ltr");
  }
  if (g_strcmp0(name, "Status") == 0) {
    return g_variant_new_string("normal");
  }
  if (g_strcmp0(name, "IconThemePath") == 0) {
    return g_variant_new_strv(nullptr, 0);
  }
  g_set_error(failure, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", name);
  return nullptr;
}

}  // namespace orlu::desktop
