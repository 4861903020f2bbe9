#pragma once

#include <flatpak.h>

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

  /// Fetches the repository's description and adds the remote. False if its name is taken.
  bool add_remote(const FlatpakRepository& repository) const;
  bool has_remote(const std::string& name) const;
  void remove_remote(const std::string& name) const;

  /// Full refs: app/ID/ARCH/BRANCH.
  std::set<std::string> installed_ids() const;
  std::set<std::string> updatable_ids() const;

 private:
  common::Object<FlatpakInstallation> installation_;
};

}  // namespace upgrader::daemon::flatpak
