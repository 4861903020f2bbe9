"""How a requirements check fails, and what is reported of it."""

from pathlib import Path

from desktop import SYSTEM_BUS, connect
from gi.repository import GLib
from rig import wait_for
from steps import INTERNAL_ERROR, READY, SEND, checked, last_log
from upgrade_client import NAME, PATH

UNWRITABLE = {"createFiles": [{"destination": "/proc/nowhere", "contents": ""}]}
PRINT_CLIPBOARD = """import gi; gi.require_versions({"Gdk": "3.0", "Gtk": "3.0"})
from gi.repository import Gdk, Gtk
print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text())"""


def install_browser(session):
    """Makes the session's browser a program that notes the address that it is given."""
    opened = Path("/tmp/opened")
    browser = Path("/usr/local/bin/browser")
    browser.write_text(f'#!/bin/sh\necho "$1" >{opened}\n')
    browser.chmod(0o755)
    Path("/usr/share/applications/browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Browser\nExec=browser %u\n"
        "MimeType=x-scheme-handler/https;\n")
    session.write("mimeapps.list",
                  "[Default Applications]\nx-scheme-handler/https=browser.desktop\n")
    return lambda: wait_for(opened.exists, "the browser") and opened.read_text().strip()


def report_text(upgrader):
    upgrader.view.find("Content of the report").activate()
    text = upgrader.view.find(role="text").text
    upgrader.session.photograph("report", upgrader.window)
    return text


def test_the_log_leaves_the_machine_only_by_the_report_button(session, web):
    opened = install_browser(session)
    web.instructions = UNWRITABLE
    upgrader = checked(session, INTERNAL_ERROR)
    log = last_log().read_text()
    assert upgrader.title() == ["Error", "Tirel OS 9 Campus"]
    assert report_text(upgrader) == log
    upgrader.press("Copy")
    wait_for(lambda: session.run("/usr/bin/python3", "-c", PRINT_CLIPBOARD) == log.strip(),
             "the log on the clipboard")
    assert upgrader.buttons() == ["Check Again", SEND, "Copy", "Privacy Policy"]
    upgrader.press("Privacy Policy")
    assert opened() == "https://www.tirel.example/legal/privacy/"
    upgrader.ask_to_close()
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "error", "")]

    upgrader = checked(session, INTERNAL_ERROR)
    assert len(web.reports) == 1
    upgrader.press(SEND)
    upgrader.program.wait()
    assert web.reports[1:] == [("attempt-2", "error", last_log().read_text())]


def test_a_check_that_loses_its_daemon_fails_and_can_be_repeated(session, web, daemon):
    upgrader = session.open_upgrader()
    upgrader.see("Available Upgrades")
    daemon.hold()
    upgrader.choose("Tirel OS 9 Campus")
    daemon.wait_until_held()
    # Neither a close request nor an answer from somebody else ends the check.
    upgrader.ask_to_close()
    connect(SYSTEM_BUS).emit_signal(None, PATH, NAME, "ChecksError", GLib.Variant("(s)", ("",)))
    upgrader.see("Checking upgrade requirements…")
    daemon.kill()

    upgrader.see("The upgrader couldn't complete checking the upgrade requirements.")
    assert report_text(upgrader) == "The upgrade service ended unexpectedly"
    upgrader.press("Check Again")
    upgrader.see(READY)
    assert upgrader.title() == ["Upgrade Tirel OS", "Tirel OS 9 Campus"]
    upgrader.ask_to_close()
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "cancelled", "")]


def test_a_refused_call_is_the_error_information(session, web):
    web.replies["upgrade-instructions"] = {
        "success": True, "upgradeAttemptID": "../escape", "instructions": {}}
    upgrader = checked(session, INTERNAL_ERROR)
    assert "attempt" in report_text(upgrader)
