"""The daemon killed at each ZFS write of an operation, and started again by the next command.

A row is one operation: how the machine is set up for it, the command, and what else must hold
once it has finished. A clean run counts the row's writes of each kind. Then, on a fresh machine
each time, the nth write of a kind is held, the daemon killed there, and the same command given
again. Whatever was cut, the pools hold whole states only, the homes still mount for the running
system, which is untouched, and the client of the killed call said that the daemon ended.
"""

import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass, field
from typing import Callable

import pytest
from harness import HOMES, SYSTEM, daemon_pid, install, sim, snapshots
from rig import run

HOME_DIRECTORIES = set(os.listdir("/home"))
WRITES = ["set", "create", "snapshot", "clone", "promote", "destroy", "mount", "unmount"]
KILLED = "The daemon ended before it answered, and the request may have been carried out in part: "


def veskctl(line):
    return run("veskctl", *shlex.split(line), check=False)


def error_of(done):
    """The text of the error that ends standard error."""
    last_line = done.stderr.splitlines()[-1] if done.stderr else ""
    assert last_line.startswith("level=error msg="), done.stderr
    return json.loads(last_line.removeprefix("level=error msg="))


def succeeds(line):
    done = veskctl(line)
    assert done.returncode == 0, f"{line}: {done.stderr}"
    return done


def pools():
    """Of each dataset and snapshot, its own properties, and "mounted" where it is mounted."""
    lines = (line.split(" ") for line in sim("dump").splitlines())
    return {name: dict(pair.split("=", 1) for pair in pairs) for name, *pairs in lines}


def mountpoint(name, own):
    return own["mountpoint"] if "mountpoint" in own else sim("get", name, "mountpoint").split()[0]


def dump():
    return json.loads(succeeds("service dump").stdout)


def datasets_of(state):
    """All that a state of the dump lists as its own: its groups and its users' datasets."""
    names = {dataset["Name"] for group in state.get("Datasets", {}).values() for dataset in group}
    for user in state.get("Users", {}).values():
        names |= datasets_of(user)
    return names


def system_states(model):
    return {
        id: datasets_of(state)
        for machine in model.get("All", {}).values()
        for id, state in [(machine["ID"], machine), *machine.get("History", {}).items()]
    }


def user_states(model):
    return {
        (user, id): datasets_of(state)
        for machine in model.get("All", {}).values()
        for user, states in machine.get("AllUsersStates", {}).items()
        for id, state in states.items()
    }


@dataclass
class Machine:
    """What a cut must not change, read before the operation."""

    model: dict
    running: dict  # Of each dataset of the running system, where it is mounted.
    homes: dict  # Of each user whose home was mounted and stays, the directory.
    may_detach: list  # Of (user, state name): the links to system states that may go.
    reshapes: bool = False  # Whether the operation gives states new datasets or names.
    moves: dict = field(default_factory=dict)  # Of a user whose home moves, the new directory.
    renames: bool = False  # Whether the operation promotes, and so renames, states' datasets.

    @classmethod
    def now(
        cls, may_detach=(), reshapes=False, moves=None, leaving=(), more_homes=None, renames=False
    ):
        """The running system is what is mounted, which a boot from a snapshot has made a clone."""
        model, now = dump(), pools()
        running = {
            name: own["mounted"]
            for name, own in now.items()
            if "/USERDATA/" not in name.upper() and "mounted" in own
        }
        homes = {
            user: now[home]["mounted"]
            for user, home in {**HOMES, **(more_homes or {})}.items()
            if user not in leaving and "mounted" in now[home]
        }
        return cls(model, running, homes, list(may_detach), reshapes, dict(moves or {}), renames)

    @property
    def root(self):
        return self.model["Current"]["ID"]

    @property
    def family(self):
        """The datasets that a new system state of the running system has a snapshot of."""
        return datasets_of(self.model["Current"])


def snapshots_of(datasets, id):
    """What a new snapshot state needs, or None for a new state of another kind."""
    name = id.partition("@")[2]
    return {f"{dataset}@{name}" for dataset in datasets} if name else None


