#pragma once

#include "vesk/daemon/server.h"
#include "vesk/rpc/service.h"
#include "vesk/rpc/vesk.pb.h"

namespace vesk::daemon {

/// An authorized call, and its way to the model.
class Call : public rpc::Call {
 public:
  Call(const rpc::Call& call, Server& server) : rpc::Call(call), server_(server) {}

  Server& server() const { return server_; }

  auto LockForReading() const { return server_.RWRequest().Read(Ctx()); }
  auto LockForWriting() const { return server_.RWRequest().Write(Ctx()); }

 private:
  Server& server_;
};

/// One function a call. A result that cannot be sent is no failure of a call whose work is done.
namespace handlers {

// boot.cpp
Result<> PrepareBoot(const Call& call, const Empty& request);
Result<> CommitBoot(const Call& call, const Empty& request);
Result<> UpdateBootMenu(const Call& call, const UpdateBootMenuRequest& request);
Result<> UpdateLastUsed(const Call& call, const Empty& request);

/// Regenerates the boot menu. The caller holds the request lock for writing.
Result<> updateBootMenu(const Context& ctx);

// state.cpp
Result<> SaveSystemState(const Call& call, const SaveSystemStateRequest& request);
Result<> SaveUserState(const Call& call, const SaveUserStateRequest& request);
Result<> RemoveSystemState(const Call& call, const RemoveSystemStateRequest& request);
Result<> RemoveUserState(const Call& call, const RemoveUserStateRequest& request);
Result<> GC(const Call& call, const GCRequest& request);

// userdata.cpp
Result<> CreateUserData(const Call& call, const CreateUserDataRequest& request);
Result<> ChangeHomeOnUserData(const Call& call, const ChangeHomeOnUserDataRequest& request);
Result<> DissociateUser(const Call& call, const DissociateUserRequest& request);

// machine.cpp
Result<> MachineShow(const Call& call, const MachineShowRequest& request);
Result<> MachineList(const Call& call, const Empty& request);
Result<> DumpStates(const Call& call, const Empty& request);

// service.cpp
Result<> Version(const Call& call, const Empty& request);
Result<> Status(const Call& call, const Empty& request);
Result<> Refresh(const Call& call, const Empty& request);
Result<> Reload(const Call& call, const Empty& request);
Result<> LoggingLevel(const Call& call, const LoggingLevelRequest& request);
Result<> Trace(const Call& call, const TraceRequest& request);
Result<> DaemonStop(const Call& call, const Empty& request);

}  // namespace handlers
}  // namespace vesk::daemon
