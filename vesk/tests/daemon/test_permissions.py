"""Who may call what, as the real polkit decides it from the installed policy."""

import os
import signal

import pytest
import raw_client
from harness import METHODS, Client, daemon_pid, finish, grub_runs, sim, snapshots
from rig import SERVICES_LOG, run, wait_for

DENIED = "Permission denied: Polkit denied access"
OPEN, LIST, WRITE, MANAGE = None, "system-list", "system-write", "manage-service"
SELF, OTHERS = "user-write-self", "user-write-others"

# Every call with a request that succeeds in this order, and the action that it needs from bob.
CALLS = [
    ("Version", {}, OPEN),
    ("CreateUserData", {"user": "carol", "homepath": "/home/carol"}, WRITE),
    ("ChangeHomeOnUserData", {"home": "/home/carol", "newHome": "/home/caroline"}, WRITE),
    ("DissociateUser", {"user": "carol"}, WRITE),
    ("PrepareBoot", {}, WRITE),
    ("CommitBoot", {}, WRITE),
    ("UpdateBootMenu", {}, WRITE),
    ("UpdateLastUsed", {}, OPEN),
    ("SaveSystemState", {"stateName": "whole"}, WRITE),
    ("SaveUserState", {"userName": "bob", "stateName": "his"}, SELF),
    ("SaveUserState", {"userName": "alice", "stateName": "hers"}, OTHERS),
    ("RemoveSystemState", {"stateName": "whole"}, WRITE),
    ("RemoveUserState", {"userName": "bob", "stateName": "his"}, SELF),
    ("RemoveUserState", {"userName": "alice", "stateName": "hers"}, OTHERS),
    ("DumpStates", {}, LIST),
    ("LoggingLevel", {}, MANAGE),
    ("Refresh", {}, MANAGE),
    ("Trace", {"type": "trace"}, MANAGE),
    ("Status", {}, OPEN),
    ("Reload", {}, MANAGE),
    ("GC", {}, OPEN),
    ("MachineShow", {}, OPEN),
    ("MachineList", {}, OPEN),
    ("DaemonStop", {}, MANAGE),
]


def verdicts(user):
    """The clients connect as the user and are root again by the time polkit is asked, as one that
    runs a set-uid program would be."""
    assert {method for method, _, _ in CALLS} == set(METHODS) and len(METHODS) == 22
    run("useradd", "carol", check=False)
    with Client(user) as client:
        return [(method, client.attempt(method, **request).error) for method, request, _ in CALLS]


def expected(allowed):
    return [(method, "" if action in allowed else DENIED) for method, _, action in CALLS]


@pytest.mark.parametrize("user", ["root", "alice"])
def test_root_and_an_authenticated_administrator_may_do_everything(user):
    assert verdicts(user) == expected({OPEN, LIST, WRITE, MANAGE, SELF, OTHERS})


def test_anybody_may_read_and_look_after_their_own_states():
    assert verdicts("bob") == expected({OPEN, LIST, SELF})
    assert "carol" not in sim("list") and "@" not in sim("list") and grub_runs() == 0


@pytest.fixture
def polkit_rule():
    """Puts a rule before all others. polkitd is restarted, for it reloads rules in its own time."""
    path = "/etc/polkit-1/rules.d/00-test.rules"

    def restart():
        if pid := run("pidof", "polkitd", check=False).stdout.strip():
            os.kill(int(pid), signal.SIGKILL)
        wait_for(lambda: "PolicyKit1" not in run("busctl", "--acquired").stdout, "polkitd's end")

    def set_rule(body):
        with open(path, "w") as rules:
            rules.write(f"polkit.addRule(function (action, subject) {{ {body} }});")
        restart()

    yield set_rule
    os.unlink(path)
    restart()


@pytest.mark.parametrize("action", [LIST, WRITE, MANAGE, SELF, OTHERS])
def test_each_action_opens_its_own_calls_and_no_others(polkit_rule, action):
    polkit_rule(f'return action.id === "com.morvex.vesk.{action}" ? "yes" : "no";')
    assert verdicts("bob") == expected({OPEN, action})


def test_not_even_root_may_name_an_unknown_user(root):
    for name in ["nobody-at-all", ""]:
        error = root.attempt("RemoveUserState", userName=name, stateName="a1b2c3").error
        assert error.startswith(f'Permission denied: Couldn\'t retrieve user for "{name}": ')


def test_a_call_keeps_its_credentials_when_root_takes_over_its_descriptor(root):
    root.call("LoggingLevel", logginglevel=1)
    start = SERVICES_LOG.stat().st_size
    for turn in range(300):
        with raw_client.connect("bob") as bob:
            bob.sendall(raw_client.call("SaveSystemState", stateName="stolen"))
            if turn % 2:
                raw_client.wait_for_header(bob)
        raw_client.connect("root").close()
    root.call("Version")
    run("vesk-machine", "stop")

    log = SERVICES_LOG.read_bytes()[start:]
    assert log.count(b"new incoming request SaveSystemState") >= 150
    assert b"Requesting to save" not in log and not snapshots("stolen")


def test_a_caller_who_waits_for_polkit_delays_nobody(root):
    with Client("alice") as alice:
        alice.call("Refresh")
        polkitd = int(run("pidof", "polkitd").stdout)
        os.kill(polkitd, signal.SIGSTOP)
        try:
            waiting = alice.start("SaveSystemState", stateName="late")
            waiting.initial_metadata()
            root.call("SaveSystemState", stateName="prompt")
            assert not waiting.done()

            waiting.cancel()
            finish(waiting)
            os.kill(daemon_pid(), signal.SIGINT)
            wait_for(lambda: not daemon_pid(), "the daemon's stop")
        finally:
            os.kill(polkitd, signal.SIGCONT)
    assert not snapshots("late")
