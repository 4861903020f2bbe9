"""Anybody may connect. Whatever they do then, the same daemon goes on serving root."""

import contextlib
import os
import random
import resource
import select
import signal
import subprocess
import sys
from pathlib import Path

import pytest
import raw_client as raw
from grpc import StatusCode
from harness import HOMES, METADATA, SYSTEM, Client, daemon_pid, finish, install, sim, snapshots
from rig import SERVICES_LOG, wait_for

REQUESTER, LEVEL = METADATA
NO_LOGGER = "couldn't attach a logger to request: "


@pytest.fixture
def still_served(root):
    pid = daemon_pid()
    yield
    with Client("root") as newcomer:
        newcomer.call("SaveSystemState")
    assert daemon_pid() == pid


def answer_to(data):
    with raw.connect("bob") as bob:
        with contextlib.suppress(ConnectionError):
            bob.sendall(data)
        return raw.last_words(bob)


def memory(field):
    """Of the daemon, in KiB."""
    status = Path(f"/proc/{daemon_pid()}/status").read_text().split()
    return int(status[status.index(f"{field}:") + 1])


def open_descriptors():
    return len(os.listdir(f"/proc/{daemon_pid()}/fd"))


def test_garbage_is_dropped_and_leaves_nothing_open(still_served):
    before = open_descriptors()
    dice = random.Random(1)
    assert answer_to(b"GET / HTTP/1.1\r\nHost: veskd\r\n\r\n") == b""
    assert answer_to(dice.randbytes(100_000)) == b""

    for _ in range(300):
        data = bytearray(raw.call("MachineShow", machineId="a1b2c3"))
        for _ in range(dice.randint(1, 4)):
            data[dice.randrange(len(raw.PREFACE), len(data))] = dice.randrange(256)
        with raw.connect("bob") as bob, contextlib.suppress(ConnectionError):
            bob.sendall(data)
            bob.recv(1)
    wait_for(lambda: open_descriptors() <= before, "the connections to close")


def test_wrong_metadata_ends_the_call_before_its_header(root, still_served):
    for metadata, cause in [
        ([LEVEL], "missing RequesterIDKey for incoming request"),
        (
            [REQUESTER, ("requesterid", "2"), LEVEL],
            'invalid RequesterIDKey for incoming request: ["0badcafe" "2"]',
        ),
        ([REQUESTER], "invalid logLevelKey metadata for incoming request: []"),
    ]:
        outcome = root.attempt("SaveSystemState", metadata=metadata)
        assert (outcome.error, outcome.header) == (NO_LOGGER + cause, {})
    assert "@" not in sim("list")

    root.call("Version", level="loudest")
    unprintable = raw.call("Version", [("requesterid", "a\nb\xff"), LEVEL])
    assert b"invalid RequesterIDKey" in answer_to(unprintable)


def test_a_request_that_is_none_gets_an_error(still_served):
    start = raw.GREETING + raw.headers("MachineShow")
    assert b"decode the request" in answer_to(start + raw.message(b"\xff\xff\xff"))
    assert b"decode the request" in answer_to(start + raw.message(b"\x0a\x01\xff"))
    assert b"no request received" in answer_to(start + raw.frame(raw.DATA, raw.END_STREAM, 1))
    assert b"unknown method" in answer_to(raw.GREETING + raw.headers("Nothing") + raw.message(b""))


def test_a_nul_cannot_make_one_name_pass_for_another(root, still_served):
    root.call("SaveSystemState", stateName="kept")
    before = sim("dump")
    for method, request in [
        ("SaveUserState", {"userName": "bob\0alice"}),
        ("SaveSystemState", {"stateName": "a\0b"}),
        ("RemoveSystemState", {"stateName": "kept\0not"}),
        ("CreateUserData", {"user": "bob", "homepath": "/etc\0/home"}),
    ]:
        assert root.attempt(method, **request).error.startswith("invalid character in ")
    assert sim("dump") == before


