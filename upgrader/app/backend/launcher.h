#pragma once

#include <string>

namespace upgrader::backend {

/// Starts the application with this desktop-entry id, if it is installed. A failure is only logged.
void launch_app(const std::string& id);

inline void launch_software_updater() { launch_app("upkeep-center"); }
inline void launch_backup_tool() { launch_app("org.gnome.DejaDup"); }
inline void launch_disk_usage_analyzer() { launch_app("org.gnome.baobab"); }

}  // namespace upgrader::backend
