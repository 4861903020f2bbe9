"""From the web service's replies, good and bad, to the chosen option."""

import pytest
from rig import wait_for
from steps import checked, last_log
from upgrade_web_service import Reply

GENERAL_ERROR = "An error occurred. Please try again later."
NO_UPGRADES = "No upgrades available."
MARKUP = "<b>9</b> & <a href='x"


def test_options_are_grouped_by_code_and_their_names_are_never_markup(session, web, daemon):
    session.set_setting("com.tirel.desktop.upgrader", "show-test-upgrades", "true")
    web.options = [
        {"code": "a", "name": "First", "minimal": True},
        {"code": "b", "name": MARKUP, "beta": True},
        {"code": "a", "name": "First again", "minimal": True},
        {"code": "c", "name": "Last"},
    ]
    upgrader = session.open_upgrader()
    upgrader.see("Available Upgrades")
    assert [row.names("label") for _, row in upgrader.widgets("list item")] == [
        ["First"], [MARKUP, "In testing"], ["Last"]]

    upgrader.choose("First")
    upgrader.see("Installation type")
    assert upgrader.title() == ["Upgrade Tirel OS", "First"]
    upgrader.press("Continue")  # There is no normal installation to go on with.
    upgrader.press("Back")
    upgrader.choose(MARKUP)
    upgrader.see("This upgrade is in testing and may fail. Do not continue on production systems.")
    assert web.requests[1:] == [
        ("POST", "/client/1.0/upgrade-instructions/8-standard/b", {"minimal": "false"})]

    daemon.hold()
    upgrader.press("Upgrade")
    upgrader.see(f"Upgrading to {MARKUP}")
    daemon.release()
    upgrader.see(f"You're using {MARKUP}.")


def test_bad_replies_to_the_options_request(session, web):
    good = b'{"success": true, "upgrades": [{"code": "9", "name": "Tirel OS 9"}]}'
    for certificate, reply, view in [
        ("good", Reply(good, status=500), "Available Upgrades"),
        ("good", Reply(good.replace(b"true", b"false")), NO_UPGRADES),
        ("good", Reply(b""), NO_UPGRADES),
        ("good", Reply(b"<html>Bad gateway</html>", status=502), GENERAL_ERROR),
        ("good", Reply(good[:-10], missing=10), GENERAL_ERROR),
        ("self-signed", Reply(good), GENERAL_ERROR),
        ("other-host", Reply(good), GENERAL_ERROR),
    ]:
        web.certificate, web.replies["upgrade-options"] = certificate, reply
        upgrader = session.open_upgrader()
        upgrader.see(view)
        upgrader.press("Close")
        upgrader.program.wait()
    assert len(web.requests) == 5, "nothing is sent past a bad certificate"


NESTED = b"[" * 100_000 + b"]" * 100_000
DEEP = b'{"success": true, "upgradeAttemptID": "a", "instructions": %b}' % NESTED
# json-glib's scanner takes the quote into the number, which leaves the brackets outside a string.
DEEP_PAST_A_NUMBER = b'var a = .";' + NESTED


@pytest.mark.parametrize("reply", [{"success": True, "instructions": {}}, Reply(b'{"succ'),
                                   Reply(DEEP), Reply(DEEP_PAST_A_NUMBER)])
def test_bad_instructions_end_in_an_error_without_an_attempt(session, web, reply):
    web.replies["upgrade-instructions"] = reply
    upgrader = session.open_upgrader()
    upgrader.choose("Tirel OS 9 Campus")
    upgrader.see(GENERAL_ERROR)
    assert upgrader.title() == ["Error", "Tirel OS 9 Campus"]
    upgrader.press("Close")
    upgrader.program.wait()
    assert not web.reports


def test_instructions_with_a_long_file_body_go_on_to_the_check(session, web):
    body = "a{b}\nkey=value [x]\n" * 18_000
    web.instructions = {"createFiles": [{"destination": "/etc/defaults.conf", "contents": body}]}
    checked(session)
    assert last_log().read_text().count("Creating Necessary Files") == 2


def test_closing_does_not_wait_for_a_silent_web_service(session, web):
    web.answering.clear()
    upgrader = session.open_upgrader()
    wait_for(lambda: web.requests, "the request")
    upgrader.press("Close")
    upgrader.program.wait()
    assert "timed out" not in upgrader.program.output


def test_a_daemon_that_dies_in_the_updates_check_is_an_error(session, web, daemon):
    daemon.hold()
    upgrader = session.open_upgrader()
    daemon.kill()
    upgrader.see(GENERAL_ERROR)
    assert upgrader.title() == ["Error"]
    assert not web.requests


def test_a_silent_web_service_is_given_up(session, web):
    web.answering.clear()
    upgrader = session.open_upgrader()
    upgrader.see(GENERAL_ERROR)
    assert "Socket I/O timed out" in upgrader.program.output
