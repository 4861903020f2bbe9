"""Callers who come all at once, and callers who vanish. CI also runs this under the sanitizers."""

import json
import random
import subprocess
from concurrent.futures import ThreadPoolExecutor

import pytest
from harness import DATASETS_IN_A_STATE, HOMES, SYSTEM, Client, daemon_pid, install, sim
from rig import run

HOUSEKEEPING = ["Refresh", "Reload", "GC", "UpdateLastUsed", "CommitBoot"]


def assert_model_matches_pools(root):
    model = root.dump()
    root.call("Refresh")
    assert model == root.dump()


def pools():
    """Of each dataset and snapshot, its own properties, and "mounted" where it is mounted."""
    lines = (line.split(" ") for line in sim("dump").splitlines())
    return {name: dict(pair.split("=", 1) for pair in pairs) for name, *pairs in lines}


def untagged(before, id):
    """The pools as before, less what the state of that id is made of, and without its tags."""
    boot = f"bpool/BOOT/{id.rpartition('/')[2]}"
    after = {}
    for name, own in before.items():
        if any(name == root or name.startswith((f"{root}/", f"{root}@")) for root in [id, boot]):
            continue
        own = dict(own)
        if tags := own.get(TAGS):
            own[TAGS] = ",".join(tag for tag in tags.split(",") if tag != id)
        after[name] = own
    return after


def saved_whole(name):
    def check(before, after):
        made = {snapshot for snapshot in after if snapshot.endswith(f"@{name}")}
        rest = {dataset: own for dataset, own in after.items() if dataset not in made}
        return len(made) == DATASETS_IN_A_STATE and rest == before

    return check


def removed_whole(id):
    return lambda before, after: after == untagged(before, id)


def snapshot_removed(name):
    """A user's snapshot stays, as a state of its own."""

    def check(before, after):
        named = {dataset for dataset in before if dataset.endswith(f"@{name}")}
        gone = named - set(after)
        kept = {dataset: own for dataset, own in before.items() if dataset not in named}
        systems = {dataset for dataset in named if "/USERDATA/" not in dataset}
        return gone == systems and all(after.get(dataset) == own for dataset, own in kept.items())

    return check


TAGS = "com.morvex.vesk:bootfs-datasets"
WRITES = ["set", "create", "snapshot", "clone", "promote", "destroy", "mount", "unmount"]
BOOTED = ["vesk-machine", "boot", f"{SYSTEM}@autovesk_000000"]

# Of each command: the machine that it needs, what it leaves once it has run whole, and whether
# it can be undone: a destroyed dataset cannot. A caller who leaves at any write must find either
# all of it, or every property of every dataset as it was.
LEAVING = {
    "save the system": (install, "save --system cut", saved_whole("cut"), True),
    "remove a system state": (
        lambda: install(states=2),
        "state remove --system -f autovesk_000000",
        snapshot_removed("autovesk_000000"),
        False,
    ),
    "remove a filesystem state": (
        lambda: [install(states=1), run(*BOOTED), run("veskctl", "boot", "prepare"),
                 run("veskctl", "boot", "commit")],
        f"state remove --system -f {SYSTEM}",
        removed_whole(SYSTEM),
        True,
    ),
}


@pytest.mark.parametrize("setup, command, whole, undoes", LEAVING.values(), ids=LEAVING)
def test_a_caller_who_leaves_at_any_write_finds_all_of_it_or_nothing_changed(
    setup, command, whole, undoes
):
    setup()
    sim("reset-requests")
    run("veskctl", *command.split())
    writes = {kind: int(sim("requests", kind)) for kind in WRITES}
    cuts = [(kind, nth) for kind, count in writes.items() for nth in range(1, count + 1)]

    undone = 0
    for kind, nth in cuts:
        setup()
        before = pools()
        sim("pause", nth, f"kind={kind}")
        with subprocess.Popen(["veskctl", *command.split()]) as client:
            sim("wait")
            pid = daemon_pid()
            client.kill()
        sim("clear")
        with Client("root") as root:
            # Once the call has ended, and all of it is undone that will be.
            root.call("DumpStates")
            after = pools()
            assert after == before or whole(before, after), f"cut at {kind} {nth}"
            undone += after == before
            assert_model_matches_pools(root)
        assert daemon_pid() == pid
    assert (undone > 0) == undoes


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
