#include <giomm/init.h>
#include <glib-unix.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "auto-theme/auto_theme.h"

namespace tirel::auto_theme {
namespace {

bool quit_on(int signal, const char* name, GMainLoop* loop) {
  const auto quit = [](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_CONTINUE;
  };
  if (g_unix_signal_add(signal, quit, loop) != 0) return true;
  g_warning("Failed to register %s handler", name);
  return false;
}

/// Settings are written in the background, and half a change of theme would stay half done. A
/// dconf that does not answer must not hold up the end of the session, though: what it has not
/// taken by then, the next start writes.
void save_settings() {
  constexpr auto kPatience = std::chrono::seconds(3);
  auto saved = std::make_shared<std::promise<void>>();
  std::future<void> done = saved->get_future();
  std::thread([saved] {
    g_settings_sync();
    saved->set_value();
  }).detach();
  if (done.wait_for(kPatience) == std::future_status::timeout) {
    g_warning("dconf did not answer, so the last change of theme may be lost");
  }
}

int run() {
  AutoTheme theme(
      parse_desktop(Glib::getenv("XDG_CURRENT_DESKTOP")),
      [] { return Glib::DateTime::create_now_local(); }, geoclue_requests(AutoTheme::kId));
  const auto loop = Glib::MainLoop::create();
  if (!quit_on(SIGINT, "SIGINT", loop->gobj()) || !quit_on(SIGTERM, "SIGTERM", loop->gobj())) {
    return EXIT_FAILURE;
  }
  theme.start();
  loop->run();
  save_settings();
  return EXIT_SUCCESS;
}

}  // namespace
}  // namespace tirel::auto_theme

int main() {
  Gio::init();
  try {
    return tirel::auto_theme::run();
  } catch (const Glib::Error& error) {
    g_printerr("tirel-auto-theme: %s\n", error.what().c_str());
    return EXIT_FAILURE;
  }
}
