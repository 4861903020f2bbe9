"""The whole way from Tirel OS 8 to 9: the real daemon, and a real password for polkit."""

import os
import pty
import select
import subprocess
import termios
from pathlib import Path

from rig import as_user, run, wait_for
from upgrade_client import APT_SERVICE, LOGS, fault, installed_applications, installed_packages
from upgrader_desktop import GNOME, INSTRUCTIONS


class PasswordPrompt:
    """polkit's own terminal agent, as the authentication agent of one of alice's processes."""

    def __init__(self, process):
        run("chpasswd", input="alice:opensesame")
        self._terminal, inner = pty.openpty()
        registered, notify = os.pipe()
        agent = ["pkttyagent", "--process", str(process.pid), "--notify-fd", str(notify)]
        subprocess.Popen(["setsid", "--ctty", *as_user("alice"), *agent],
                         stdin=inner, stdout=inner, stderr=inner, pass_fds=[notify])
        os.close(notify)
        os.read(registered, 1)

    def wait_for(self, text):
        shown = b""
        while text.encode() not in shown:
            assert select.select([self._terminal], [], [], 60)[0], f"no {text} after {shown}"
            shown += os.read(self._terminal, 1024)

    def type(self, password):
        # What is typed before the agent has switched the echo off is thrown away.
        wait_for(lambda: not termios.tcgetattr(self._terminal)[3] & termios.ECHO, "no echo")
        os.write(self._terminal, f"{password}\n".encode())


def test_a_password_typed_after_closing_starts_nothing(session, web, polkit):
    polkit("upgrade", "auth_admin_keep")
    upgrader = session.open_upgrader()
    prompt = PasswordPrompt(upgrader.program.process)
    upgrader.choose("Tirel OS 9 Campus")
    prompt.wait_for("Password:")
    web.answering.clear()
    upgrader.ask_to_close()
    wait_for(lambda: web.reports, "the report")
    prompt.type("opensesame")
    prompt.wait_for("==== AUTHENTICATION ")
    assert upgrader.program.running, "it still waits for the report's reply"
    web.answering.set()
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "cancelled", "")]
    assert not LOGS.exists()


def test_an_administrator_upgrades_and_restarts(session, web, polkit, install_application):
    polkit("upgrade", "auth_admin_keep")
    backup_tool_started = install_application("org.gnome.DejaDup", "deja-dup")
    gnome = session.stand_in(GNOME)
    web.instructions = INSTRUCTIONS
    web.answering.clear()
    upgrader = session.open_upgrader()
    prompt = PasswordPrompt(upgrader.program.process)
    upgrader.see("Checking for upgrades…")
    web.answering.set()

    upgrader.see("You're using Tirel OS 8.")
    upgrader.choose("Tirel OS 9")
    upgrader.see("Installation type")
    upgrader.press("Minimal installation")
    web.answering.clear()
    upgrader.press("Continue")
    upgrader.see("Downloading upgrade information…")
    assert not upgrader.has_close_button()
    web.answering.set()
    upgrader.see("Checking upgrade requirements…")
    prompt.wait_for("Password:")
    prompt.type("opensesame")

    upgrader.see("Start the upgrade?")
    assert web.requests == [
        ("GET", "/client/1.0/upgrade-options/8-standard", {}),
        ("POST", "/client/1.0/upgrade-instructions/8-standard/9-standard", {"minimal": "true"}),
    ]
    assert any(text.endswith("requires restarting the computer.") for text in upgrader.texts())
    expanders = dict(upgrader.widgets("toggle button"))
    assert list(expanders) == ["2 packages will be removed", "1 repository will be removed"]
    expanders["2 packages will be removed"].activate()
    assert wait_for(lambda: upgrader.widgets("text"), "the list")[0][1].text == (
        "old-backup\nold-panel")
    upgrader.press("Open Backups")
    backup_tool_started()
    assert gnome.calls == []

    fault("Run CommitPackages", "hold")
    upgrader.press("Upgrade")
    upgrader.see("Upgrading to Tirel OS 9")
    bar = upgrader.view.find(role="progress bar")
    wait_for(lambda: bar.value == 0.5, "the packages' turn", seconds=120)
    upgrader.view.find("Working")
    assert upgrader.view.names() == [
        "Upgrading to Tirel OS 9",
        "Done", "Preparing to upgrade",
        "Done", "Installing new applications",
        "Done", "Setting new software channels",
        "Working", "Installing the upgrades",
        "Cleaning up",
        "Finishing upgrade",
        "Upgrading the system may take a long time",
    ]
    (method, application, _window, reason, flags), = gnome.calls
    assert (method, application, reason, flags) == (
        "Inhibit", "com.tirel.desktop.upgrader", "Upgrader is active", 13)

    assert upgrader.title() == ["Upgrading", "Tirel OS 9"]
    assert not upgrader.has_close_button()
    upgrader.ask_to_close()
    (APT_SERVICE / "release").touch()

    upgrader.see("Restart the system to complete the upgrade")
    assert upgrader.title() == ["Restart required", "Tirel OS 9"]
    assert upgrader.has_close_button()
    assert 'VERSION_ID="9"' in Path("/etc/os-release").read_text()
    assert installed_packages().items() >= {"tirel-desktop": "2", "photos": "2"}.items()
    assert "org.tirel.Sketch/x86_64/stable" in installed_applications()
    wait_for(lambda: web.reports, "the report")

    upgrader.press("Restart")
    wait_for(lambda: gnome.calls[1:] == [("Uninhibit", 7), ("Reboot",)], "the restart")
    upgrader.press("Close")
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "done", "")]
    assert len(gnome.calls) == 3
