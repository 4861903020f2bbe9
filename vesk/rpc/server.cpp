/*
 * Runs a poll loop that accepts connections, hands each the shared dispatcher, and drops those
 * that have closed. Serve runs the loop, then closes the listener and the dispatcher, then drains
 * what callers have still to read. The connection list has no lock, so it belongs to the thread in
 * Serve; Stop reaches that thread through the event alone.
 */
#include "vesk/rpc/server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>

#include "vesk/log/log.h"
#include "vesk/rpc/outbox.h"
#include "vesk/rpc/unix_socket.h"

namespace vesk::rpc {
namespace {

using namespace std::chrono_literals;

constexpr auto kForever = -1ms;
constexpr auto kPause = 100ms;

bool isShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

Result<std::unique_ptr<Server>> RegisterServer(Service service) {
  return std::make_unique<Server>(std::move(service), VESK_TRY(Event::New()));
}

Result<> Server::Serve(Descriptor listener) {
  // The outcome is kept rather than returned at once, so a loop that failed goes through the same
  // shutdown as one that was stopped.
  Result<> served = acceptUntilStopped(listener.Get());
  listener = Descriptor();
  dispatcher_.Close();
  drain();
  return served;
}

Result<> Server::acceptUntilStopped(int listener) {
  VESK_TRY(SetNonBlocking(listener));
  for (;;) {
    const Wakeup wakeup = VESK_TRY(wait(listener, stop_.Get(), kForever));
    if (wakeup == Wakeup::kStop) return {};
    if (wakeup == Wakeup::kConnection) VESK_TRY(accept(listener));
  }
}

Result<> Server::accept(int listener) {
  Descriptor socket(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!socket) {
    const int error = errno;
    if (error == EAGAIN || error == EINTR || error == ECONNABORTED) return {};
    if (!isShortage(error)) return SystemError("accept", SocketAddress(listener), error);
    // The connection not accepted keeps the listener readable, so polling it again at once would
    // spin. This waits without the listener, for at most 100 ms.
    if (!makeRoom()) std::ignore = wait(-1, stop_.Get(), kPause);
    return {};
  }

  // The call quota keeps the busy connections of other users below the limit, so if there is no
  // room it is root that fills it.
  if (connections_.size() >= kMaxConnections) makeRoom();
  if (auto connection = Connection::Open(std::move(socket), dispatcher_)) {
    connections_.push_back(*std::move(connection));
  } else {
    log::Warningf({}, "Dropping a connection: %v", connection.error());
    makeRoom();
  }
  return {};
}

/// Drops the oldest idle connection of whoever holds the most, if there is one.
bool Server::makeRoom() {
  std::map<uid_t, int> held;
  for (const auto& connection : connections_) ++held[connection->Uid()];

  auto victim = connections_.end();
  for (auto at = connections_.begin(); at != connections_.end(); ++at) {
    if ((*at)->HasCalls()) continue;
    // Strictly more, so among equals the older one stays the victim. Busy connections count too:
    // if one user holds five with one idle, and another three idle ones, the first user's idle one
    // goes.
    if (victim == connections_.end() || held[(*at)->Uid()] > held[(*victim)->Uid()]) victim = at;
  }
  if (victim == connections_.end()) return false;
  connections_.erase(victim);
  return true;
}

void Server::drain() {
  const auto deadline = std::chrono::steady_clock::now() + Outbox::kReadingTime;
  // One pause follows the last write: a client whose own write fails reads no further.
  for (bool writing = true; writing && !connections_.empty();) {
    writing = std::ranges::any_of(connections_, &Connection::HasCalls) &&
              std::chrono::steady_clock::now() < deadline;
    std::ignore = wait(-1, -1, kPause);
  }
  connections_.clear();
}

Result<Server::Wakeup> Server::wait(int listener, int stop, std::chrono::milliseconds timeout) {
  std::vector<pollfd> watched;
  // No events are asked for, but poll reports a hang-up or an error regardless, and that is how a
  // closed connection shows.
  for (const auto& connection : connections_) watched.push_back({connection->Socket(), 0, 0});
  watched.push_back({listener, POLLIN, 0});
  watched.push_back({stop, POLLIN, 0});
  if (poll(watched.data(), watched.size(), static_cast<int>(timeout.count())) < 0) {
    if (errno == EINTR) return Wakeup::kNothing;
    return SystemError(errno);
  }

  const std::size_t count = connections_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Indexes into both vectors agree only while nothing is erased, so closed connections are
    // emptied here and removed together afterwards.
    if (watched[i].revents != 0) connections_[i].reset();
  }
  std::erase(connections_, nullptr);

  // Stop is looked at before the listener, so a stream of new connections cannot put it off. The
  // old count still indexes the watched list, though connections_ may have shrunk.
  if (watched[count + 1].revents != 0) return Wakeup::kStop;
  return watched[count].revents != 0 ? Wakeup::kConnection : Wakeup::kNothing;
}

}  // namespace vesk::rpc
