/*
 * Names the calls of the daemon's service as typed constants. VeskLogClient::Call deduces the
 * request and reply types from the constant, so a request of another type does not compile. The
 * client appends the name to kServicePath, and the dispatcher strips that prefix and looks for the
 * rest among its routes.
 */
#pragma once

#include <string_view>

#include "vesk/rpc/vesk.pb.h"

namespace vesk::rpc {

/// What a method's name is put after to make its path.
inline constexpr std::string_view kServicePath = "/vesk.Vesk/";

/// One call of the service in vesk.proto, with the types of its request and of its replies.
template <class Request, class Reply>
struct Method {
  // Has to match the route's name exactly, or the call fails with kUnimplemented: GC travels as
  // /vesk.Vesk/GC. The view owns nothing, so it needs text that outlives it, such as a literal.
  std::string_view name;
};

// A reply type needs a log() field even when it carries a result, because ClientStream::Recv takes
// a reply with an empty log as the result.
inline constexpr Method<Empty, VersionResponse> kVersion{"Version"};
inline constexpr Method<CreateUserDataRequest, LogResponse> kCreateUserData{"CreateUserData"};
inline constexpr Method<ChangeHomeOnUserDataRequest, LogResponse> kChangeHomeOnUserData{
    "ChangeHomeOnUserData"};
inline constexpr Method<DissociateUserRequest, LogResponse> kDissociateUser{"DissociateUser"};
inline constexpr Method<Empty, PrepareBootResponse> kPrepareBoot{"PrepareBoot"};
inline constexpr Method<Empty, CommitBootResponse> kCommitBoot{"CommitBoot"};
inline constexpr Method<UpdateBootMenuRequest, LogResponse> kUpdateBootMenu{"UpdateBootMenu"};
inline constexpr Method<Empty, LogResponse> kUpdateLastUsed{"UpdateLastUsed"};
inline constexpr Method<SaveSystemStateRequest, CreateSaveStateResponse> kSaveSystemState{
    "SaveSystemState"};
inline constexpr Method<SaveUserStateRequest, CreateSaveStateResponse> kSaveUserState{
    "SaveUserState"};
inline constexpr Method<RemoveSystemStateRequest, LogResponse> kRemoveSystemState{
    "RemoveSystemState"};
inline constexpr Method<RemoveUserStateRequest, LogResponse> kRemoveUserState{"RemoveUserState"};
inline constexpr Method<Empty, DumpStatesResponse> kDumpStates{"DumpStates"};
inline constexpr Method<Empty, LogResponse> kDaemonStop{"DaemonStop"};
inline constexpr Method<LoggingLevelRequest, LogResponse> kLoggingLevel{"LoggingLevel"};
inline constexpr Method<Empty, LogResponse> kRefresh{"Refresh"};
inline constexpr Method<TraceRequest, TraceResponse> kTrace{"Trace"};
inline constexpr Method<Empty, LogResponse> kStatus{"Status"};
inline constexpr Method<Empty, LogResponse> kReload{"Reload"};
inline constexpr Method<GCRequest, LogResponse> kGC{"GC"};
inline constexpr Method<MachineShowRequest, MachineShowResponse> kMachineShow{"MachineShow"};
inline constexpr Method<Empty, MachineListResponse> kMachineList{"MachineList"};

}  // namespace vesk::rpc
