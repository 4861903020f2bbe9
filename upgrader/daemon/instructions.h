#pragma once

#include <optional>
#include <string>
#include <vector>

namespace upgrader::daemon {

struct FileCreateInstruction {
  std::string destination;
  std::optional<std::string> contents;
};

struct AptRepository {
  std::string file_name;  ///< The source list that receives the line.
  std::string source_line;
};

struct FlatpakRepository {
  std::string name;
  std::string url;  ///< Of the repository's description file.
};

struct FlatpakPackage {
  std::string repo;
  std::string package;  ///< A full ref: app/ID/ARCH/BRANCH.
};

struct PostInstallFileCopyInstruction {
  std::string source;
  std::string destination;  ///< With a leading "~", that place in every home.
  bool overwrite = false;
};

/// What an upgrade to one release consists of, as the upgrade web service issued it.
struct UpgradeInstructions {
  /// Throws when the text is no JSON object. A member that is missing or of another type is empty.
  static UpgradeInstructions from_json_string(const std::string& text);

  /// Whether the package sources must move. Never from or to a codename that is empty.
  bool needs_codename_update(const std::string& current_codename) const;
  bool has_flatpak_instructions() const;

  std::string code;
  std::string distro_codename;
  std::vector<FileCreateInstruction> create_files;
  std::vector<AptRepository> apt_repos;
  std::vector<std::string> apt_install;
  std::vector<std::string> blacklist_from_apt_install_recommends;
  std::vector<FlatpakRepository> flatpak_repos;
  std::vector<FlatpakPackage> flatpak_install;
  std::vector<std::string> postinst_apt_remove;
  std::vector<PostInstallFileCopyInstruction> postinst_copy_files;
  bool restart_required = false;
};

}  // namespace upgrader::daemon