def user_of(name):
    """Whose home a user dataset or snapshot is part of; None for a system's."""
    at = name.upper().find("/USERDATA/")
    home = name[at + len("/USERDATA/") :].split("/")[0].split("@")[0]
    return home.rpartition("_")[0] if at >= 0 else None


def of_home(user, datasets):
    """The user's home, what lies below it, and their snapshots."""
    return {name for name in datasets if user_of(name) == user}


def shape(names):
    """The names without the identifier that ends a system's or a home's, which differs between a
    clone and what it was cloned from: a promotion leaves a state's datasets in the same shape."""
    def general(name):
        dataset, at, snapshot = name.partition("@")
        return re.sub(r"_[0-9a-z]{6}(?=/|$)", "_*", dataset) + at + snapshot

    return {general(name) for name in names}


def assert_same_shapes(before, model):
    """Every state listed has the shape of one that was there before. The running system is left
    to the row's check: the operation completes it, and links homes to it one at a time."""
    running = booted_root(pools())
    for states in [system_states, user_states]:
        shapes = [shape(datasets) for datasets in states(before.model).values()]
        for id, datasets in states(model).items():
            assert id == running or shape(datasets) in shapes, f"state {id}: {sorted(datasets)}"


def assert_whole_states(before):
    """Every state listed is one that was there before, as it was, or a new one with all its parts.

    A system state may have lost a user only where the operation detaches that user from it, and a
    new user state of a snapshot has its properties. Whatever the model lists must be in the pools,
    and the model must be what a rescan builds.
    """
    model, now = dump(), pools()
    names = set(now)
    if before.renames:
        assert_same_shapes(before, model)
    old_systems, old_users = system_states(before.model), user_states(before.model)
    if before.reshapes:
        # What such a state must hold once finished is the row's check.
        old_systems, old_users = {}, {}
    for id, datasets in system_states(model).items():
        whole = old_systems.get(id) or (not before.reshapes and snapshots_of(before.family, id))
        whole = whole or datasets
        detached = [
            whole - of_home(user, whole)
            for user, name in before.may_detach
            if id.endswith(f"@{name}")
        ]
        assert datasets in [whole, *detached], f"system state {id}"
        assert datasets <= names, f"system state {id}"
    for (user, id), datasets in user_states(model).items():
        whole = old_users.get((user, id))
        if not before.reshapes:
            whole = whole or snapshots_of(of_home(user, before.family), id)
        assert datasets == (whole or datasets), f"state {id} of {user}"
        assert datasets <= names, f"state {id} of {user}"
        new_snapshot = "@" in id and (user, id) not in old_users
        assert not new_snapshot or "com.morvex.vesk:mountpoint" in now[id], f"state {id} of {user}"
    succeeds("service refresh")
    assert dump() == model, "the model after a rescan"


def assert_homes_mount(before):
    """Each home that was mounted is mounted, and mounts at the next boot of the running system.

    A home that moves may be at either place, and unmounted until the move is finished.
    """
    root, now = dump()["Current"]["ID"], pools()
    for user, directory in before.homes.items():
        homes = homes_at({directory, before.moves.get(user, directory)}, root, now)
        assert len(homes) == 1, f"the home of {user}: {homes}"
        mounted = now[homes[0]].get("mounted")
        assert user in before.moves or mounted == directory, f"the home of {user}"


def homes_at(places, root, now):
    """The homes that mount at one of the places at a boot of the system state `root`."""
    return [
        name
        for name, own in now.items()
        if "/USERDATA/" in name.upper()
        and "@" not in name
        and own.get("canmount", "on") == "on"
        and root in own.get("com.morvex.vesk:bootfs-datasets", "").split(",")
        and mountpoint(name, own) in places
    ]


def assert_running_system_untouched(before):
    now = pools()
    for name, place in before.running.items():
        assert now.get(name, {}).get("mounted") == place, name


def assert_all_holds(before):
    assert_whole_states(before)
    assert_homes_mount(before)
    assert_running_system_untouched(before)


def retry(operation, before):
    """The same command again: it finishes what was cut."""
    succeeds(operation.command)
    assert_all_holds(before)
    operation.check(before)


