/*
 * Binds each protocol call to the action it requires and the handler that does the work. For an
 * incoming message, a route opens a timeline span, asks the authorizer and only then runs the
 * handler, so a refused call takes no request lock and does not reach the model.
 */
#include "vesk/daemon/routes.h"

#include "vesk/daemon/handlers/handlers.h"
#include "vesk/rpc/methods.h"

namespace vesk::daemon {
namespace {

using authorizer::Action;

/// Tells the authorizer on whose states a request acts, if it names a user for that.
template <class Request>
Context withTarget(const Context& ctx, const Request& request) {
  // Decided at compile time by whether the request has a username(): a SaveUserStateRequest for
  // "ann" is authorized with OnUser{"ann"}, while an Empty request keeps its context as it is. A
  // request that names its user through another accessor gets no target.
  if constexpr (requires { request.username(); }) {
    return ctx.With(authorizer::OnUser{request.username()});
  } else {
    return ctx;
  }
}

Result<> authorize(Server& server, const Context& ctx, Action action) {
  // Nested in the span of the call, this shows how much of its time went to the authorizer.
  const Timeline::Span span(server.timeline(), ctx, "authorize");
  return server.authorizer().IsAllowedFromContext(ctx, action);
}

// Request is deduced from both the method and the handler, so a row that pairs them wrongly does
// not compile, unless both take the same type, as the calls with Empty do.
template <class Request, class Reply>
rpc::Route makeRoute(Server& server, rpc::Method<Request, Reply> method, Action action,
                     Result<> (*handler)(const Call&, const Request&)) {
  // The method, action and handler are copied, since these parameters end with makeRoute. The
  // server is held by reference and must outlive its routes.
  const auto serve = [=, &server](const rpc::Call& stream, const auto& message) -> Result<> {
    const Timeline::Span span(server.timeline(), stream.Ctx(), method.name);
    // The cast relies on the message having the type of the default instance that the route
    // carries.
    const auto& request = static_cast<const Request&>(message);
    VESK_TRY(authorize(server, withTarget(stream.Ctx(), request), action));
    // The handler gets the stream's own context; the OnUser target serves the authorization alone.
    return handler(Call(stream, server), request);
  };
  return {method.name, &Request::default_instance(), serve};
}

}  // namespace

std::vector<rpc::Route> Routes(Server& server) {
  using enum Action;
  using namespace handlers;
  const auto route = [&](auto... row) { return makeRoute(server, row...); };
  // clang-format off
  return {
      route(rpc::kVersion,              kAlwaysAllowed, Version),
      route(rpc::kCreateUserData,       kSystemWrite,   CreateUserData),
      route(rpc::kChangeHomeOnUserData, kSystemWrite,   ChangeHomeOnUserData),
      route(rpc::kDissociateUser,       kSystemWrite,   DissociateUser),
      route(rpc::kPrepareBoot,          kSystemWrite,   PrepareBoot),
      route(rpc::kCommitBoot,           kSystemWrite,   CommitBoot),
      route(rpc::kUpdateBootMenu,       kSystemWrite,   UpdateBootMenu),
      route(rpc::kUpdateLastUsed,       kAlwaysAllowed, UpdateLastUsed),
      route(rpc::kSaveSystemState,      kSystemWrite,   SaveSystemState),
      route(rpc::kSaveUserState,        kUserWrite,     SaveUserState),
      route(rpc::kRemoveSystemState,    kSystemWrite,   RemoveSystemState),
      route(rpc::kRemoveUserState,      kUserWrite,     RemoveUserState),
      route(rpc::kDumpStates,           kSystemList,    DumpStates),
      route(rpc::kDaemonStop,           kManageService, DaemonStop),
      route(rpc::kLoggingLevel,         kManageService, LoggingLevel),
      route(rpc::kRefresh,              kManageService, Refresh),
      route(rpc::kTrace,                kManageService, Trace),
      route(rpc::kStatus,               kAlwaysAllowed, Status),
      route(rpc::kReload,               kManageService, Reload),
      route(rpc::kGC,                   kAlwaysAllowed, GC),
      route(rpc::kMachineShow,          kAlwaysAllowed, MachineShow),
      route(rpc::kMachineList,          kAlwaysAllowed, MachineList),
  };
  // clang-format on
}

}  // namespace vesk::daemon
