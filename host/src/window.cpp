/*
 * Runs the desktop window: a GTK window with a menu bar above a WebKit view that loads the page
 * from the custom terralux scheme. Each scheme request is read, passed to handleRequest and
 * answered with no-store headers. Each download gets handlers that save it to a free name in the
 * user's folder. SIGINT and SIGTERM destroy the window, and its destroy signal ends the GTK main
 * loop; the App struct is shared by the menu and signal callbacks.
 */
#include "window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "downloads.hpp"
#include "request_router.hpp"
#include "terralux/version.hpp"

namespace terralux::host {

namespace {

constexpr const char* kScheme = "terralux";
// The host "app" is not part of the URI path, so the router sees "/index.html".
constexpr const char* kStartUri = "terralux://app/index.html";
// These match the sizes in static_context.cpp.
constexpr int kWidth = 1280, kHeight = 860, kMinWidth = 960, kMinHeight = 640;

// Holds the window and view pointers handed to the menu and signal callbacks. runWindow keeps one
// static instance, so the pointers outlive the callbacks.
struct App {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

// Reads the request body in 64 KiB chunks until end of stream. A read error also stops reading and
// keeps what already arrived, and a request with no body yields an empty string.
std::string readBody(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buffer[64 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
  }
  // The reference to the stream is dropped once it has been drained.
  g_object_unref(stream);
  return body;
}

void serveSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string body = readBody(request);
  // A missing method or path defaults to GET and "/", which the router answers with the root page.
  HostResponse out = handleRequest(method ? method : "GET", path ? path : "/", body);

  // g_bytes_new copies the body, so out may go away. The memory stream keeps its own reference to
  // the bytes, so this one is released at once.
  auto* bytes = g_bytes_new(out.body.data(), out.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(out.body.size()));
  webkit_uri_scheme_response_set_status(response, out.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, out.contentType.c_str());
  // The content type goes both on the response and in the header set; Cache-Control no-store
  // matches what serve mode sends.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", out.contentType.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Both local references are dropped after finishing the request.
  g_object_unref(response);
  g_object_unref(stream);
}

// Overwriting is disabled on top of choosing the first free name, so an existing file is never
// replaced. Returning TRUE tells WebKit the destination is decided.
gboolean decideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
  auto path = chooseDownloadPath(downloadDirectory(), suggested ? suggested : "");
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, path.c_str());
  return TRUE;
}

void downloadFailed(WebKitDownload*, GError* error, gpointer) {
  // Failures are only logged, and a missing error prints "?".
  std::fprintf(stderr, "terralux: download falhou: %s\n", error ? error->message : "?");
}

// Connected to the context's download-started signal, so each new download gets its own handlers.
void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(downloadFailed), nullptr);
}

// Destroying the window fires its destroy handler, which quits the main loop. Returning
// G_SOURCE_REMOVE drops this signal source after its first run.
gboolean quitOnSignal(gpointer data) {
  auto* app = static_cast<App*>(data);
  if (app->window) gtk_widget_destroy(app->window);
  return G_SOURCE_REMOVE;
}

// ---- menu -----------------------------------------------------------------------------

void runEditing(App* app, const char* command) {
  // Acts on whatever is focused or selected in the page.
  webkit_web_view_execute_editing_command(app->view, command);
}

void showAbout(App* app) {
  static const char* kAuthors[] = {"Terralux", nullptr};
  gtk_show_about_dialog(GTK_WINDOW(app->window), "program-name", kProductName, "version", kVersion,
                        "comments", kPackageDescription, "authors", kAuthors, nullptr);
}

// A key of 0 means no accelerator. The swapped connect passes data as the callback's first
// argument, so each callback takes App* directly.
GtkWidget* addItem(GtkWidget* menu, GtkAccelGroup* accel, const char* label, guint key,
                   GdkModifierType mods, GCallback callback, gpointer data) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  if (key) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  g_signal_connect_swapped(item, "activate", callback, data);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

GtkWidget* addMenu(GtkWidget* bar, const char* label) {
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* top = gtk_menu_item_new_with_mnemonic(label);
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  return menu;
}