@dataclass
class Operation:
    command: str  # veskctl's words, as root.
    states: int = 0  # Automatic states to install with.
    setup: list = field(default_factory=list)  # Commands (words) or functions, after the install.
    check: Callable = lambda before: None  # What else holds once the command has finished.
    # Each is a way to go on after a cut, and is tried after cuts of its own.
    recoveries: list = field(default_factory=lambda: [retry])
    may_detach: list = field(default_factory=list)  # As in Machine.
    reshapes: bool = False  # As in Machine.
    renames: bool = False  # As in Machine.
    moves: dict = field(default_factory=dict)  # As in Machine.
    leaving: list = field(default_factory=list)  # Users whose homes need not mount afterwards.
    homes: dict = field(default_factory=dict)  # Of each user whom the setup adds, the home.

    def prepare(self):
        install(self.states)
        # Directories that an earlier run made could hide that the command does not make them.
        for name in set(os.listdir("/home")) - HOME_DIRECTORIES:
            shutil.rmtree(f"/home/{name}")
        for step in self.setup:
            step() if callable(step) else succeeds(step)
        return Machine.now(
            self.may_detach, self.reshapes, self.moves, self.leaving, self.homes, self.renames
        )

    def count_writes(self):
        before = self.prepare()
        sim("reset-requests")
        succeeds(self.command)
        counts = {kind: int(sim("requests", kind)) for kind in WRITES}
        assert_all_holds(before)
        self.check(before)
        return counts

    def cut(self, kind, nth):
        """Kills the daemon at that write, and returns what the machine was before."""
        before = self.prepare()
        killed = kill_at(self.command, kind, nth)
        assert killed.returncode == 1 and error_of(killed).startswith(KILLED), killed.stderr
        assert_all_holds(before)
        return before


def kill_at(line, kind, nth):
    """Runs the command until the nth write of that kind, and kills the daemon there."""
    sim("pause", nth, f"kind={kind}")
    words = ["veskctl", *shlex.split(line)]
    pipes = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, "text": True}
    with subprocess.Popen(words, **pipes) as client:
        sim("wait")
        os.kill(daemon_pid(), signal.SIGKILL)
        output, errors = client.communicate(timeout=60)
    sim("clear")
    return subprocess.CompletedProcess(words, client.returncode, output, errors)


def saved(name):
    def check(before):
        assert f"{before.root}@{name}" in system_states(dump())

    return check


def removed(name):
    """No system dataset keeps a snapshot of that name. A user's stays, as a state of its own."""

    def check(before):
        left = [snapshot for snapshot in snapshots(name) if "/USERDATA/" not in snapshot.upper()]
        assert not left, f"{name} is left"

    return check


def removing_then_saving(name, user=None):
    """For a save: removing the state by its name clears what the cut left, and frees the name."""

    def remove_then_retry(operation, before):
        left = snapshots(name)
        done = veskctl(f"state remove {f'--user {user}' if user else '--system'} -f {name}")
        assert done.returncode == 0 or not left, f"{left}: {done.stderr}"
        assert not snapshots(name), f"{name} is left"
        assert_all_holds(before)
        retry(operation, before)

    return remove_then_retry


def collecting_then_saving(name):
    """For a save: a collection clears what the cut left, and frees the name."""

    def collect_then_retry(operation, before):
        succeeds("service gc")
        assert not snapshots(name), f"{name} is left"
        assert_all_holds(before)
        retry(operation, before)

    return collect_then_retry


def user_saved(user, name):
    def check(before):
        assert (user, f"{HOMES[user]}@{name}") in user_states(dump())

    return check


def user_removed(user, name):
    def check(before):
        assert f"{HOMES[user]}@{name}" not in sim("list").split()

    return check


def aged(*names, days=10):
    """Dates the states that many days back, the same day, where a collection keeps only one."""

    def step():
        when = int(time.time()) - days * 86400
        for name in names:
            for snapshot in snapshots(name):
                sim("set-creation", snapshot, when)
        succeeds("service refresh")

    return step


def collected(one_of, left):
    """A collection took one of the aged states, whole, and what the cut save left, but not what a
    person made."""

    def check(before):
        systems = {id.partition("@")[2] for id in system_states(dump())}
        assert len(set(one_of) - systems) == 1, f"of {one_of}, {systems & set(one_of)} are left"
        removed(left)(before)
        assert PERSONAL in pools(), f"{PERSONAL} is gone"

    return check


