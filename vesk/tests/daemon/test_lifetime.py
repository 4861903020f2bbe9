"""How the daemon starts and stops. The idle stop is in server_test.cpp, with a shorter timeout."""

import contextlib
import os
import signal
import socket
import subprocess
from pathlib import Path

import pytest
from grpc import StatusCode
from harness import DATASETS_IN_A_STATE, Client, daemon_pid, finish, sim, snapshots
from rig import run, wait_for

OWN_SOCKET = Path("/run/own.sock")
ENVIRONMENT = {**os.environ, "VESKD_SOCKET": str(OWN_SOCKET)}
CANNOT_START = "Couldn't register grpc server: "


@contextlib.contextmanager
def own_daemon():
    """A daemon that makes its own socket, once it has said that it is ready."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as systemd:
        systemd.bind("\0notify")
        systemd.settimeout(120)
        environment = {**ENVIRONMENT, "NOTIFY_SOCKET": "@notify"}
        with subprocess.Popen(["veskd"], env=environment, umask=0o077) as daemon:
            try:
                assert systemd.recv(100) == b"READY=1"
                yield daemon
            finally:
                daemon.kill()


def refuses_connections():
    with socket.socket(socket.AF_UNIX) as probe:
        return probe.connect_ex(str(OWN_SOCKET)) != 0


def test_its_own_socket_is_open_to_all_and_goes_with_it():
    with own_daemon() as daemon:
        assert OWN_SOCKET.stat().st_mode & 0o777 == 0o666
        second = run("veskd", env=ENVIRONMENT, check=False)
        assert second.returncode == 1 and f"{CANNOT_START}failed to listen on" in second.stderr

        with Client("bob", OWN_SOCKET) as bob:
            bob.call("MachineList")
            daemon.send_signal(signal.SIGINT)
            assert daemon.wait(120) == 0
    assert not OWN_SOCKET.exists()


def test_an_interrupt_lets_the_running_call_finish_and_admits_no_other():
    with own_daemon() as daemon, Client("root", OWN_SOCKET) as root:
        sim("pause", 2, "kind=snapshot")
        save = root.start("SaveSystemState", stateName="last")
        sim("wait")
        daemon.send_signal(signal.SIGINT)
        wait_for(refuses_connections, "the socket to close")
        wait_for(lambda: root.attempt("Version").code == StatusCode.UNAVAILABLE, "a refusal")
        daemon.send_signal(signal.SIGINT)

        sim("clear")
        assert finish(save).results == ["last"]
        assert daemon.wait(120) == 0
    assert len(snapshots("last")) == DATASETS_IN_A_STATE


def test_it_stops_on_request_and_is_back_for_the_next_caller():
    with Client("root") as root:
        first = daemon_pid()
        root.call("DaemonStop")
    wait_for(lambda: daemon_pid() != first, "the stop")
    with Client("root") as root:
        root.call("Version")


TWO_SOCKETS = "exec 3</dev/null 4</dev/null; LISTEN_FDS=2 LISTEN_PID=$$"
BAD_CONFIG = "mount -t tmpfs none /etc; echo 'history: {keeplast: many}' >/etc/vesk.conf;"


@pytest.mark.parametrize(
    "setting, message",
    [
        (TWO_SOCKETS, CANNOT_START + "unexpected number of systemd socket activation (2 != 1)"),
        ("LISTEN_FDS=1 LISTEN_PID=me", CANNOT_START + "cannot retrieve systemd listeners: "),
        (BAD_CONFIG, CANNOT_START + "couldn't create a new machine: "),
        ("mount -t tmpfs none /run/dbus;", CANNOT_START + "couldn't create new authorizer: "),
        ("NOTIFY_SOCKET=/nowhere", "couldn't send ready notification to systemd while supported: "),
    ],
)
def test_a_failed_start_says_why_and_leaves_no_socket(setting, message):
    script = f"{setting} exec veskd"
    done = run("unshare", "--mount", "bash", "-c", script, env=ENVIRONMENT, check=False)
    assert done.returncode == 1 and message in done.stderr
    assert not OWN_SOCKET.exists()
