#pragma once

#include <functional>
#include <string>

namespace upgrader::backend {

/// What tells the editions apart. A fact that cannot be had is the empty text.
struct SystemFacts {
  std::string os_name;
  std::string os_version;
  std::string architecture;
  std::string desktop;  ///< The whole of XDG_CURRENT_DESKTOP.
  std::function<bool(const std::string& package)> is_installed;
};

/// Blocks while dpkg runs.
SystemFacts describe_running_system();

/// Recognises, once, the release and edition of the distribution that a system runs.
class VersionCheck {
 public:
  explicit VersionCheck(const SystemFacts& system);

  /// The edition as the web service knows it, and as the user does. Empty for an unknown system.
  const std::string& from_version_code() const { return from_version_code_; }
  const std::string& from_version_name() const { return from_version_name_; }

  bool is_xfce() const { return desktop_.contains("XFCE"); }
  bool is_supported_desktop_environment() const { return desktop_.contains("GNOME") || is_xfce(); }

 private:
  std::string desktop_;
  std::string from_version_code_;
  std::string from_version_name_;
};

}  // namespace upgrader::backend
