#include <giomm/init.h>
#include <glibmm/miscutils.h>
#include <libintl.h>

#include <clocale>

#include "upgrader/app/application.h"

int main(int argc, char** argv) {
  constexpr const char* kProgram = "tirel-os-upgrader";
  Gio::init();
  auto settings = Gio::Settings::create(upgrader::kApplicationId);

  std::setlocale(LC_ALL, "");
  textdomain(kProgram);
  bindtextdomain(kProgram, "/usr/share/locale");
  bind_textdomain_codeset(kProgram, "UTF-8");

  // The desktop finds a window's entry by this name, which gtkmm would set too late.
  Glib::set_prgname(kProgram);
  upgrader::Application application(std::move(settings));
  return application.run(argc, argv);
}
