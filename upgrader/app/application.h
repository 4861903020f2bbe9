#pragma once

#include <giomm/settings.h>
#include <gtkmm/application.h>

#include <memory>

#include "upgrader/app/window.h"

namespace upgrader {

/// Also the id of the settings schema.
inline constexpr const char* kApplicationId = "com.tirel.desktop.upgrader";

/// One instance a session: a second start presents the window of the first.
class Application : public Gtk::Application {
 public:
  explicit Application(Glib::RefPtr<Gio::Settings> settings);

 private:
  void present_window();
  backend::ToolkitInhibition toolkit_inhibition();

  Glib::RefPtr<Gio::Settings> settings_;
  std::unique_ptr<Window> window_;
};

}  // namespace upgrader
