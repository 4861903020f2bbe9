/*
 * Ready-made contents for the Outcome view at the end of a check or an upgrade; Window picks one
 * and hands it to show_outcome. They are compile-time constants, so N_ only marks the texts for
 * translators, and the translation has to be looked up when a text is shown. A field that a
 * constant leaves out keeps the default from Outcome::Content.
 */
#pragma once

#include <glib/gi18n.h>

#include "upgrader/app/views/outcome.h"

namespace upgrader::views {

inline constexpr Outcome::Content kCheckingError{
    .header_title = N_("Error"),
    .icon = "dialog-error-symbolic",
    .heading_markup = N_("<big><b>Sorry, an internal error happened.</b></big>"),
    .body = N_("The upgrader couldn't complete checking the upgrade requirements."),
    .offer = Outcome::Offer::kCheckAgain};

inline constexpr Outcome::Content kUpgradeError{
    .header_title = N_("Error"),
    .icon = "dialog-error-symbolic",
    .heading_markup = N_("<big><b>Sorry, an internal error happened.</b></big>")};

// Shown when the run completed but with_errors() is true, hence the warning icon and a heading
// that still says complete.
inline constexpr Outcome::Content kUpgradeMinorError{
    .header_title = N_("Error"),
    .icon = "dialog-warning-symbolic",
    .heading = N_("Upgrade complete"),
    .body = N_("However, some minor errors occurred during the upgrade process.")};

inline constexpr Outcome::Content kGeneralError{
    .header_title = N_("Error"),
    .icon = "dialog-error-symbolic",
    .heading = N_("An error occurred. Please try again later.")};

inline constexpr Outcome::Content kUpgradeRestart{
    .header_title = N_("Restart required"),
    .icon = "system-restart-symbolic",
    .heading_markup = N_("<b><big>Restart the system to complete the upgrade</big></b>"),
    .body = N_("Please save your work before continuing."),
    .offer = Outcome::Offer::kRestart};

inline constexpr Outcome::Content kUpgradeSuccess{.header_title = N_("Upgrade complete"),
                                                  .icon = "process-completed-symbolic",
                                                  .heading = N_("Upgrade complete"),
                                                  .names_new_system = true};

}  // namespace upgrader::views
