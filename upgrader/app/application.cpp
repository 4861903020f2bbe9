#include "upgrader/app/application.h"

#include <gtkmm/icontheme.h>

namespace upgrader {

/// Icons of our own, for the names that not every theme has.
constexpr const char* kFallbackIcons = "/usr/share/tirel-os-upgrader/icons";

// gtkmm's usual constructor opens the display at once, and `--help` has to work without one.
Application::Application(Glib::RefPtr<Gio::Settings> settings)
    : Gtk::Application(gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS)),
      settings_(std::move(settings)) {
  signal_activate().connect([this] { present_window(); });
}

void Application::present_window() {
  if (!window_) {
    Gtk::IconTheme::get_default()->append_search_path(kFallbackIcons);
    window_ = std::make_unique<Window>(settings_, toolkit_inhibition());
    window_->quit_app.connect([this] { quit(); });
    add_window(*window_);
    // The toolkit would end the application as the window hides, before the last report is sent.
    hold();
  }
  if (!window_->is_quitting()) window_->present();
}

backend::ToolkitInhibition Application::toolkit_inhibition() {
  constexpr auto kFlags = static_cast<GtkApplicationInhibitFlags>(GTK_APPLICATION_INHIBIT_LOGOUT |
                                                                  GTK_APPLICATION_INHIBIT_SUSPEND |
                                                                  GTK_APPLICATION_INHIBIT_IDLE);
  return {.application_id = kApplicationId,
          .inhibit =
              [this](const std::string& reason) {
                return gtk_application_inhibit(gobj(), window_->gobj(), kFlags, reason.c_str());
              },
          .uninhibit = [this](std::uint32_t cookie) { uninhibit(cookie); }};
}

}  // namespace upgrader
