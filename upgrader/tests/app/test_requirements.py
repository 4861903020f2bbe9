"""What stands between the choice and the run, and the ways back."""

import contextlib
import re
from pathlib import Path

from gi.repository import GLib
from rig import run, wait_for
from steps import READY
from upgrade_client import LOGS
from upgrader_desktop import FILE_MANAGER, UPOWER

ACTION_REQUIRED = "Action required before upgrading"
AUTHENTICATE = "To upgrade Tirel OS, you need to authenticate."
CAMPUS = "Tirel OS 9 Campus"
TRASH = Path("/home/alice/.local/share/Trash/files")


@contextlib.contextmanager
def mounted(folder, options, source="tmpfs"):
    run("mount", "-t", "tmpfs", "-o", options, source, folder)
    try:
        yield
    finally:
        run("umount", "--lazy", folder)


def check_again_until(upgrader, texts):
    """The application hears of a change to the power or the network a moment after the test."""

    def is_shown():
        if upgrader.texts()[: len(texts)] == texts:
            return True
        with contextlib.suppress(GLib.Error):
            for button in upgrader.header_bar.find_all("Check Again"):
                button.activate()
        return False

    wait_for(is_shown, lambda: f"{texts} in place of {upgrader.texts()}")


def test_the_daemon_is_not_asked_without_power_and_network(session, web):
    upower = session.stand_in(UPOWER)
    upower.control("AddProperty", "ssv", "", "OnBattery", GLib.Variant("b", True))
    upgrader = session.open_upgrader()
    upgrader.choose(CAMPUS)
    upgrader.see(ACTION_REQUIRED)
    assert upgrader.title() == ["Upgrade Tirel OS", CAMPUS]

    power = "Plug your computer into AC power."
    network = "Re-connect your computer to the internet."
    run("ip", "route", "del", "default")
    check_again_until(upgrader, [ACTION_REQUIRED, power, network])
    upower.control("UpdateProperties", "sa{sv}", "", {"OnBattery": GLib.Variant("b", False)})
    check_again_until(upgrader, [ACTION_REQUIRED, network])
    assert not LOGS.exists()

    run("ip", "route", "add", "default", "dev", "lo")
    check_again_until(upgrader, [READY])
    assert len(upgrader.texts()) == 1 + 6, "no test warning, no restart"
    assert not upgrader.buttons() and not upgrader.widgets("toggle button")
    upgrader.ask_to_close()
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "cancelled", "")]


def test_cancelling_reports_and_the_next_choice_is_a_new_attempt(session, web):
    upgrader = session.open_upgrader()
    with mounted("/boot", "ro"):
        upgrader.choose(CAMPUS)
        upgrader.see(ACTION_REQUIRED)
    assert upgrader.texts()[1:] == ["Make system files writeable.", "• /boot\n"]
    upgrader.press("Cancel")
    upgrader.choose(CAMPUS)
    upgrader.see(READY)

    web.answering.clear()
    upgrader.press("Cancel")
    wait_for(lambda: len(web.reports) == 2, "the second report")
    assert not upgrader.header_bar.find("Upgrade").has_state("sensitive")
    web.answering.set()
    upgrader.see("Available Upgrades")
    assert upgrader.title() == ["Upgrade Tirel OS"]
    assert not upgrader.header_bar.find_all("Cancel")
    upgrader.press("Close")
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "cancelled", ""), ("attempt-2", "cancelled", "")]
    assert [method for method, *_ in web.requests].count("GET") == 1


def answer_trash_dialog(upgrader, answer):
    upgrader.press("Empty Trash…")
    dialog = upgrader.session.find(role="alert")
    dialog.find("Empty all items from Trash?")
    upgrader.session.photograph("trash dialog", dialog)
    dialog.find(answer, "push button").click()
    upgrader.session.screen.wait_gone(role="alert")


def test_a_lack_of_space_is_summed_and_listed_unless_it_is_on_the_root(session, web):
    web.instructions = {"distroCodename": "vendal", "aptInstall": ["tirel-atlas"]}
    session.run("mkdir", "-p", TRASH / "folder")
    upgrader = session.open_upgrader()
    with mounted("/boot", "size=1m"):
        run("mount", "-o", "remount,size=4m", "/tmp")
        upgrader.choose(CAMPUS)
        upgrader.see(ACTION_REQUIRED)
        run("mount", "-o", "remount,size=50%", "/tmp")
    summary, details = upgrader.texts()[1:]
    assert re.fullmatch(r"Free 5\d\.\d.MB more disk space\. You only have \d\.\d.MB of free disk "
                        r"space, but 57\.7.MB is required in total\.", summary)
    assert re.fullmatch(r"• /boot: 51\.4.MB of disk space required\n"
                        r"• /tmp: \d\.\d.MB of disk space required", details)
    assert not upgrader.buttons(), "the trash is on neither"

    upgrader.press("Check Again")
    wait_for(lambda: [text for text in upgrader.texts() if "PB is required" in text], "the root")
    assert len(upgrader.texts()) == 2


def test_a_full_home_offers_the_analyser_and_the_trash(session, install_application):
    analyser_started = install_application("org.gnome.baobab", "baobab")
    with mounted("/boot", "size=1m"), mounted("/home", "bind", "/boot"):
        session.run("mkdir", "-p", TRASH / "folder/inner")
        upgrader = session.open_upgrader()
        upgrader.choose(CAMPUS)
        upgrader.see(ACTION_REQUIRED)
        upgrader.press("Open Disk Usage Analyzer")
        analyser_started()

        answer_trash_dialog(upgrader, "Cancel")
        assert list(TRASH.iterdir())
        answer_trash_dialog(upgrader, "Empty Trash")
        assert not list(TRASH.iterdir())
        assert not upgrader.view.find("Empty Trash…").has_state("sensitive")

        upgrader.press("Check Again")
        wait_for(lambda: upgrader.buttons() == ["Open Disk Usage Analyzer"], "an empty trash")

        file_manager = session.stand_in(FILE_MANAGER)
        session.run("touch", TRASH / "letter")
        upgrader.press("Check Again")
        answer_trash_dialog(upgrader, "Empty Trash")
        assert file_manager.calls == [("EmptyTrash",)]
        assert list(TRASH.iterdir()), "the file manager's job"


def test_a_refusal_before_the_check_or_the_run_resumes_there_or_cancels(session, web, polkit):
    def refuse_and_upgrade():
        upgrader.see(READY)
        polkit("upgrade", "no")
        upgrader.press("Upgrade")
        upgrader.see(AUTHENTICATE)

    polkit("upgrade", "auth_admin")
    upgrader = session.open_upgrader()
    upgrader.choose(CAMPUS)
    upgrader.see(AUTHENTICATE)
    upgrader.press("Cancel")
    upgrader.choose(CAMPUS)
    upgrader.see(AUTHENTICATE)
    polkit()
    upgrader.press("Continue")

    refuse_and_upgrade()
    upgrader.press("Cancel")
    polkit()
    upgrader.choose(CAMPUS)
    refuse_and_upgrade()
    polkit()
    upgrader.press("Continue")
    upgrader.see("Upgrade complete")
    wait_for(lambda: len(web.reports) == 3, "the last report")
    assert [status for _, status, _ in web.reports] == ["cancelled", "cancelled", "done"]
