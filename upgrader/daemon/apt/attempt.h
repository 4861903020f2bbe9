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
/// Used once. The arguments and the observer must outlive it.
class Attempt : public sigc::trackable {
 public:
  Attempt(const char* method, const common::Variant& arguments, const Observer& observer)
      : method_(method), arguments_(arguments), observer_(observer) {}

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

  const char* method_;
  const common::Variant& arguments_;
  const Observer& observer_;
  bool is_run_ = false;
  Proxy transaction_;
  Report report_;
  std::string error_code_ = "error-unknown";
  std::string error_details_ = "The package service gave no reason";
  common::Event<> end_;
  common::TaskScope calls_;
};

}  // namespace upgrader::daemon::apt