# Of each call that takes a name, the request with N for the name (the whole field taking so many
# bytes), and the longest with which no dataset or snapshot name passes ZFS's limit of 255 bytes.
# No name may pass it, nor a path 4095. A home's dataset adds 22 bytes to its user's name.
LONGEST_NAME = 255
NAMED = [
    ("SaveSystemState", {"stateName": "N"}, LONGEST_NAME - len(f"{SYSTEM}/var/lib@")),
    ("SaveUserState", {"userName": "bob", "stateName": "N"}, LONGEST_NAME - len(HOMES["bob"]) - 1),
    ("SaveUserState", {"userName": "N"}, LONGEST_NAME),
    ("RemoveSystemState", {"stateName": "N"}, LONGEST_NAME),
    ("RemoveUserState", {"userName": "bob", "stateName": "N"}, LONGEST_NAME),
    ("CreateUserData", {"user": "N", "homepath": "/home/{length}"}, LONGEST_NAME - 22),
    ("CreateUserData", {"user": "carol", "homepath": "/N"}, 4095),
    ("ChangeHomeOnUserData", {"home": "/home/bob", "newHome": "/N"}, 4095),
    ("DissociateUser", {"user": "N"}, LONGEST_NAME),
    ("MachineShow", {"machineId": "N"}, LONGEST_NAME),
]


def test_a_name_too_long_for_zfs_is_refused_before_it_reaches_zfs(root):
    pid = daemon_pid()
    for method, request, longest in NAMED:
        for length in sorted({longest - 6, longest, longest + 1, 256, 32_741, 60_000}):
            filled = {
                key: value.replace("N", "n" * (length - len(value) + 1)).format(length=length)
                for key, value in request.items()
            }
            named = [key for key, value in request.items() if "N" in value]
            case = f"{method} with {length} bytes in {named}"
            before = sim("dump")
            error = root.attempt(method, **filled).error
            # What a client takes, unless told otherwise.
            assert len(error.encode()) < 8 << 10, case
            assert ("is longer than a" in error) == (length > longest), f"{case}: {error}"
            if length > longest:
                assert sim("dump") == before, case
    assert snapshots("n" * NAMED[0][2]) and snapshots("n" * NAMED[1][2])
    with Client("root") as newcomer:
        newcomer.call("Version")
    assert daemon_pid() == pid


def test_a_huge_request_is_cut_off_before_it_is_buffered(root, still_served):
    show = root.channel.unary_stream("/vesk.Vesk/MachineShow")
    for size in [100_000, 80 << 20]:
        assert finish(show(bytes(size), metadata=METADATA)).code == StatusCode.RESOURCE_EXHAUSTED
    assert memory("VmHWM") < 64 << 10


@pytest.mark.parametrize("say", ["nothing", "greeting"])
def test_connections_that_come_and_go_by_the_thousand_leave_root_served(root, still_served, say):
    """Each connection has a gRPC server, which, shut down as its caller hangs up, could keep the
    wait for a call that it was asked for meanwhile. From 6,000 to 53,000 connections showed it."""
    churn = Path(__file__).with_name("churn.py")
    churners = [
        subprocess.Popen([sys.executable, churn, "20", say], user="bob", stdout=subprocess.PIPE)
        for _ in range(6)
    ]
    made = sum(int(churner.communicate()[0]) for churner in churners)
    assert made > 10_000, "too few to show anything"


@pytest.mark.parametrize("kind", [raw.PING, raw.SETTINGS], ids=["ping", "settings"])
def test_frames_whose_answers_are_never_read_swell_it_by_little(root, still_served, kind):
    """Each frame makes the daemon owe an answer, which these callers never read. With gRPC's ping
    policy, 5,000 pings made the daemon hold 23 MiB a connection."""
    before = memory("VmRSS")
    with contextlib.ExitStack() as stack:
        flooding = [stack.enter_context(raw.connect("bob")) for _ in range(4)]
        for connection in flooding:
            frame = raw.frame(kind, 0, 0, bytes(8 if kind == raw.PING else 0))
            connection.sendall(raw.GREETING + frame * 5000)
        for connection in flooding:
            wait_for(lambda: raw.unsent(connection) == 0, "the daemon to read the frames")
        root.call("Version")
        assert memory("VmHWM") - before < 16 << 10


@pytest.mark.parametrize("user, descriptors", [("bob", 1024), ("root", 1024), ("bob", 100)])
def test_idle_connections_by_the_hundred_make_way(root, still_served, user, descriptors):
    resource.prlimit(daemon_pid(), resource.RLIMIT_NOFILE, (descriptors, descriptors))
    with Client("alice") as alice, contextlib.ExitStack() as stack:
        idle = [stack.enter_context(raw.connect(user)) for _ in range(600)]
        with Client("root") as newcomer:
            newcomer.call("Version")
        assert raw.last_words(idle[0]) == b""
        assert alice.call("Version", level="debug").log.count("Any user always authorized") == 1


