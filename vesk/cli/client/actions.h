#pragma once

#include "vesk/base/result.h"
#include "vesk/cli/cmdhandler/options.h"

/// What the commands of commands.cpp do. Each is given as many arguments as its row there allows.
namespace vesk::cli::client {

Result<> BootPrepare(const Options& options);
Result<> BootCommit(const Options& options);
Result<> UpdateBootMenu(const Options& options);
Result<> UpdateLastUsed(const Options& options);

Result<> Show(const Options& options);
Result<> List(const Options& options);

Result<> DaemonStop(const Options& options);
Result<> DumpService(const Options& options);
Result<> LoggingLevel(const Options& options);
Result<> Refresh(const Options& options);
Result<> Trace(const Options& options);
Result<> ReloadConfig(const Options& options);
Result<> GC(const Options& options);
Result<> DaemonStatus(const Options& options);
Result<> GetVersion(const Options& options);

Result<> SaveState(const Options& options);
Result<> RemoveState(const Options& options);

Result<> CreateUserData(const Options& options);
Result<> ChangeHomeOnUserData(const Options& options);
Result<> DissociateUser(const Options& options);

}  // namespace vesk::cli::client
