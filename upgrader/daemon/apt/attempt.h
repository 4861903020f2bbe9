#pragma once

#include <glibmm/error.h>
#include <sigc++/trackable.h>

#include <string>

#include "upgrader/common/event.h"
#include "upgrader/daemon/apt/service.h"
#include "upgrader/daemon/apt/transaction.h"

namespace upgrader::daemon::apt {

/// A failure that another attempt may not meet: a time-out, or a download that broke.
struct TransientError : Glib::Error {
  explicit TransientError(const Glib::Error& cause) : Glib::Error(cause) {}
};

/// One try of a Transaction: it has the service create a transaction, and follows that to its end.
/// Used once. The arguments, the observer and the timer must outlive it.
///
/// A run that the service has said nothing of for an hour has failed: no step of a package's
/// scripts is that long silent, even on a slow machine.
class Attempt : public sigc::trackable {
 public:
  Attempt(const char* method, const common::Variant& arguments, const Observer& observer,
          const common::Timer& timer)
      : method_(method), arguments_(arguments), observer_(observer), timer_(timer) {}
  Attempt(const Attempt&) = delete;
  Attempt& operator=(const Attempt&) = delete;
  ~Attempt() { silence_.disconnect(); }

  common::Task<Report> simulate();
  common::Task<Report> run();

 private:
  common::Task<> create_and_call(const char* verb);

  // Setting `end_` destroys the attempt, so it is the last thing that each of these does.
  void on_signal(const Glib::ustring& sender, const Glib::ustring& name,
                 const Glib::VariantContainerBase& arguments);
  void on_property_changed(const std::string& property, const common::Variant& value);
  void on_config_file_conflict(const std::string& old_config, const std::string& new_config);
  void on_finished(const std::string& exit_state);
  void on_owner_changed();
  /// Restarts the count of the run's silence.
  void heard();

  const char* method_;
  const common::Variant& arguments_;
  const Observer& observer_;
  const common::Timer& timer_;
  bool is_run_ = false;
  sigc::connection silence_;
  Proxy transaction_;
  Report report_;
  std::string error_code_ = "error-unknown";
  std::string error_details_ = "The package service gave no reason";
  common::Event<> end_;
  common::TaskScope calls_;
};

}  // namespace upgrader::daemon::apt