def test_one_user_cannot_hold_every_call(still_served):
    forty_unfinished = b"".join(raw.headers("Version", stream=n) for n in range(1, 80, 2))
    with Client("bob") as bob, raw.connect("bob") as first, raw.connect("bob") as second:
        first.sendall(raw.GREETING + forty_unfinished)
        second.sendall(raw.GREETING + forty_unfinished)
        heard = {first: b"", second: b""}
        while not any(b"too many" in words for words in heard.values()):
            [ready, *_] = select.select(heard, [], [], 120)[0]
            heard[ready] += ready.recv(4096)

        assert bob.attempt("Version").error == "too many requests in progress"
        with Client("alice") as alice:
            alice.call("Version")
        first.close()
        wait_for(lambda: bob.attempt("Version").code == StatusCode.OK, "the quota's release")


def daemon_threads():
    """Its own, which have its name. gRPC's come and go as gRPC pleases."""
    names = []
    for task in Path(f"/proc/{daemon_pid()}/task").iterdir():
        # A thread that has just ended gives ENOENT, or ESRCH while it is being reaped.
        with contextlib.suppress(FileNotFoundError, ProcessLookupError):
            names.append((task / "comm").read_text())
    return names.count("veskd\n")


def flood(connection, window):
    """A dump, then 60 calls on the same connection once the dump is on its way. With a wide
    window, the dump fills the socket, and not even the calls' headers can be written."""
    connection.sendall(raw.call("DumpStates", window=window))
    wait_for(lambda: raw.unread(connection) >= 60 << 10, "the dump on the socket")
    start = SERVICES_LOG.stat().st_size
    versions = (raw.headers("Version", stream=n) + raw.message(b"", n) for n in range(3, 123, 2))
    connection.sendall(b"".join(versions))
    arrived = b"new incoming request Version()"
    wait_for(lambda: SERVICES_LOG.read_bytes()[start:].count(arrived) == 60, "the calls")


@pytest.mark.parametrize(
    "window, stop",
    [(None, signal.SIGINT), (raw.WIDE_OPEN, signal.SIGINT), (raw.WIDE_OPEN, signal.SIGTERM)],
)
def test_callers_who_stop_reading_hold_up_neither_others_nor_the_stop(window, stop):
    install(states=200)
    debug = [REQUESTER, ("loglevel", "debug")]
    with contextlib.ExitStack() as stack, Client("root") as root:
        root.call("LoggingLevel", logginglevel=1)
        callers = [("root", method) for method in ["DumpStates", "Refresh", "GC", "Status"]]
        for user, method in callers + 4 * [("bob", "DumpStates")]:
            stalled = stack.enter_context(raw.connect(user))
            stalled.sendall(raw.call(method, debug, window))
            raw.wait_for_header(stalled)
        flood(stack.enter_context(raw.connect("alice")), window)

        root.call("SaveSystemState", stateName="meanwhile")
        assert "meanwhile" in root.system_states()
        with Client("bob") as bob:
            bob.call("Version")
        os.kill(daemon_pid(), stop)
        wait_for(lambda: not daemon_pid(), "the daemon's stop", seconds=10)


def test_a_caller_who_stops_reading_holds_no_thread_and_lets_the_daemon_idle():
    install(states=200)
    with Client("root") as root:
        root.call("LoggingLevel", logginglevel=1)
        threads = daemon_threads()
        with raw.connect("bob") as flooded:
            flood(flooded, raw.WIDE_OPEN)
            # The connection keeps a thread of its own, and its calls keep none.
            wait_for(lambda: daemon_threads() <= threads + 1, "the threads of the calls to end")
            root.call("Version")
            wait_for(lambda: not daemon_pid(), "the idle stop", seconds=120)


def test_unread_reports_do_not_pile_up_and_hold_up_only_their_own_user():
    install(states=200)
    with contextlib.ExitStack() as stack, Client("root") as root, Client("bob") as bob:
        root.call("LoggingLevel", logginglevel=1)
        start = SERVICES_LOG.stat().st_size

        def dumps_made():
            return SERVICES_LOG.read_bytes()[start:].count(b"Requesting service states dump")

        stalled = [stack.enter_context(raw.connect("bob")) for _ in range(10)]
        for connection in stalled:
            connection.sendall(raw.call("DumpStates"))
            raw.wait_for_header(connection)
        wait_for(lambda: dumps_made() >= 2, "bob's first dumps")
        show = bob.start("MachineShow")
        show.initial_metadata()

        bob.call("SaveUserState", userName="bob")
        with Client("alice") as alice:
            assert len(alice.system_states()) == 200
        assert dumps_made() == 3 and not show.done()

        for connection in stalled:
            connection.close()
        assert finish(show).results
