"""Callers who come all at once, and callers who vanish. CI also runs this under the sanitizers."""

import json
import random
import subprocess
from concurrent.futures import ThreadPoolExecutor

from harness import DATASETS_IN_A_STATE, HOMES, Client, daemon_pid, sim, snapshots

HOUSEKEEPING = ["Refresh", "Reload", "GC", "UpdateLastUsed", "CommitBoot"]


def assert_model_matches_pools(root):
    model = root.dump()
    root.call("Refresh")
    assert model == root.dump()


def test_a_client_killed_at_any_zfs_request_of_a_save_leaves_all_of_it_or_nothing(root):
    pid = daemon_pid()
    sim("reset-requests")
    root.call("SaveSystemState", stateName="whole")
    requests = int(sim("requests"))

    undone = 0
    for nth in range(1, requests + 1):
        name = f"cut{nth}"
        sim("pause", nth)
        with subprocess.Popen(["veskctl", "save", "--system", name]) as client:
            sim("wait")
            client.kill()
        sim("clear")

        saved = name in root.system_states()
        assert len(snapshots(name)) == (DATASETS_IN_A_STATE if saved else 0), name
        undone += not saved
    assert undone > 0 and daemon_pid() == pid
    assert_model_matches_pools(root)


def work(number, client):
    """Makes random calls, and returns the snapshots that they should leave, by state."""
    dice = random.Random(number)
    mine, left = {}, {}
    for turn in range(8):
        name = f"c{number}t{turn}"
        user = dice.choice(list(HOMES))
        match dice.choice(["system", "user", "remove", "remove", "read", "other"]):
            case "system":
                client.call("SaveSystemState", stateName=name, updateBootMenu=True, level="info")
                mine[name] = None
            case "user":
                client.call("SaveUserState", userName=user, stateName=name)
                mine[name] = user
            case "remove" if mine:
                name, user = mine.popitem()
                if user:
                    client.call("RemoveUserState", userName=user, stateName=name)
                else:
                    client.call("RemoveSystemState", stateName=name)
                    left[name] = len(HOMES)  # The users' states are only detached.
            case "other":
                client.call(dice.choice(HOUSEKEEPING))
                client.call("LoggingLevel", logginglevel=0)
                assert client.attempt("Status").error in ["", "No response within few seconds"]
                client.start("MachineShow", level="debug").cancel()
            case _:
                client.call("MachineList")
                [report] = client.call("MachineShow", full=True).results
                assert all(f"@{state}" in report for state in mine)
                for state in client.dump()["Current"].get("History", {}).values():
                    assert set(state["Users"]) == set(HOMES), "saw half a state"
    return left | {name: 1 if user else DATASETS_IN_A_STATE for name, user in mine.items()}


def test_32_clients_end_with_a_consistent_model(root):
    clients = [Client(["root", "alice"][number % 2]) for number in range(32)]
    with ThreadPoolExecutor(len(clients) + 1) as pool:
        timeline = pool.submit(root.call, "Trace", type="trace", duration=1)
        results = list(pool.map(work, range(len(clients)), clients))
    json.loads(b"".join(timeline.result().results))

    left = [name.partition("@")[2] for name in sim("list").split() if "@" in name]
    assert {name: left.count(name) for name in left} == {
        name: count for result in results for name, count in result.items()
    }
    assert_model_matches_pools(root)
