/*
 * Holds the fixed contents from which `Notice` builds its pages. `N_` only marks a text for the
 * translators, because a `constexpr` value can't call gettext; the lookup happens in `Notice`, so
 * a text without the mark would not be collected for translation. Initialisers have to follow the
 * field order of `Content`, and `inline` lets all includers share one object.
 */
#pragma once

#include <glib/gi18n.h>

#include "upgrader/app/views/notice.h"

namespace upgrader::views {

inline constexpr Notice::Content kAdminUserLogin{
    .picture = "system-users",
    .title = N_("Ask your computer's administrator to log in and upgrade."),
    .body = N_("Your user account doesn't have administrator privileges."),
    .buttons = {Notice::Action::kLogOut}};

// Fills both places: Continue is the suggested button and emits `check_again`, Cancel is plain and
// emits `cancelled`.
inline constexpr Notice::Content kAuthenticationFailed{
    .picture = "dialog-password",
    .title = N_("Sorry, password authentication didn’t work. Please try again."),
    .body = N_("To upgrade Tirel OS, you need to authenticate."),
    .buttons = {Notice::Action::kContinue, Notice::Action::kCancel}};

// The button launches the software updater and then asks this program to quit.
inline constexpr Notice::Content kInstallSoftwareUpdates{
    .picture = "upkeep-center",
    .title = N_("Install software updates to continue."),
    .body = N_("An update to the Tirel OS Upgrader is available."),
    .buttons = {Notice::Action::kOpenUpdater}};

inline constexpr Notice::Content kLiveMode{
    .picture = "system-os-installer",
    .title = N_("Install Tirel OS before upgrading."),
    .body =
        N_("It is only possible to upgrade the system after installing Tirel OS to your computer."),
    .buttons = {Notice::Action::kClose}};

// With `buttons` left out both places are `kNone`, so this notice shows no button.
inline constexpr Notice::Content kNoInternetConnection{
    .picture = "network-disconnected-symbolic",
    .title = N_("Please check your internet connection."),
    .body = N_("Unable to check for available upgrades.")};

// The picture is a file path, where the other notices give a bare name. Without a `body` no second
// label is made, and the button is plain because finding no upgrade calls for no action.
inline constexpr Notice::Content kNoUpgradesAvailable{
    .picture = "/usr/share/tirel-os-upgrader/up-to-date.svg",
    .title = N_("No upgrades available."),
    .buttons = {Notice::Action::kCheckForUpdates}};

inline constexpr Notice::Content kRunAsUser{
    .picture = "system-users",
    .title = N_("Run the upgrader as a normal user."),
    .body = N_("You're attempting to run this upgrader as the root user with sudo or pkexec, which "
               "is not possible."),
    .buttons = {Notice::Action::kClose}};

inline constexpr Notice::Content kUnsupportedDesktopEnvironment{
    .picture = "user-desktop",
    .title = N_("You're using an unsupported desktop environment."),
    .body = N_("Before upgrading the system, please log out and switch to the standard desktop "
               "environment in Tirel OS at the login screen."),
    .buttons = {Notice::Action::kLogOut}};

}  // namespace upgrader::views
