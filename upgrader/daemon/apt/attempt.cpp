/*
 * Has the package service create a transaction, starts it, and turns its signals into a report,
 * progress and an end. `simulate` and `run` spawn the call into `calls_` and then wait on `end_`,
 * which the call, the signal handlers or the silence timeout settle. A simulation ends with the
 * reply to its call, a run with the "Finished" signal. The handlers are connected before the verb
 * is called, so that no early signal is missed.
 */
#include "upgrader/daemon/apt/attempt.h"

#include <glibmm/main.h>

#include "upgrader/common/error.h"
#include "upgrader/common/log.h"

namespace upgrader::daemon::apt {
namespace {

using common::Task;
using common::unpack;

// A time-out can come from GIO's own wait or as an error from the bus, so both domains are asked.
bool is_timeout_error(const Glib::Error& error) {
  return error.matches(G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
         error.matches(G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) ||
         error.matches(G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
         error.matches(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
}

constexpr std::chrono::hours kSilenceLimit(1);

bool is_download_failure(const std::string& code) {
  return code == "error-repo-download-failed" || code == "error-package-download-failed";
}

/// Calls the handler with a signal's arguments, unless they are not of the types that it takes.
template <typename... Arguments>
void deliver(GVariant* arguments, Attempt* attempt, void (Attempt::*handler)(const Arguments&...)) {
  if (const auto values = unpack<std::tuple<Arguments...>>(arguments)) {
    std::apply(std::bind_front(handler, attempt), *values);
  }
}

}  // namespace

Task<Report> Attempt::simulate() {
  calls_.spawn(create_and_call("Simulate"));
  co_await end_;
  co_return report_;
}

Task<Report> Attempt::run() {
  // Set before the spawn, which already runs the call up to its first wait; the call and the
  // handlers choose by it.
  is_run_ = true;
  // The count starts before the service has said anything, so that a run which never hears a
  // signal ends too.
  heard();
  // The end is awaited apart from the call: "Finished" may come before the reply.
  calls_.spawn(create_and_call("Run"));
  co_await end_;
  observer_.progress_changed(1);
  co_return report_;
}

Task<> Attempt::create_and_call(const char* verb) {
  try {
    transaction_ = co_await create_transaction(method_, arguments_, timer_);
    transaction_->signal_signal().connect(sigc::mem_fun(*this, &Attempt::on_signal));
    transaction_->property_g_name_owner().signal_changed().connect(
        sigc::mem_fun(*this, &Attempt::on_owner_changed));
    co_await call(transaction_, verb, common::pack(), timer_);
    // For a run the reply settles nothing: `on_finished` decides how it ended.
    if (!is_run_) end_.set();
  } catch (const Glib::Error& error) {
    if (is_timeout_error(error)) {
      end_.fail(TransientError(error));
    } else {
      end_.fail(error);
    }
  }
}

void Attempt::on_signal(const Glib::ustring& /*sender*/, const Glib::ustring& name,
                        const Glib::VariantContainerBase& arguments) {
  // GLib's getters take a non-const pointer even where they only read.
  auto* values = const_cast<GVariant*>(arguments.gobj());
  // Whatever its name, a signal shows that the service is alive, even if its arguments are then
  // ignored.
  if (is_run_) heard();
  if (name == "PropertyChanged") {
    deliver(values, this, &Attempt::on_property_changed);
  } else if (name == "ConfigFileConflict") {
    deliver(values, this, &Attempt::on_config_file_conflict);
  } else if (name == "Finished" && is_run_) {
    deliver(values, this, &Attempt::on_finished);
  }
}

void Attempt::on_property_changed(const std::string& property, const common::Variant& value) {
  observer_.property_changed(property, value.get());
  if (property == "Progress") {
    const auto percent = unpack<std::int32_t>(value.get());
    // 45 reaches the observer as 0.45, while 100 is held back: `run` reports 1 itself once the end
    // has come.
    if (percent && *percent < 100) observer_.progress_changed(*percent / 100.0);
  } else if (property == "Dependencies") {
    using List = std::vector<std::string>;
    // The seven lists fill the members of `Dependencies` by position, so the order of those
    // members matters. A value of another shape leaves the report as it was.
    if (auto lists = unpack<std::tuple<List, List, List, List, List, List, List>>(value.get())) {
      report_.dependencies = std::make_from_tuple<Dependencies>(std::move(*lists));
    }
  } else if (property == "Space") {
    report_.space_required = unpack<std::int64_t>(value.get()).value_or(report_.space_required);
  } else if (property == "Download") {
    report_.download_required =
        unpack<std::int64_t>(value.get()).value_or(report_.download_required);
  } else if (property == "Error") {
    if (const auto error = unpack<std::tuple<std::string, std::string>>(value.get())) {
      // Kept for `on_finished`, because "Finished" brings only the exit state.
      std::tie(error_code_, error_details_) = *error;
    }
  }
}

void Attempt::on_config_file_conflict(const std::string& old_config,
                                      const std::string& /*new_config*/) {
  try {
    // This call blocks the main loop until the service answers or the deadline passes. The answer
    // is "replace" for each conflict, since nobody is asked.
    const common::Variant reply(common::checked(
        g_dbus_proxy_call_sync, transaction_->gobj(), "ResolveConfigFileConflict",
        common::pack(old_config, std::string("replace")).get(), G_DBUS_CALL_FLAGS_NONE,
        static_cast<int>(timer_.deadline(kReplyTimeout).count()), nullptr));
  } catch (const Glib::Error& error) {
    end_.fail(error);
  }
}

void Attempt::on_finished(const std::string& exit_state) {
  // If no "Error" property came before, this reads "error-unknown: The package service gave no
  // reason".
  const auto failure = common::io_error(G_IO_ERROR_FAILED, error_code_ + ": " + error_details_);
  if (exit_state == "exit-success") {
    end_.set();
  } else if (exit_state == "exit-cancelled") {
    end_.fail(common::io_error(G_IO_ERROR_CANCELLED, "Apt transaction cancelled"));
  } else if (exit_state == "exit-failed" && is_download_failure(error_code_)) {
    end_.fail(TransientError(failure));
  } else if (exit_state == "exit-failed") {
    end_.fail(failure);
  } else if (exit_state != "exit-unfinished") {
    // An unknown state ends nothing: the run waits on for another signal or the silence limit.
    common::log_warning("Unknown Apt exit state: " + exit_state);
  }
}

void Attempt::heard() {
  // Otherwise the earlier timeout would stay armed and fail a run that has been heard since.
  silence_.disconnect();
  const auto limit = timer_.deadline(kSilenceLimit);
  // A copy of the event, which outlives the attempt that its failure ends.
  silence_ = Glib::signal_timeout().connect(
      [end = end_, limit] {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
        end.fail(common::io_error(G_IO_ERROR_TIMED_OUT,
                                  "The package service has said nothing of the transaction in " +
                                      std::to_string(seconds) + " s"));
        return false;
      },
      static_cast<unsigned>(limit.count()));
}

void Attempt::on_owner_changed() {
  // Whoever owns the name now knows nothing of this transaction. A simulation needs no watching:
  // the bus answers its call with an error.
  if (!is_run_) return;
  end_.fail(common::io_error(G_IO_ERROR_FAILED, "The package service has left the bus"));
}

}  // namespace upgrader::daemon::apt