def left_by_a_cut_save(name):
    """A save of the system that the daemon's death cut after its first snapshot."""
    return lambda: kill_at(f"save --system {name}", "snapshot", 2)


def booting(revert):
    """The machine started from its one saved state, as the early boot leaves it."""
    words = ["vesk-machine", "boot", f"{SYSTEM}@autovesk_000000"]
    return [lambda: run(*words, *(["vesk-revert=userdata"] * revert))]


def booted_root(now):
    [root] = [name for name, own in now.items() if own.get("mounted") == "/"]
    return root


def boots_whole(revert, commit):
    """The booted system has a clone of each dataset of the state, and each user one home that
    mounts with it: the home of the state's time after a revert, else the home of today. That stays
    so when the system that was booted before has gone and the states are collected."""

    def check(before):
        if commit:
            succeeds("boot commit")
        now = pools()
        root = booted_root(now)
        suffix = root.rpartition("_")[2]
        system = [SYSTEM, *(f"{SYSTEM}/{child}" for child in ["srv", "var", "var/lib"])]
        system = {name.replace("a1b2c3", suffix) for name in [*system, "bpool/BOOT/os_a1b2c3"]}
        missing = system - set(now)
        assert not missing, f"the booted system lacks {missing}"
        homes = {user: homes_at({f"/home/{user}"}, root, now) for user in HOMES}
        for user, today in HOMES.items():
            assert len(homes[user]) == 1, f"the home of {user}: {homes[user]}"
            assert (homes[user][0] != today) == revert, f"the home of {user}: {homes[user]}"
        succeeds(f"state remove --system -f {SYSTEM}")
        succeeds("service gc --all")
        assert {user: homes_at({f"/home/{user}"}, root, pools()) for user in HOMES} == homes

    return check


def system_removed(id):
    """No dataset of the filesystem state is left, and the homes lost their link to it alone."""

    def check(before):
        now = pools()
        gone = {id, f"bpool/BOOT/{id.rpartition('/')[2]}"}
        left = [
            name
            for name in now
            if any(name == root or name.startswith((f"{root}/", f"{root}@")) for root in gone)
        ]
        assert not left, f"{id} left {left}"
        for user, home in HOMES.items():
            tags = now[home].get("com.morvex.vesk:bootfs-datasets", "").split(",")
            assert tags == [before.root], f"the home of {user} is tagged for {tags}"

    return check


def stamped_alike(before):
    now = pools()
    stamps = {now[name]["com.morvex.vesk:last-used"] for name in [SYSTEM, *HOMES.values()]}
    assert len(stamps) == 1, stamps


def homes_of(user, now):
    return [
        name
        for name in now
        if "/USERDATA/" in name.upper()
        and "@" not in name
        and name.rpartition("/")[2].rpartition("_")[0] == user
    ]


def has_home(user, directory):
    """One home of the user, which is mounted there and mounts with the running system."""

    def check(before):
        now = pools()
        homes = homes_of(user, now)
        assert len(homes) == 1, f"the homes of {user}: {homes}"
        assert homes_at({directory}, before.root, now) == homes, f"the home of {user}"
        assert now[homes[0]].get("mounted") == directory, f"the home of {user}"

    return check


def dissociated(user, emptied):
    """The home stays, belonging to no state, unmounted, and with `emptied` empty."""

    def check(before):
        now = pools()
        [home] = homes_of(user, now)
        own = now[home]
        assert own.get("com.morvex.vesk:bootfs-datasets", "") == "", f"the home of {user}"
        assert (own.get("canmount"), own.get("mounted")) == ("noauto", None), f"the home of {user}"
        sim("mount", home)
        try:
            assert bool(os.listdir(f"/home/{user}")) != emptied, f"the home of {user}"
        finally:
            sim("unmount", home)

    return check


def letter_for(user):
    return lambda: open(f"/home/{user}/letter", "w").close()


OWN_POOL_HOME = "hpool/USERDATA/carol_j1k2l3"


