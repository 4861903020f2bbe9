/*
 * Gives the leaf commands of the command table one shared signature, so that each action can be
 * stored in the run field of a Command. Flags and arguments arrive together in Options, and a
 * failure goes back through the Result.
 */
#pragma once

#include "vesk/base/result.h"
#include "vesk/cli/cmdhandler/options.h"

/// What the commands of commands.cpp do. Each is given as many arguments as its row there allows.
namespace vesk::cli::client {

Result<> bootPrepare(const Options& options);
Result<> bootCommit(const Options& options);
Result<> updateBootMenu(const Options& options);
Result<> updateLastUsed(const Options& options);

Result<> show(const Options& options);
Result<> list(const Options& options);

Result<> daemonStop(const Options& options);
Result<> dumpService(const Options& options);
Result<> loggingLevel(const Options& options);
Result<> refresh(const Options& options);
Result<> trace(const Options& options);
Result<> reloadConfig(const Options& options);
Result<> gc(const Options& options);
Result<> daemonStatus(const Options& options);
Result<> getVersion(const Options& options);

Result<> saveState(const Options& options);
Result<> removeState(const Options& options);

// This and changeHomeOnUserData read arguments[0] and arguments[1], relying on their rows for the
// count.
Result<> createUserData(const Options& options);
Result<> changeHomeOnUserData(const Options& options);
Result<> dissociateUser(const Options& options);

}  // namespace vesk::cli::client
