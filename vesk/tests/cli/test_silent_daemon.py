"""The client's patience. It takes a real half minute, asleep, so all cases share one wait."""

import subprocess
import threading
import time

from client import failure, veskctl
from rig import wait_for


def test_only_a_daemon_that_falls_silent_is_given_up(daemon):
    released = threading.Event()

    def script(request, context):
        if request.get("machineId") == "long":
            yield {"machineInfo": "x" * 1_000_000}
            return
        while not released.wait(1):
            if request.get("machineId") == "busy":
                yield {"log": "."}

    def before_header(request):
        if request.get("machineId") == "starting":
            released.wait()

    daemon.script, daemon.before_header = script, before_header

    # A daemon that is still starting, one that sends keep-alives, a result that nobody reads yet,
    # and a trace. They begin before the silent call, so they have waited longer when it fails.
    lines = ["show starting", "show busy", "show long", "service trace -o /dev/null"]
    commands = [["veskctl", *line.split()] for line in lines]
    patient = [subprocess.Popen(command, stdout=subprocess.PIPE) for command in commands]
    try:
        wait_for(lambda: len(daemon.calls) == len(lines), "the patient clients")
        began = time.monotonic()
        silent = veskctl("show silent -vv")
        waited = time.monotonic() - began
    finally:
        released.set()

    assert failure(silent) == (1, "Service took too long to respond. Disconnecting client.")
    assert "Didn't receive any information from service in 30s" in silent.stderr
    assert waited >= 30
    assert [len(client.communicate()[0]) for client in patient] == [0, 0, 1_000_000, 0]
    assert [client.returncode for client in patient] == [0, 0, 0, 0]
