/*
 * Sets up the settings and translations, then hands control to the application until it quits.
 */
#include <gtkmm/main.h>
#include <libintl.h>

#include <clocale>

#include "upgrader/app/application.h"

int main(int argc, char** argv) {
  constexpr const char* kProgram = "tirel-os-upgrader";
  // Registers gtkmm's wrapper types by hand, as the settings are created before the application
  // object exists.
  Gtk::Main::init_gtkmm_internals();
  auto settings = Gio::Settings::create(upgrader::kApplicationId);

  std::setlocale(LC_ALL, "");
  textdomain(kProgram);
  bindtextdomain(kProgram, "/usr/share/locale");
  bind_textdomain_codeset(kProgram, "UTF-8");

  upgrader::Application application(std::move(settings));
  return application.run(argc, argv);
}
