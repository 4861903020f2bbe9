"""Each notice, reached by its real cause."""

import re
from pathlib import Path

import pytest
from rig import run, wait_for
from upgrader_desktop import GNOME, LOGIND_USER, XFCE


def test_a_live_session_is_noticed_before_root_is(log_in, tmp_path):
    root = log_in("root")
    (tmp_path / "cmdline").write_text("quiet root=/dev/sr0 xboot=live-image\n")
    run("mount", "--bind", tmp_path / "cmdline", "/proc/cmdline")
    live = root.open_upgrader()
    run("umount", "/proc/cmdline")
    live.see("Install Tirel OS before upgrading.")
    live.press("Close")
    live.program.wait()

    installed = root.open_upgrader()
    installed.see("Run the upgrader as a normal user.")
    installed.press("Close")
    installed.program.wait()


@pytest.mark.parametrize("services, expected", [
    ([GNOME, XFCE], ("Logout", 0)),
    ([XFCE, LOGIND_USER], ("Logout", True, True)),
    ([LOGIND_USER], ("Terminate",)),
])
def test_an_unsupported_desktop_logs_out_by_the_first_way_there_is(log_in, web, services, expected):
    session = log_in(desktop="KDE")
    first, *others = map(session.stand_in, services)
    upgrader = session.open_upgrader()
    upgrader.see("You're using an unsupported desktop environment.")
    upgrader.press("Log Out")
    assert wait_for(lambda: first.calls, "the log-out") == [expected]
    upgrader.see("You're using an unsupported desktop environment.")
    assert not any(other.calls for other in others)
    assert not web.requests


def test_the_check_starts_once_when_the_network_comes(session, web):
    run("ip", "route", "del", "default")
    upgrader = session.open_upgrader()
    upgrader.see("Please check your internet connection.")
    assert not upgrader.buttons()
    run("ip", "route", "add", "default", "dev", "lo")
    upgrader.choose("Tirel OS 9")
    upgrader.see("Installation type")

    run("ip", "route", "add", "192.0.2.0/24", "dev", "lo")
    upgrader.press("Back")
    upgrader.see("Available Upgrades")
    assert len(web.requests) == 1


def test_a_newer_upgrader_comes_first(session, web, install_application):
    updater_started = install_application("upkeep-center")
    updates = Path("/etc/apt/sources.list.d/updates.list")
    updates.write_text("deb http://packages.tirel.example/stable ulmar-updates main\n")
    upgrader = session.open_upgrader()
    upgrader.see("Install software updates to continue.")
    updates.unlink()
    upgrader.press("Open Software Updater")
    updater_started()
    upgrader.program.wait()
    assert not web.requests


def test_no_upgrades_leads_to_the_software_updater(session, web, install_application):
    updater_started = install_application("upkeep-center")
    web.options = [{"code": "10", "name": "Tirel OS 10", "beta": True}]
    upgrader = session.open_upgrader()
    upgrader.see("No upgrades available.")
    assert upgrader.texts() == ["You're using Tirel OS 8.", "No upgrades available."]
    upgrader.press("Check for Software Updates")
    updater_started()
    upgrader.program.wait()


def test_a_standard_user_sees_the_upgrades_but_cannot_start_one(log_in, web):
    session = log_in("bob")
    gnome = session.stand_in(GNOME)
    upgrader = session.open_upgrader()
    upgrader.choose("Tirel OS 9")
    upgrader.see("Ask your computer's administrator to log in and upgrade.")
    upgrader.press("Log Out")
    assert wait_for(lambda: gnome.calls, "the log-out") == [("Logout", 0)]
    assert len(web.requests) == 1


def test_a_refused_updates_check_can_be_given_up_or_tried_again(session, polkit):
    polkit("check_for_updates", "auth_self")
    upgrader = session.open_upgrader()
    upgrader.see("To upgrade Tirel OS, you need to authenticate.")
    upgrader.press("Cancel")
    upgrader.program.wait()

    upgrader = session.open_upgrader()
    upgrader.see("To upgrade Tirel OS, you need to authenticate.")
    polkit()
    upgrader.press("Continue")
    upgrader.see("Available Upgrades")


def test_a_session_has_one_window_that_the_desktop_can_name(log_in):
    session = log_in(desktop="KDE")
    session.open_upgrader()
    assert session.start_upgrader().wait() == 0
    assert len(session.screen.find_all(role="frame")) == 1
    # The desktop matches the window to its entry by this name.
    session.run("xdotool", "search", "--onlyvisible", "--classname", "^tirel-os-upgrader$")


def test_help_needs_no_display():
    assert "--display" in run("tirel-os-upgrader", "--help-all", user="alice").stdout


def test_a_translation_of_the_installed_template_is_used(log_in):
    template = Path("/usr/share/tirel-os-upgrader/tirel-os-upgrader.pot").read_text()
    assert 'msgid_plural "%d repositories will be removed"' in template
    translated = re.sub(r'(msgid "Log Out"\nmsgstr )""', r'\1"Déconnexion"', template)
    catalogue = Path("/usr/share/locale/fr/LC_MESSAGES/tirel-os-upgrader.mo")
    catalogue.parent.mkdir(parents=True, exist_ok=True)
    run("msgfmt", "-o", catalogue, "-", input=translated)
    run("localedef", "-i", "C", "-f", "UTF-8", "fr_FR.UTF-8")

    upgrader = log_in(desktop="KDE").open_upgrader(LANG="fr_FR.UTF-8")
    upgrader.view.find("Déconnexion")
