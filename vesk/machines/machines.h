#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "vesk/base/context.h"
#include "vesk/base/result.h"
#include "vesk/config/config.h"
#include "vesk/machines/clock.h"
#include "vesk/machines/model.h"
#include "vesk/machines/mounter.h"
#include "vesk/zfs/zfs.h"

namespace vesk::machines {

/// The kind of error with which a removal that was not forced stops, having changed nothing.
struct ErrStateRemovalNeedsConfirmation {
  std::string s;  ///< What the removal would take with it, for the user to read.
};

/// The outside things that Machines depends on.
struct Options {
  std::string configPath = config::kDefaultPath;
  std::shared_ptr<zfs::libzfs::Interface> libzfs;  ///< Null for the real one.
  std::shared_ptr<const Nower> time = std::make_shared<TimeAdapter>();
  std::shared_ptr<Mounter> mounter = std::make_shared<SystemMounter>();
};

/// The installed systems on the imported pools, and all that can be done to them.
///
/// There is no lock here: const members may run side by side, anything else must run alone and
/// invalidates every pointer into the model. An operation that fails, or whose context is
/// cancelled, undoes its changes to ZFS, except that nothing destroyed comes back. However an
/// operation ends, the model shows what it left.
class Machines {
 public:
  /// Scans ZFS and loads the configuration. `cmdline` is the kernel's.
  static Result<Machines> New(const Context& ctx, std::string cmdline, Options options = {});

  /// Scans again, to see what others have done. After a failure the model is what it was.
  Result<> Refresh(const Context& ctx);

  /// Loads the configuration again. After a failure the old one stays.
  Result<> Reload(const Context& ctx);

  const Model& model() const { return model_; }

  /// Whether the system runs on a machine that we manage.
  bool CurrentIsVesk() const { return model_.current && model_.current->IsVesk; }

  Result<const Machine*> GetMachine(std::string_view id) const { return model_.GetMachine(id); }
  std::string List() const { return model_.List(); }

  /// The state dump, already indented.
  std::string MarshalJSON() const { return model_.MarshalJSON(); }

  /// Completes the clone of a booted snapshot, and makes the booted state and its homes the only
  /// ones that mount by themselves. True if that changed what mounts.
  Result<bool> EnsureBoot(const Context& ctx);

  /// After a good boot, makes the booted state the machine's own. True if the boot menu is now out
  /// of date.
  Result<bool> Commit(const Context& ctx);

  /// Dates the current state and its homes as used now. Off a managed machine it does nothing.
  Result<> UpdateLastUsed(const Context& ctx);

  /// Save the current state with its users, or one user's alone. They return the name that was
  /// used, which is made up if `name` is empty. A system save first clears what one of that name
  /// left when it was cut short (unfinished.h).
  Result<std::string> CreateSystemSnapshot(const Context& ctx, std::string name);
  Result<std::string> CreateUserSnapshot(const Context& ctx, const std::string& user,
                                         std::string name);

  /// Removes a system state, or with a user name one of that user's, and all that depends on it.
  /// Unless forced it fails with ErrStateRemovalNeedsConfirmation if that is more than was named.
  /// What the system is running on is never removed. The name of no system state, but of a save
  /// or of a clone's removal that was cut short, clears what that left (unfinished.h).
  Result<> RemoveState(const Context& ctx, const std::string& id, const std::string& user,
                       bool force, bool dry_run);

  /// Removes the states that the retention rules no longer keep, the homes that nothing uses, and
  /// what cut saves left that plainly is ours.
  /// States named by hand go only with `all`. What cannot be removed is logged and left.
  Result<> GC(const Context& ctx, bool all);

  /// Gives the user a home dataset on the current state, or moves the one that the user has.
  Result<> CreateUserData(const Context& ctx, const std::string& user, const std::string& home);
  Result<> ChangeHomeOnUserData(const Context& ctx, const std::string& home,
                                const std::string& new_home);

  /// Unlinks the user from the current state. A home that no other state uses is unmounted, and
  /// with `remove_home` emptied first; a call that ended before that leaves it for the next one.
  Result<> DissociateUser(const Context& ctx, const std::string& user, bool remove_home);

 private:
  Machines(std::string cmdline, zfs::Zfs z, config::VeskConfig conf, Options options);

  /// Rebuilds the model from the cache.
  void refresh(const Context& ctx);

  /// Catches up after a failure, which may have come of a change that someone else made.
  void recover(const Context& ctx);

  /// Keeps the changes of `work` only if it succeeds and the caller is still there. When it
  /// returns, the outcome is final, so what cannot be undone belongs after it.
  Result<> transact(const Context& ctx, const std::function<Result<>(zfs::Transaction&)>& work);

  Result<std::string> createSnapshot(const Context& ctx, std::string name, const std::string& user);
  Result<> moveHome(const Context& ctx, const zfs::Dataset& dataset, const std::string& old_home,
                    const std::string& new_home);

  std::string cmdline_;
  zfs::Zfs z_;
  config::VeskConfig conf_;
  std::shared_ptr<const Nower> time_;
  std::shared_ptr<Mounter> mounter_;
  Model model_;
};

}  // namespace vesk::machines
