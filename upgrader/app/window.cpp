/*
 * Drives the upgrade as a chain of views, one on show at a time. start rules out sessions that
 * cannot upgrade; then the steps lead from the search through the choice, the instructions, the
 * requirements and the consent to the run and its outcome. A step calls switch_view, connects the
 * new view's signals to the steps that may follow, and only then starts the view's work. services_
 * exists once start has passed its first two tests, and upgrade_ from the arrival of the
 * instructions until a cancel or quit.
 */
#include "upgrader/app/window.h"

#include "upgrader/app/backend/session_checks.h"
#include "upgrader/app/views/action_required.h"
#include "upgrader/app/views/available_upgrades.h"
#include "upgrader/app/views/checking.h"
#include "upgrader/app/views/normal_minimal_installation.h"
#include "upgrader/app/views/notices.h"
#include "upgrader/app/views/outcomes.h"
#include "upgrader/app/views/ready.h"
#include "upgrader/app/views/upgrading.h"

namespace upgrader {

using common::Task;

template <typename View, typename... Arguments>
View& Window::switch_view(Arguments&&... arguments) {
  // The new view is complete before the assignment destroys the old one, so its constructor can
  // still read arguments that belong to the old view. The old view leaves the viewport as it is
  // destroyed, which makes room for the next add: a viewport holds a single child.
  view_ = std::make_unique<View>(std::forward<Arguments>(arguments)...);
  viewport_.add(*view_);
  // Otherwise the new view would open at the old one's scroll position.
  scroller_.get_vadjustment()->set_value(0);
  scroller_.show_all();
  header_bar_.show_all();
  set_deletable(view_->is_deletable());
  return static_cast<View&>(*view_);
}

// The viewport takes the scroller's adjustments, so scroller_ has to be declared before viewport_.
Window::Window(Glib::RefPtr<Gio::Settings> settings, backend::ToolkitInhibition inhibition)
    : settings_(std::move(settings)),
      viewport_(scroller_.get_hadjustment(), scroller_.get_vadjustment()) {
  set_title(_("Upgrade Tirel OS"));
  set_icon_name("tirel-os-upgrader");
  set_position(Gtk::WIN_POS_CENTER);
  set_resizable(false);
  set_default_size(500, 450);

  header_bar_.set_title(get_title());
  set_titlebar(header_bar_);
  viewport_.set_shadow_type(Gtk::SHADOW_NONE);
  viewport_.set_focus_vadjustment(scroller_.get_vadjustment());
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // A bar that hides itself would give no sign of what a long view has further down.
  scroller_.set_overlay_scrolling(false);
  scroller_.add(viewport_);
  add(scroller_);

  start(std::move(inhibition));
}

// The live session is tested before root, so root in a live session sees kLiveMode. Both notices
// leave services_ empty, which report_and_quit allows for.
void Window::start(backend::ToolkitInhibition inhibition) {
  if (backend::is_live_session()) {
    show_notice(views::kLiveMode);
  } else if (backend::is_root()) {
    show_notice(views::kRunAsUser);
  } else {
    services_.emplace(std::move(inhibition));
    if (!services_->version.is_supported_desktop_environment()) {
      show_notice(views::kUnsupportedDesktopEnvironment);
    } else if (!services_->network.available()) {
      wait_for_network();
    } else {
      check_for_upgrades();
    }
  }
}

void Window::wait_for_network() {
  show_notice(views::kNoInternetConnection);
  const auto on_change = [this] {
    if (services_->network.available()) check_for_upgrades();
  };
  // The connection ends with the notice, so later changes of the network start nothing.
  services_->network.on_network_changed(sigc::track_obj(on_change, *view_));
}

void Window::check_for_upgrades() {
  auto& view = switch_view<views::CheckingForUpgrades>(
      *services_, settings_->get_boolean("show-test-upgrades"));
  view.authentication_failed.connect(
      [this] { authentication_failed(&Window::check_for_upgrades, &Window::on_quit_app); });
  view.error_occurred.connect([this] { show_outcome(views::kGeneralError); });
  view.update_required.connect([this] { show_notice(views::kInstallSoftwareUpdates); });
  view.no_upgrades_available.connect([this] {
    show_notice(views::kNoUpgradesAvailable)
        .name_current_system(services_->version.from_version_name());
  });
  view.upgrades_available.connect([this](const auto& options) {
    // Kept so that select_upgrade can show the list again after a cancel without a new search.
    all_options_ = options;
    select_upgrade();
  });
  view.run_checks();
}

void Window::select_upgrade() {
  auto& view = switch_view<views::AvailableUpgrades>(
      header_bar_, services_->version.from_version_name(), all_options_);
  view.upgrade_selected.connect([this](const auto& options) { on_upgrade_selected(options); });
}

// Takes the options by value, because the next switch_view destroys the view that emitted them.
// Two options lead to a choice between them, a single one goes straight on; the list must not be
// empty, as front() is read.
void Window::on_upgrade_selected(backend::UpgradeOptions options) {
  if (!services_->admin.is_admin()) {
    show_notice(views::kAdminUserLogin);
  } else if (options.size() > 1) {
    select_normal_or_minimal(std::move(options));
  } else {
    get_upgrade_instructions(options.front());
  }
}

void Window::select_normal_or_minimal(backend::UpgradeOptions options) {
  auto& view = switch_view<views::NormalMinimalInstallation>(header_bar_, std::move(options));
  view.option_selected.connect([this](const auto& option) { get_upgrade_instructions(option); });
  view.go_back.connect([this] { select_upgrade(); });
}

void Window::get_upgrade_instructions(backend::UpgradeOption option) {
  auto& view = switch_view<views::GettingUpgradeInstructions>(header_bar_, *services_, option);
  // The handler keeps its own copy of option, since it runs after this method has returned.
  // upgrade_ has to be set before check_requirements, which hands it to the next view.
  view.received_instructions.connect([this, option](const auto& response) {
    upgrade_ = std::make_unique<backend::Upgrade>(*services_, option, response);
    check_requirements();
  });
  view.error_occurred.connect([this] { show_outcome(views::kGeneralError); });
  view.get_upgrade_instructions();
}

void Window::check_requirements() {
  // After a failed check the title would go on saying "Error".
  header_bar_.set_title(_("Upgrade Tirel OS"));
  // If either is missing, ActionRequired comes at once with empty findings, and the system checks
  // are not started.
  if (!services_->network.available() || !services_->power.plugged_in()) {
    return action_required({}, {});
  }
  auto& view = switch_view<views::CheckingSystemReady>(header_bar_, *upgrade_);
  view.authentication_failed.connect(
      [this] { authentication_failed(&Window::check_requirements, &Window::cancel_upgrade); });
  view.read_only.connect([this](const auto& read_only) { action_required(read_only, {}); });
  view.space_needed.connect([this](const auto& space) { action_required({}, space); });
  view.checks_error.connect([this] { checks_error(); });
  view.checks_passed.connect([this](const auto& checks) { upgrade_ready(checks); });
  view.run_checks();
}

void Window::action_required(const backend::ReadOnly& read_only,
                             const backend::SpaceNeeded& space) {
  auto& view = switch_view<views::ActionRequired>(*this, header_bar_, *services_, *upgrade_,
                                                  read_only, space);
  view.cancelled.connect([this] { cancel_upgrade(); });
  view.check_again.connect([this] { check_requirements(); });
}

void Window::checks_error() {
  show_outcome(views::kCheckingError).check_again.connect([this] { check_requirements(); });
}

void Window::upgrade_ready(const backend::ChecksPassed& checks) {
  auto& view = switch_view<views::Ready>(header_bar_, *upgrade_, checks);
  view.cancelled.connect([this] { cancel_upgrade(); });
  view.confirm_upgrade.connect([this] { run_upgrade(); });
}

void Window::run_upgrade() {
  auto& view = switch_view<views::Upgrading>(header_bar_, *upgrade_);
  // A retry after a failed authentication comes back to this method and runs the same upgrade_
  // once more.
  view.authentication_failed.connect(
      [this] { authentication_failed(&Window::run_upgrade, &Window::cancel_upgrade); });
  view.upgrade_failed.connect([this] { show_outcome(views::kUpgradeError); });
  view.upgrade_complete.connect([this] { upgrade_complete(); });
  view.run();
}

void Window::upgrade_complete() {
  if (upgrade_->with_errors()) {
    show_outcome(views::kUpgradeMinorError);
  } else {
    show_outcome(upgrade_->restart_required() ? views::kUpgradeRestart : views::kUpgradeSuccess);
  }
}

void Window::cancel_upgrade() {
  // The report can take a while, and the attempt must not be started in the meantime.
  view_->set_sensitive(false);
  header_bar_.disable_buttons();
  tasks_.spawn(report_and_select_again());
}

Task<> Window::report_and_select_again() {
  co_await upgrade_->cancel();
  select_upgrade();
  // Only now, since select_upgrade first replaces the view that may still refer to the attempt.
  upgrade_.reset();
}

void Window::on_quit_app() {
  // While an attempt is running the request is dropped and the window stays.
  if (is_quitting() || (upgrade_ && upgrade_->is_running())) return;
  hide();
  // Without its view, a password that is typed late cannot start the daemon behind the user's back.
  view_.reset();
  // Earlier tasks, such as a pending report_and_select_again, are cancelled before report_and_quit
  // joins the same scope.
  tasks_.cancel();
  tasks_.spawn(report_and_quit());
}

Task<> Window::report_and_quit() {
  // services_ is empty after the notice for a live session or for root, and upgrade_ is null
  // before the instructions arrive and after a cancel.
  if (services_) services_->inhibitor.uninhibit();
  if (upgrade_) co_await upgrade_->report_status();
  upgrade_.reset();
  quit_app.emit();
}

bool Window::on_delete_event(GdkEventAny* /*event*/) {
  on_quit_app();
  // True stops GTK from destroying the window, so the report can finish, and a close during a
  // running upgrade has no effect.
  return true;
}

void Window::authentication_failed(Step again, Step cancel) {
  // A Notice is not given the header bar, so buttons of the view before would otherwise stay.
  header_bar_.clear();
  auto& notice = show_notice(views::kAuthenticationFailed);
  notice.check_again.connect(sigc::mem_fun(*this, again));
  notice.cancelled.connect(sigc::mem_fun(*this, cancel));
}

views::Notice& Window::show_notice(const views::Notice::Content& content) {
  auto& notice = switch_view<views::Notice>(content);
  notice.quit_app.connect([this] { on_quit_app(); });
  return notice;
}

views::Outcome& Window::show_outcome(const views::Outcome::Content& content) {
  // upgrade_.get() is null if the search for upgrades fails, as no attempt exists yet. services_
  // must be set, so start shows its early refusals as notices instead.
  auto& outcome =
      switch_view<views::Outcome>(content, header_bar_, services_->inhibitor, upgrade_.get());
  outcome.quit_app.connect([this] { on_quit_app(); });
  return outcome;
}

}  // namespace upgrader