def home_on_its_own_pool():
    os.makedirs("/home/carol", exist_ok=True)
    tag = f"com.morvex.vesk:bootfs-datasets={SYSTEM}"
    for line in [
        "create hpool mountpoint=/ canmount=off",
        "create hpool/USERDATA mountpoint=/ canmount=off",
        f"create {OWN_POOL_HOME} mountpoint=/home/carol {tag}",
        f"mount {OWN_POOL_HOME}",
    ]:
        sim(*line.split())


def children_of_home(user):
    return lambda: [sim("create", f"{HOMES[user]}/{child}") for child in ["Documents", "Music"]]


AGED = ("autovesk_000000", "autovesk_000001")
PERSONAL = "bpool/BOOT/os_a1b2c3@mine"  # Made with zfs, as a person would.

OPERATIONS = {
    "save a system": Operation(
        "save --system cut",
        states=1,
        check=saved("cut"),
        recoveries=[retry, removing_then_saving("cut")],
    ),
    "save a system with a home on its own pool": Operation(
        "save --system cut",
        states=1,
        setup=[home_on_its_own_pool, "service refresh"],
        check=saved("cut"),
        recoveries=[retry, removing_then_saving("cut"), collecting_then_saving("cut")],
        homes={"carol": OWN_POOL_HOME},
    ),
    **{
        name: Operation(
            "save --user bob cut",
            states=1,
            setup=setup,
            check=user_saved("bob", "cut"),
            recoveries=[
                retry,
                removing_then_saving("cut", user="bob"),
                collecting_then_saving("cut"),
            ],
        )
        for name, setup in [
            ("save a user", []),
            ("save a user with child datasets", [children_of_home("bob"), "service refresh"]),
        ]
    },
    "remove a system state": Operation(
        "state remove --system -f autovesk_000000", states=2, check=removed("autovesk_000000")
    ),
    "remove a user state": Operation(
        "state remove --user bob -f autovesk_000000",
        states=2,
        may_detach=[("bob", "autovesk_000000")],
        check=user_removed("bob", "autovesk_000000"),
    ),
    **{
        name: Operation(
            command,
            states=21,
            setup=[lambda: sim("snapshot", PERSONAL), aged(*AGED), left_by_a_cut_save("cut")],
            check=collected(AGED, "cut"),
        )
        for name, command in [("collect", "service gc"), ("collect all", "service gc --all")]
    },
    **{
        f"boot {command}{' with user data' * revert}": Operation(
            f"boot {command}",
            states=1,
            setup=[*booting(revert), *(["boot prepare"] * (command == "commit"))],
            reshapes=True,
            renames=True,
            check=boots_whole(revert, commit=command == "prepare"),
        )
        for command in ["prepare", "commit"]
        for revert in [False, True]
    },
    "remove a filesystem state": Operation(
        f"state remove --system -f {SYSTEM}",
        states=1,
        setup=[*booting(False), "boot prepare", "boot commit"],
        check=system_removed(SYSTEM),
    ),
    "update the last use": Operation("boot update-lastused", check=stamped_alike),
    "create a home": Operation(
        "userdata create carol /home/carol",
        reshapes=True,
        check=has_home("carol", "/home/carol"),
    ),
    "move a home": Operation(
        "userdata set-home /home/bob /home/robert",
        moves={"bob": "/home/robert"},
        check=has_home("bob", "/home/robert"),
    ),
    **{
        name: Operation(
            f"userdata dissociate {flag}bob",
            setup=[letter_for("bob")],
            reshapes=True,
            leaving=["bob"],
            check=dissociated("bob", emptied=bool(flag)),
        )
        for name, flag in [
            ("dissociate a user", ""),
            ("dissociate a user and empty the home", "--remove "),
        ]
    },
}


@pytest.mark.parametrize("operation", OPERATIONS.values(), ids=OPERATIONS.keys())
def test_a_daemon_killed_at_any_write_leaves_nothing_that_the_next_command_trips_over(operation):
    counts = operation.count_writes()
    cuts = [(kind, nth) for kind, count in counts.items() for nth in range(1, count + 1)]
    assert cuts
    for recovery in operation.recoveries:
        for kind, nth in cuts:
            step = f"cut at {kind} {nth}"
            try:
                before = operation.cut(kind, nth)
                step += f", then {recovery.__name__}"
                recovery(operation, before)
            except AssertionError as failure:
                raise AssertionError(f"{step}: {failure}") from None
