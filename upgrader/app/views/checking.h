#pragma once

#include "upgrader/app/backend/upgrade.h"
#include "upgrader/app/views/view.h"
#include "upgrader/app/widgets/header_bar.h"
#include "upgrader/common/task.h"

/// The views that show a spinner while they find something out. The work ends with its view.
namespace upgrader::views {

class Checking : public View {
 protected:
  explicit Checking(const Glib::ustring& text);

  common::TaskScope tasks_;
};

/// Asks the daemon whether the upgrader is current, then the web service for the upgrades.
class CheckingForUpgrades : public Checking {
 public:
  CheckingForUpgrades(backend::Services& services, bool show_test_upgrades);

  void run_checks() { tasks_.spawn(check_for_updates()); }

  widgets::Signal<void()> authentication_failed;
  widgets::Signal<void()> error_occurred;
  widgets::Signal<void()> update_required;
  widgets::Signal<void()> no_upgrades_available;
  widgets::Signal<void(const backend::UpgradeOptions&)> upgrades_available;

 private:
  common::Task<> check_for_updates();
  common::Task<> get_upgrades();

  backend::Services& services_;
  const bool show_test_upgrades_;
};

/// Asks the web service for the instructions of the chosen option, with which an attempt begins.
class GettingUpgradeInstructions : public Checking {
 public:
  GettingUpgradeInstructions(widgets::HeaderBar& header_bar, backend::Services& services,
                             backend::UpgradeOption option);

  void get_upgrade_instructions() { tasks_.spawn(get_instructions()); }
  bool is_deletable() const override { return false; }

  widgets::Signal<void()> error_occurred;
  widgets::Signal<void(const backend::UpgradeInstructionsResponse&)> received_instructions;

 private:
  common::Task<> get_instructions();

  backend::Services& services_;
  const backend::UpgradeOption option_;
};

/// Has the attempt check its requirements, and relays what it finds.
class CheckingSystemReady : public Checking {
 public:
  CheckingSystemReady(widgets::HeaderBar& header_bar, backend::Upgrade& upgrade);

  void run_checks();
  bool is_deletable() const override { return false; }

  widgets::Signal<void()> authentication_failed;
  widgets::Signal<void(const backend::ReadOnly&)> read_only;
  widgets::Signal<void(const backend::SpaceNeeded&)> space_needed;
  widgets::Signal<void()> checks_error;
  widgets::Signal<void(const backend::ChecksPassed&)> checks_passed;

 private:
  backend::Upgrade& upgrade_;
};

}  // namespace upgrader::views
