/*
 * Turns the JSON text of the upgrade instructions into a typed structure and answers two simple
 * questions about it. `from_json_string` parses the text, and `read_document` fetches each member,
 * handing the small readers above it to `records` for the lists of objects.
 */
#include "upgrader/daemon/instructions.h"

#include "upgrader/common/error.h"
#include "upgrader/common/json_members.h"

namespace upgrader::daemon {
namespace {

using common::JsonMembers;

FileCreateInstruction read_file_to_create(const JsonMembers& record) {
  // These readers fill their results by position. Two text members in the wrong order would still
  // compile, so the order here must follow that of the type's fields.
  return {record.text("destination"), record.optional_text("contents")};
}

AptRepository read_apt_repository(const JsonMembers& record) {
  return {record.text("fileName"), record.text("sourceLine")};
}

FlatpakRepository read_flatpak_repository(const JsonMembers& record) {
  return {record.text("name"), record.text("url")};
}

FlatpakPackage read_flatpak_package(const JsonMembers& record) {
  return {record.text("repo"), record.text("package")};
}

PostInstallFileCopyInstruction read_file_to_copy(const JsonMembers& record) {
  return {record.text("source"), record.text("destination"), record.flag("overwrite")};
}

UpgradeInstructions read_document(const JsonMembers& document) {
  // Designated initializers must keep the order in which the structure declares its fields, so a
  // new member has to be put in its matching place.
  return {
      .code = document.text("code"),
      .distro_codename = document.text("distroCodename"),
      .create_files = document.records("createFiles", read_file_to_create),
      .apt_repos = document.records("aptRepos", read_apt_repository),
      .apt_install = document.texts("aptInstall"),
      .blacklist_from_apt_install_recommends = document.texts("blacklistFromAptInstallRecommends"),
      .flatpak_repos = document.records("flatpakRepos", read_flatpak_repository),
      .flatpak_install = document.records("flatpakInstall", read_flatpak_package),
      .postinst_apt_remove = document.texts("postinstAptRemove"),
      .postinst_copy_files = document.records("postinstCopyFiles", read_file_to_copy),
      .restart_required = document.flag_or_number("restartRequired"),
  };
}

}  // namespace

UpgradeInstructions UpgradeInstructions::from_json_string(const std::string& text) {
  const auto document = JsonMembers::parse(text);
  // Stops here with an error of its own, before any member is looked up.
  if (!document) {
    throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT,
                           "The upgrade instructions are not a JSON object");
  }
  return read_document(*document);
}

bool UpgradeInstructions::needs_codename_update(const std::string& current_codename) const {
  // An empty codename on either side means no update. "jammy" against "noble" gives true; equal
  // names give false.
  return !current_codename.empty() && !distro_codename.empty() &&
         distro_codename != current_codename;
}

bool UpgradeInstructions::has_flatpak_instructions() const {
  // A repository alone is enough, even with no package to install.
  return !flatpak_repos.empty() || !flatpak_install.empty();
}

}  // namespace upgrader::daemon
