"""The three captures of the Trace call, each read by what people would read it with."""

import json
from concurrent.futures import ThreadPoolExecutor

import pytest
from harness import Client, finish, install
from rig import run, wait_for


def capture_while_refreshing(kind):
    """The capture, and the request ids of the refreshes."""
    install(states=50)
    with Client("root") as root, ThreadPoolExecutor() as pool:
        trace = pool.submit(root.call, "Trace", type=kind, duration=3)
        requests = []
        while not trace.done():
            requests.append(root.call("Refresh").header["requestid"])
        return b"".join(trace.result().results), requests


def test_the_timeline_shows_calls_and_their_waits_for_the_lock():
    capture, requests = capture_while_refreshing("trace")
    events = json.loads(capture)["traceEvents"]
    call = next(event for event in events if event.get("name") == "Refresh")
    assert call["args"]["request"] in requests

    steps = [event.get("name", "end") for event in events if event.get("tid") == call["tid"]]
    assert steps == ["Refresh", "authorize", "end", "wait for write lock", "end", "end"]


@pytest.mark.parametrize("kind, reader", [("cpu", "google-pprof"), ("mem", "jeprof")])
def test_a_profile_names_the_daemons_functions(kind, reader, tmp_path):
    profile = tmp_path / "profile"
    profile.write_bytes(capture_while_refreshing(kind)[0])
    assert "vesk::machines::" in run(reader, "--text", "/usr/sbin/veskd", profile).stdout


def test_a_capture_runs_alone_and_ends_when_its_caller_leaves(root):
    with ThreadPoolExecutor() as pool:
        rivals = [root.start("Trace", type="cpu", duration=2**31 - 1) for _ in range(2)]
        outcomes = [pool.submit(finish, rival) for rival in rivals]
        [refused] = wait_for(lambda: [one for one in outcomes if one.done()], "a refusal")
        for rival in rivals:
            rival.cancel()
    assert refused.result().error == "cpu profiling is already running"
    wait_for(lambda: root.attempt("Trace", type="cpu", duration=-5).results, "the next capture")
