/*
 * Copies the arguments of the userdata commands into requests and lets the daemon do the work.
 */
#include "vesk/cli/client/actions.h"
#include "vesk/cli/client/connection.h"

namespace vesk::cli::client {

Result<> createUserData(const Options& options) {
  CreateUserDataRequest request;
  // The Exactly(2) of the create row guarantees both arguments.
  request.set_user(options.arguments[0]);
  request.set_homepath(options.arguments[1]);
  return Connection().Tell(rpc::kCreateUserData, request);
}

Result<> changeHomeOnUserData(const Options& options) {
  ChangeHomeOnUserDataRequest request;
  request.set_home(options.arguments[0]);
  // Old home first, new home second; swapping them would ask for the opposite rename.
  request.set_newhome(options.arguments[1]);
  return Connection().Tell(rpc::kChangeHomeOnUserData, request);
}

Result<> dissociateUser(const Options& options) {
  DissociateUserRequest request;
  request.set_user(options.arguments[0]);
  request.set_removehome(options.remove_home);
  return Connection().Tell(rpc::kDissociateUser, request);
}

}  // namespace vesk::cli::client
