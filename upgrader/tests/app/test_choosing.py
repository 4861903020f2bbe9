"""From the web service's replies, good and bad, to the chosen option."""

import itertools
import os
import threading
import time

import pytest
from rig import wait_for
from steps import READY, checked, last_log
from upgrade_web_service import Reply, UpgradeWebService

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


CLEAR = "http://upgrade.tirel.example:8080/client/1.0"


@pytest.fixture
def clear_web():
    """Answers every request, in plain HTTP beside the real service."""
    options = [{"code": "9-campus", "name": "Served in the clear"}]
    with UpgradeWebService(options, instructions={}, port=8080) as service:
        yield service


def moved(to):
    return Reply(status=302, headers={"Location": to})


def test_no_request_follows_a_redirect_that_leaves_https(session, web, clear_web):
    for location, view in [
        (f"{CLEAR}/upgrade-options/8-standard", GENERAL_ERROR),
        ("https://upgrade.tirel.example/client/1.0/elsewhere", "Moved"),
        ("/client/1.0/upgrade-options/8-standard", GENERAL_ERROR),  # Round and round.
    ]:
        web.replies = {"upgrade-options": moved(location), "elsewhere": {
            "success": True, "upgrades": [{"code": "9", "name": "Moved"}]}}
        upgrader = session.open_upgrader()
        upgrader.see(view)
        upgrader.press("Close")
        upgrader.program.wait()

    # The redirect turns each form into a GET, which the service in the clear would answer too.
    clear_web.replies = {"upgrade-instructions": {
        "success": True, "upgradeAttemptID": "clear", "instructions": {}}}
    web.replies = {"upgrade-instructions": moved(f"{CLEAR}/upgrade-instructions/8-standard/9")}
    upgrader = session.open_upgrader()
    upgrader.choose("Tirel OS 9 Campus")
    upgrader.see(GENERAL_ERROR)
    assert "which is not HTTPS" in upgrader.program.output
    upgrader.press("Close")
    upgrader.program.wait()

    # The report is refused quietly, and sent again where it belongs.
    web.replies = {"report-upgrade": moved(f"{CLEAR}/report-upgrade")}
    upgrader = checked(session, READY)
    upgrader.ask_to_close()
    upgrader.program.wait_for_output("which is not HTTPS")
    web.replies = {}
    upgrader.program.wait()
    assert web.reports == [("attempt-1", "cancelled", "")] * 2
    assert not clear_web.requests


# A body of no given length that never ends.
ENDLESS = Reply(headers={"Content-Length": None}, chunks=itertools.repeat(b" " * 65_536))


# The address sanitizer holds on to freed memory for a while, to catch a use after it: there,
# everything read counts.
MEMORY_ALLOWED = 40 if os.environ["SANITIZER"] else 4 + 4


def peak_memory(program):
    """The most that the process has held in memory so far, in MiB."""
    status = open(f"/proc/{program.process.pid}/status").read()
    return int(status.partition("VmHWM:")[2].split()[0]) / 1024


@pytest.mark.parametrize("endpoint", ["upgrade-options", "upgrade-instructions"])
def test_a_reply_past_the_bound_is_refused_in_bounded_memory(session, web, endpoint):
    web.replies[endpoint] = ENDLESS
    if endpoint == "upgrade-options":
        web.answering.clear()
    upgrader = session.open_upgrader()
    if endpoint == "upgrade-instructions":
        upgrader.see("Available Upgrades")
        web.answering.clear()
        upgrader.choose("Tirel OS 9 Campus")
    wait_for(lambda: any(endpoint in path for _, path, _ in web.requests), "the request")
    before = peak_memory(upgrader.program)
    web.answering.set()
    # Fails at once, rather than when the machine runs out of memory.
    wait_for(lambda: GENERAL_ERROR in upgrader.texts()
             or peak_memory(upgrader.program) - before > MEMORY_ALLOWED, "the error or the memory")
    assert peak_memory(upgrader.program) - before < MEMORY_ALLOWED
    upgrader.see(GENERAL_ERROR)
    assert "The web service's reply is longer than 4 MiB" in upgrader.program.output


def trickling():
    """A reply of 100,000 bytes, a byte a second, and an event set as they begin."""
    started = threading.Event()

    def chunks():
        started.set()
        while True:
            yield b" "
            time.sleep(1)

    return Reply(headers={"Content-Length": 100_000}, chunks=chunks()), started


def test_a_trickling_reply_ends_at_its_deadline_and_closing_still_works(session, web):
    web.replies["upgrade-options"], started = trickling()
    upgrader = session.open_upgrader()
    wait_for(started.is_set, "the trickle")
    upgrader.press("Close")
    assert upgrader.program.wait() == 0

    web.replies["upgrade-options"], _ = trickling()
    upgrader = session.open_upgrader()
    upgrader.see(GENERAL_ERROR)
    assert "The web service took longer than 60 seconds to reply" in upgrader.program.output
