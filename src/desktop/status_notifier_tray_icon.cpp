#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

#include "desktop/gdk_image.h"
#include "desktop/tray_icon_kinds.h"
#include "desktop/tray_menu.h"

namespace orlu::desktop {
namespace {

class StatusNotifierTrayIcon final : public TrayIcon {
 public:
  explicit StatusNotifierTrayIcon(TrayIconOptions options) : options_(std::move(options)) {}
  ~StatusNotifierTrayIcon() override {
    if (indicator_ != nullptr) {
      g_object_unref(indicator_);
    }
    if (!icon_folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(icon_folder_, ignored);
    }
  }
  StatusNotifierTrayIcon(const StatusNotifierTrayIcon&) = delete;
  StatusNotifierTrayIcon& operator=(const StatusNotifierTrayIcon&) = delete;

  Status build() {
    auto menu = TrayMenu::create(options_.on_menu_event);
    if (!menu) {
      return Error{menu.error()};
    }
    menu_ = std::move(*menu);
    // The protocol carries icons by name from a theme folder: the image goes into a private
    // folder of its own as "<id>.png".
    std::string icon_name;
    if (options_.image) {
      if (Status saved = save_icon(*options_.image); !saved) {
        return saved;
      }
      icon_name = options_.id;
    }
    indicator_ = app_indicator_new(options_.id.c_str(), icon_name.c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator_ == nullptr) {
      return error("cannot create the tray icon");
    }
    if (!icon_folder_.empty()) {
      app_indicator_set_icon_theme_path(indicator_, icon_folder_.c_str());
      app_indicator_set_icon_full(indicator_, icon_name.c_str(), "");
    }
    app_indicator_set_menu(indicator_, menu_->menu());
    if (GtkWidget* desktop = menu_->item("desktop"); desktop != nullptr) {
      app_indicator_set_secondary_activate_target(indicator_, desktop);
    }
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
  }

  TrayKind kind() const override { return TrayKind::status_notifier; }
  bool activate_menu_item_for_test(std::string_view item_id) override {
    return menu_->activate(item_id);
  }

 private:
  Status save_icon(const shell::RgbaImage& image) {
    GdkPixbuf* pixbuf = pixbuf_from_rgba(image);
    if (pixbuf == nullptr) {
      return error("invalid tray icon image");
    }
    GError* failure = nullptr;
    gchar* folder = g_dir_make_tmp("orlu-tray-XXXXXX", &failure);
    if (folder == nullptr) {
      g_object_unref(pixbuf);
      const std::string text = failure->message;
      g_error_free(failure);
      return error("cannot save the tray icon: " + text);
    }
    icon_folder_ = folder;
    g_free(folder);
    const std::string file = icon_folder_ + "/" + options_.id + ".png";
    const gboolean saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &failure, nullptr);
    g_object_unref(pixbuf);
    if (saved == FALSE) {
      const std::string text = failure != nullptr ? failure->message : "unknown error";
      g_clear_error(&failure);
      return error("cannot save the tray icon: " + text);
    }
    return {};
  }

  TrayIconOptions options_;
  std::unique_ptr<TrayMenu> menu_;
  AppIndicator* indicator_ = nullptr;
  std::string icon_folder_;
};

}  // namespace

Result<std::unique_ptr<TrayIcon>> create_status_notifier_tray_icon(TrayIconOptions options) {
  return build_tray_icon<StatusNotifierTrayIcon>(std::move(options));
}

}  // namespace orlu::desktop
