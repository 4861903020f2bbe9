"""How a run ends, what is reported of it, and what becomes of the inhibition."""

import pytest
from rig import wait_for
from steps import INTERNAL_ERROR, SEND, checked, last_log
from upgrade_client import fault
from upgrader_desktop import GNOME, LOGIND, XFCE, XFCE_POWER


def presentation_mode(session):
    return session.xfconf("xfce4-power-manager", "/xfce4-power-manager/presentation-mode")


def test_a_run_that_loses_its_daemon_fails_and_ends_the_inhibition(log_in, web, daemon):
    session = log_in(desktop="XFCE")
    power = session.stand_in(XFCE_POWER)
    upgrader = checked(session)
    daemon.hold()
    upgrader.press("Upgrade")
    daemon.kill()
    upgrader.see(INTERNAL_ERROR)
    assert power.calls == [("Inhibit", "com.tirel.desktop.upgrader", "Upgrader is active")]
    assert presentation_mode(session)

    upgrader.press(SEND)
    upgrader.program.wait()
    assert power.calls[1:] == [("UnInhibit", 9)]
    assert not presentation_mode(session)
    assert web.reports == [("attempt-1", "error", "The upgrade service ended unexpectedly")]


def test_a_failed_run_whose_log_is_gone_offers_no_report(session, web, daemon):
    upgrader = checked(session)
    daemon.hold()
    upgrader.press("Upgrade")
    daemon.wait_until_held()
    fault("Simulate UpgradeSystem", "refuse")
    last_log().unlink()
    daemon.release()
    upgrader.see(INTERNAL_ERROR)
    assert (upgrader.texts(), upgrader.buttons()) == ([INTERNAL_ERROR], ["Close"])
    upgrader.press("Close")
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "error", "")]


def test_minor_errors_come_before_the_restart_and_any_bytes_in_the_log_are_sent(
        session, web, daemon):
    web.instructions = {"restartRequired": True,
                        "postinstCopyFiles": [{"source": "/absent", "destination": "/etc/copy"}]}
    gnome = session.stand_in(GNOME)
    upgrader = checked(session)
    daemon.hold()
    upgrader.press("Upgrade")
    daemon.wait_until_held()
    with last_log().open("r+b") as log:
        log.write(b"\xff\0")
    daemon.release()
    upgrader.see("However, some minor errors occurred during the upgrade process.")
    assert not web.reports
    upgrader.press(SEND)
    upgrader.program.wait()
    rest = last_log().read_bytes()[2:].decode()
    assert web.reports == [("attempt-1", "error", f"\ufffd\ufffd{rest}")]
    assert [method for method, *_ in gnome.calls] == ["Inhibit", "Uninhibit"]


def test_a_report_that_was_not_accepted_is_sent_again_before_the_end(session, web):
    web.replies["report-upgrade"] = {"success": False, "error": "The database is down"}
    upgrader = checked(session)
    upgrader.press("Upgrade")
    upgrader.see("You're using Tirel OS 9 Campus.")
    assert upgrader.title() == ["Upgrade complete"]
    upgrader.program.wait_for_output("The database is down")

    web.replies.clear()
    web.answering.clear()
    upgrader.press("Close")
    session.screen.wait_gone(role="frame")
    wait_for(lambda: len(web.reports) > 1, "the closing report")
    assert upgrader.program.running
    web.answering.set()
    upgrader.program.wait()
    assert set(web.reports) == {("attempt-1", "done", "")}


@pytest.mark.parametrize("service, expected", [
    (XFCE, ("Restart", False)),
    (LOGIND, ("Reboot", True)),
])
def test_a_restart_ends_presentation_mode_though_inhibiting_failed(log_in, web, service, expected):
    web.instructions = {"restartRequired": True}
    session = log_in(desktop="XFCE")
    manager = session.stand_in(service)
    upgrader = checked(session)
    upgrader.press("Upgrade")
    upgrader.see("Please save your work before continuing.")
    assert presentation_mode(session)
    upgrader.press("Restart")
    assert wait_for(lambda: manager.calls, "the restart") == [expected]
    assert not presentation_mode(session)
    assert web.requests[0][1] == "/client/1.0/upgrade-options/8-standard-xfce"
