#pragma once

#include <giomm/settings.h>

namespace tirel::auto_theme {

using Settings = Glib::RefPtr<Gio::Settings>;

/// Throws Gio::Error if the schema is not installed.
Settings open_settings(const char* schema);

/// Logs a warning and returns null if the schema is not installed.
Settings open_optional_settings(const char* schema);

/// Writes `value` unless the key has it already, and tells whether it differed. A write wakes
/// every program that watches the key, whatever the value.
bool update_setting(const Settings& settings, const char* key, const Glib::VariantBase& value);

}  // namespace tirel::auto_theme
