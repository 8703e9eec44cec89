// A blank web view in a window of the main window's size, with the program's engine settings:
// the floor the benchmarks compare the program with. It loads about:blank, starts hidden (as
// the program's main window does) and follows lines on standard input: "show", "hide", "quit"
// (or the input's end). It answers each state on standard output once it holds: "ready" after
// the blank page loaded, "shown" once the window is mapped, "hidden" once it is not.
//
//   orlu-blank-web-window DATA_FOLDER
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "desktop/web_engine_settings.h"
#include "program/library_environment.h"

namespace {

struct Blank {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

void answer(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED) {
    answer("ready");
  }
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
  answer("shown");
  return FALSE;
}

gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer) {
  answer("hidden");
  return FALSE;
}

gboolean on_command(GIOChannel* input, GIOCondition, gpointer data) {
  auto* blank = static_cast<Blank*>(data);
  gchar* text = nullptr;
  gsize length = 0;
  gsize line_end = 0;
  if (g_io_channel_read_line(input, &text, &length, &line_end, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  const std::string_view line = std::string_view(text, line_end);
  if (line == "show") {
    gtk_widget_show(blank->window);
  } else if (line == "hide") {
    gtk_widget_hide(blank->window);
  } else if (line == "quit") {
    gtk_main_quit();
  } else {
    std::fprintf(stderr, "orlu-blank-web-window: unknown command\n");
  }
  g_free(text);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  orlu::platform::set_own_environment(orlu::program::kLibraryEnvironment);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orlu-blank-web-window DATA_FOLDER\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "orlu-blank-web-window: no display\n");
    return 1;
  }
  WebKitWebsiteDataManager* data = orlu::desktop::persistent_data_manager(argv[1]);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  Blank blank;
  blank.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  orlu::desktop::apply_engine_settings(blank.view, false);
  g_signal_connect(blank.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  blank.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(blank.window), ORLU_MAIN_WINDOW_WIDTH,
                              ORLU_MAIN_WINDOW_HEIGHT);
  gtk_window_set_decorated(GTK_WINDOW(blank.window), FALSE);
  gtk_window_set_resizable(GTK_WINDOW(blank.window), FALSE);
  gtk_window_set_position(GTK_WINDOW(blank.window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(blank.window), GTK_WIDGET(blank.view));
  gtk_widget_show(GTK_WIDGET(blank.view));
  g_signal_connect(blank.window, "map-event", G_CALLBACK(on_map), nullptr);
  g_signal_connect(blank.window, "unmap-event", G_CALLBACK(on_unmap), nullptr);
  g_signal_connect(blank.window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);

  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_command,
                 &blank);
  webkit_web_view_load_uri(blank.view, "about:blank");
  gtk_main();

  g_io_channel_unref(input);
  gtk_widget_destroy(blank.window);
  g_object_unref(context);
  g_object_unref(data);
  return 0;
}
