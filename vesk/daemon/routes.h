#pragma once

#include <vector>

#include "vesk/rpc/service.h"

namespace vesk::daemon {

class Server;

/// Every call of the protocol, each behind its authorization.
std::vector<rpc::Route> Routes(Server& server);

}  // namespace vesk::daemon
