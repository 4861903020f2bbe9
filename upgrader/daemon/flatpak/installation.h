#pragma once

#include <flatpak.h>

#include <optional>
#include <set>
#include <string>

#include "upgrader/common/owned.h"
#include "upgrader/daemon/instructions.h"

namespace upgrader::daemon::flatpak {

/// The system-wide installation of applications. Every call blocks, and failures throw.
class Installation {
 public:
  Installation();

  FlatpakInstallation* get() const { return installation_.get(); }

  /// Fetches the repository's description and adds the remote, with the comment unless it is
  /// empty. False if its name is taken.
  bool add_remote(const FlatpakRepository& repository, const std::string& comment = "") const;
  /// As `add_remote`, but a remote of that name and location that has no key of its own, as one
  /// cut short while it was added, is given the description's key.
  void add_or_mend_remote(const FlatpakRepository& repository) const;
  bool has_remote(const std::string& name) const;
  /// The remote's comment, empty if it has none. None without the remote.
  std::optional<std::string> remote_comment(const std::string& name) const;
  void remove_remote(const std::string& name) const;

  /// Full refs: app/ID/ARCH/BRANCH.
  std::set<std::string> installed_ids() const;
  std::set<std::string> updatable_ids() const;

 private:
  /// False if the name is taken.
  bool add(const std::string& name, GBytes* description, const std::string& comment) const;
  bool has_own_key(const std::string& name) const;

  common::Object<FlatpakInstallation> installation_;
};

}  // namespace upgrader::daemon::flatpak
