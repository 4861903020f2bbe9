/*
 * Opens settings without the abort that a missing schema would cause, as an exception or as null,
 * and spares writes that change nothing.
 */
#include "auto-theme/settings.h"

#include <giomm/error.h>
#include <giomm/settingsschemasource.h>

namespace tirel::auto_theme {

Settings open_settings(const char* schema) {
  // GIO aborts when it is asked for a schema that it does not have.
  const auto source = Gio::SettingsSchemaSource::get_default();
  // The default source is null where no schemas are installed at all.
  if (source && source->lookup(schema, /*recursive=*/true)) return Gio::Settings::create(schema);
  throw Gio::Error(Gio::Error::NOT_FOUND,
                   Glib::ustring::sprintf("The settings schema '%s' is not installed", schema));
}

Settings open_optional_settings(const char* schema) {
  try {
    return open_settings(schema);
  } catch (const Gio::Error& error) {
    g_warning("%s", error.what().c_str());
    return {};
  }
}

bool update_setting(const Settings& settings, const char* key, const Glib::VariantBase& value) {
  Glib::VariantBase current;
  // An unset key reads as its schema default, so asking for that default leaves it unset.
  settings->get_value(key, current);
  if (current.equal(value)) return false;
  settings->set_value(key, value);
  return true;
}

}  // namespace tirel::auto_theme
