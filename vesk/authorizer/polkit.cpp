#include "vesk/authorizer/polkit.h"

#include <poll.h>
#include <systemd/sd-bus.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <stop_token>

#include "vesk/rpc/event.h"

namespace vesk::authorizer {
namespace {

/// Time enough to type a password; an unanswered dialogue must not keep the daemon alive for ever.
constexpr std::chrono::microseconds kTimeout = std::chrono::minutes(2);

/// How often sd-bus gets to look at that clock.
constexpr int kTickMilliseconds = 1000;

constexpr std::uint32_t kAllowUserInteraction = 1;

using Bus = std::unique_ptr<sd_bus, decltype([](sd_bus* bus) { sd_bus_close_unref(bus); })>;
using BusMessage =
    std::unique_ptr<sd_bus_message, decltype([](sd_bus_message* m) { sd_bus_message_unref(m); })>;

/// sd-bus returns a negated errno.
Result<> checked(int result) {
  if (result < 0) return SystemError(-result);
  return {};
}

Result<Bus> openSystemBus() {
  sd_bus* bus = nullptr;
  if (const int result = sd_bus_open_system(&bus); result < 0) {
    return SystemError("connect", "system bus", -result);
  }
  return Bus(bus);
}

Result<BusMessage> newQuestion(sd_bus* bus, const Subject& subject, const char* action_id) {
  sd_bus_message* raw = nullptr;
  VESK_TRY(checked(sd_bus_message_new_method_call(
      bus, &raw, "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority",
      "org.freedesktop.PolicyKit1.Authority", "CheckAuthorization")));
  BusMessage question(raw);
  VESK_TRY(checked(sd_bus_message_set_allow_interactive_authorization(raw, 1)));

  // The uid must be signed. polkit silently ignores any other type and judges the process by its
  // uid of the moment, which it can change after connecting by running a set-uid program.
  VESK_TRY(checked(sd_bus_message_append(raw, "(sa{sv})", "unix-process", 3,  //
                                         "pid", "u", static_cast<std::uint32_t>(subject.pid),
                                         "start-time", "t", subject.start_time,  //
                                         "uid", "i", static_cast<std::int32_t>(subject.uid))));
  VESK_TRY(
      checked(sd_bus_message_append(raw, "sa{ss}us", action_id, 0, kAllowUserInteraction, "")));
  return question;
}

int keepAnswer(sd_bus_message* answer, void* kept, sd_bus_error* /*error*/) {
  static_cast<BusMessage*>(kept)->reset(sd_bus_message_ref(answer));
  return 1;
}

/// sd_bus_call, but for giving up when the context is cancelled. Do not use the bus after a
/// failure.
Result<BusMessage> call(const Context& ctx, sd_bus* bus, sd_bus_message* question) {
  const auto cancelled = VESK_TRY(rpc::Event::New());
  const std::stop_callback on_cancel(ctx.Token(), [&] { cancelled.Set(); });

  BusMessage answer;
  VESK_TRY(
      checked(sd_bus_call_async(bus, nullptr, question, keepAnswer, &answer, kTimeout.count())));
  while (!answer) {
    if (ctx.Cancelled()) return CancellationError();
    const int processed = sd_bus_process(bus, nullptr);
    VESK_TRY(checked(processed));
    if (processed > 0) continue;
    const auto events = static_cast<short>(sd_bus_get_events(bus));
    std::array<pollfd, 2> watched{{{sd_bus_get_fd(bus), events, 0}, {cancelled.Get(), POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), kTickMilliseconds) < 0 && errno != EINTR) {
      return SystemError(errno);
    }
  }
  if (const sd_bus_error* error = sd_bus_message_get_error(answer.get())) {
    return Error(error->message != nullptr ? error->message : error->name);
  }
  return answer;
}

}  // namespace

Result<bool> CheckAuthorization(const Context& ctx, const Subject& subject, const char* action_id) {
  const Bus bus = VESK_TRY(openSystemBus());
  const BusMessage question = VESK_TRY(newQuestion(bus.get(), subject, action_id));
  const BusMessage answer = VESK_TRY(call(ctx, bus.get(), question.get()));

  int authorized = 0;
  VESK_TRY(checked(sd_bus_message_enter_container(answer.get(), SD_BUS_TYPE_STRUCT, "bba{ss}")));
  VESK_TRY(checked(sd_bus_message_read_basic(answer.get(), SD_BUS_TYPE_BOOLEAN, &authorized)));
  return authorized != 0;
}

Result<> CheckSystemBus() {
  if (const auto bus = openSystemBus(); !bus) return bus.error();
  return {};
}

}  // namespace vesk::authorizer
