#pragma once

#include <string>
#include <vector>

namespace upgrader::distribution {

/// An edition that can be upgraded from.
struct Edition {
  std::string version_id;  ///< VERSION_ID in the os-release file.
  std::string desktop;     ///< A part of XDG_CURRENT_DESKTOP.
  std::string code;        ///< As the upgrade web service knows it.
  std::string name;
  std::vector<std::string> metapackages;  ///< Any one marks the edition. The default has none.
};

/// In order of precedence: a system is the first edition that fits it.
inline std::vector<Edition> editions() {
  const std::vector<std::string> campus_faculties{"tirel-campus-arts", "tirel-campus-languages",
                                                  "tirel-campus-science",
                                                  "tirel-campus-technology"};
  return {
      {"8", "GNOME", "8-studio", "Tirel OS 8 Studio", {"tirel-os-studio"}},
      {"8", "GNOME", "8-campus", "Tirel OS 8 Campus", {"tirel-os-campus"}},
      {"8", "GNOME", "8-standard", "Tirel OS 8", {}},
      {"8", "XFCE", "8-studio-xfce", "Tirel OS 8 Studio Xfce", {"tirel-os-studio-xfce"}},
      {"8", "XFCE", "8-campus-xfce", "Tirel OS 8 Campus Xfce", {"tirel-os-campus-xfce"}},
      {"8", "XFCE", "8-standard-xfce", "Tirel OS 8 Xfce", {}},

      {"7", "GNOME", "7-studio", "Tirel OS 7 Studio", {"tirel-os-studio"}},
      {"7", "GNOME", "7-campus", "Tirel OS 7 Campus", campus_faculties},
      {"7", "GNOME", "7-standard", "Tirel OS 7", {}},
      {"7", "XFCE", "7-studio-xfce", "Tirel OS 7 Studio Xfce", {"tirel-os-studio-xfce"}},
      {"7", "XFCE", "7-campus-xfce", "Tirel OS 7 Campus Xfce", campus_faculties},
      {"7", "XFCE", "7-standard-xfce", "Tirel OS 7 Xfce", {}},
  };
}

}  // namespace upgrader::distribution