void separator(GtkWidget* menu) {
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

// A menu action that runs one WebKit editing command in the page.
#define EDIT_ACTION(command) +[](App* app) { runEditing(app, command); }

// The unary + turns each captureless lambda into a plain function pointer that G_CALLBACK accepts.
// Sair, Fechar janela and Fechar all destroy the one window, which ends the program.
GtkWidget* buildMenuBar(App* app, GtkAccelGroup* accel) {
  const auto ctrl = GDK_CONTROL_MASK;
  const auto ctrlShift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const auto none = static_cast<GdkModifierType>(0);
  GtkWidget* bar = gtk_menu_bar_new();

  GtkWidget* appMenu = addMenu(bar, "_Terralux");
  addItem(appMenu, accel, "_Sobre o Terralux", 0, none, G_CALLBACK(+[](App* a) { showAbout(a); }),
          app);
  separator(appMenu);
  addItem(appMenu, accel, "_Ocultar", GDK_KEY_h, ctrl,
          G_CALLBACK(+[](App* a) { gtk_window_iconify(GTK_WINDOW(a->window)); }), app);
  separator(appMenu);
  addItem(appMenu, accel, "_Sair", GDK_KEY_q, ctrl,
          G_CALLBACK(+[](App* a) { gtk_widget_destroy(a->window); }), app);

  GtkWidget* fileMenu = addMenu(bar, "_Arquivo");
  addItem(fileMenu, accel, "_Fechar janela", GDK_KEY_w, ctrl,
          G_CALLBACK(+[](App* a) { gtk_widget_destroy(a->window); }), app);

  GtkWidget* editMenu = addMenu(bar, "_Editar");
  addItem(editMenu, accel, "_Desfazer", GDK_KEY_z, ctrl,
          G_CALLBACK(EDIT_ACTION(WEBKIT_EDITING_COMMAND_UNDO)), app);
  // Redo shares the Z key with Undo and adds Shift.
  addItem(editMenu, accel, "_Refazer", GDK_KEY_z, ctrlShift,
          G_CALLBACK(EDIT_ACTION(WEBKIT_EDITING_COMMAND_REDO)), app);
  separator(editMenu);
  addItem(editMenu, accel, "Recor_tar", GDK_KEY_x, ctrl,
          G_CALLBACK(EDIT_ACTION(WEBKIT_EDITING_COMMAND_CUT)), app);
  addItem(editMenu, accel, "_Copiar", GDK_KEY_c, ctrl,
          G_CALLBACK(EDIT_ACTION(WEBKIT_EDITING_COMMAND_COPY)), app);
  addItem(editMenu, accel, "C_olar", GDK_KEY_v, ctrl,
          G_CALLBACK(EDIT_ACTION(WEBKIT_EDITING_COMMAND_PASTE)), app);
  addItem(editMenu, accel, "Selecionar _tudo", GDK_KEY_a, ctrl,
          G_CALLBACK(EDIT_ACTION(WEBKIT_EDITING_COMMAND_SELECT_ALL)), app);

  GtkWidget* viewMenu = addMenu(bar, "_Visualizar");
  addItem(viewMenu, accel, "_Tela cheia", GDK_KEY_F11, none, G_CALLBACK(+[](App* a) {
            GdkWindow* gdk = gtk_widget_get_window(a->window);
            // Before the window is realized there is no GdkWindow, and the window counts as not
            // fullscreen.
            bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
            if (full) gtk_window_unfullscreen(GTK_WINDOW(a->window));
            else gtk_window_fullscreen(GTK_WINDOW(a->window));
          }),
          app);

  GtkWidget* windowMenu = addMenu(bar, "_Janela");
  addItem(windowMenu, accel, "_Minimizar", GDK_KEY_m, ctrl,
          G_CALLBACK(+[](App* a) { gtk_window_iconify(GTK_WINDOW(a->window)); }), app);
  // Zoom toggles between maximized and normal size.
  addItem(windowMenu, accel, "_Zoom", 0, none, G_CALLBACK(+[](App* a) {
            if (gtk_window_is_maximized(GTK_WINDOW(a->window)))
              gtk_window_unmaximize(GTK_WINDOW(a->window));
            else
              gtk_window_maximize(GTK_WINDOW(a->window));
          }),
          app);
  addItem(windowMenu, accel, "_Fechar", 0, none,
          G_CALLBACK(+[](App* a) { gtk_widget_destroy(a->window); }), app);
  return bar;
}

WebKitWebContext* buildContext() {
  // Local storage (the session tokens) persists under the user's data folder.
  gchar* data = g_build_filename(g_get_user_data_dir(), "terralux", "webview", nullptr);
  // The cache goes under the user cache folder, apart from the persisted data.
  gchar* cache = g_build_filename(g_get_user_cache_dir(), "terralux", "webview", nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr);
  // The path strings are freed once they have been passed to the constructor.
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The local reference to the manager is dropped once the context has been created with it.
  g_object_unref(manager);
  webkit_web_context_register_uri_scheme(context, kScheme, serveSchemeRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  g_signal_connect(context, "download-started", G_CALLBACK(downloadStarted), nullptr);
  return context;
}

}  // namespace

int runWindow(int argc, char** argv) {
  GError* error = nullptr;
  // Without a GError, the message falls back to a generic text; either way the program exits with
  // 1.
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "erro ao iniciar o aplicativo Terralux: %s\n",
                 error ? error->message : "não foi possível abrir a tela");
    if (error) g_error_free(error);
    return 1;
  }
  g_set_prgname("terralux");
  g_set_application_name(kProductName);

  // Static so the pointer given to the menu and signal callbacks stays valid for the whole run.
  static App app;
  WebKitWebContext* context = buildContext();
  app.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  if (!app.view) {
    std::fprintf(stderr, "erro ao iniciar o aplicativo Terralux: %s\n",
                 "não foi possível criar a visualização web");
    return 1;
  }
  WebKitSettings* settings = webkit_web_view_get_settings(app.view);
  // Page console output goes to stdout, and the web inspector is enabled.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, TRUE);

  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The name "main" matches the window label and permittedWindows in the static context.
  gtk_widget_set_name(app.window, "main");
  gtk_window_set_title(GTK_WINDOW(app.window), kProductName);
  gtk_window_set_default_size(GTK_WINDOW(app.window), kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  // Only the minimum size is enforced as a geometry hint; the default size is just the starting
  // size.
  gtk_window_set_geometry_hints(GTK_WINDOW(app.window), nullptr, &hints, GDK_HINT_MIN_SIZE);

  GtkAccelGroup* accel = gtk_accel_group_new();
  // The accelerator group must be attached to the window for the menu shortcuts to fire.
  gtk_window_add_accel_group(GTK_WINDOW(app.window), accel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The menu bar keeps its natural height, and the view takes the rest.
  gtk_box_pack_start(GTK_BOX(box), buildMenuBar(&app, accel), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(app.view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(app.window), box);

  // Destroying the window, by any route, ends gtk_main.
  g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, quitOnSignal, &app);
  g_unix_signal_add(SIGINT, quitOnSignal, &app);

  // This first load goes through serveSchemeRequest, like every later page request.
  webkit_web_view_load_uri(app.view, kStartUri);
  gtk_widget_show_all(app.window);
  gtk_main();
  // The context reference from buildContext is released after the loop ends.
  g_object_unref(context);
  return 0;
}

}  // namespace terralux::host
