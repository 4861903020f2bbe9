"""What each call does, says and sends."""

import re
from pathlib import Path

import pytest
from grpc import StatusCode
from harness import (
    DATASETS_IN_A_STATE,
    HOMES,
    SYSTEM,
    Client,
    finish,
    grub_runs,
    install,
    message_type,
    set_update_grub,
    sim,
    snapshots,
)
from rig import SERVICES_LOG, run

MENU_NOTICE = "VEsk is adding automatic system snapshot to GRUB menu\n"


def test_a_call_brings_its_log_at_the_level_asked_for(root):
    quiet = root.call("Version")
    assert quiet.results == ["0.4.8morvex0.1"] and quiet.log == ""
    assert re.fullmatch("0badcafe:[0-9a-f]{8}", quiet.header["requestid"])

    line = f"\x1b[36mINFO\x1b[0m {'Retrieving version of daemon':44} \n"
    assert root.call("Version", level="info").log == line
    assert "Authorized as being administrator" in root.call("Version", level="debug").log


def test_hidden_lines_of_a_slow_call_arrive_as_keep_alives(root):
    sim("delay", 1, 100, "kind=snapshot", "later=yes")
    outcome = root.call("SaveSystemState")
    assert outcome.log == "" and ("log", ".") in outcome.replies


def test_the_daemons_own_log_follows_its_level(root):
    for level, shown in [(7, True), (-1, False)]:
        root.call("LoggingLevel", logginglevel=level)
        request = root.call("MachineList").header["requestid"]
        line = f"[[{request}]] Retrieving list of machines."
        assert (line in SERVICES_LOG.read_text()) == shown


def test_saving_and_removing_keep_the_boot_menu_up_to_date(root):
    [name] = (saved := root.call("SaveSystemState", autosave=True, updateBootMenu=True)).results
    assert saved.log == "Requesting to save current system state\n" + MENU_NOTICE
    assert len(snapshots(name)) == DATASETS_IN_A_STATE and grub_runs() == 1

    assert root.call("SaveSystemState", stateName="bare").results == ["bare"]
    assert root.call("SaveUserState", userName="bob", stateName="his").results == ["his"]
    assert snapshots("his") == [HOMES["bob"] + "@his"]
    root.call("RemoveUserState", userName="bob", stateName="his")
    dry_run = root.call("RemoveSystemState", stateName="bare", dryrun=True)
    assert f"Deleting state {SYSTEM}@bare\n" in dry_run.log
    assert root.system_states() == {name, "bare"} and not snapshots("his") and grub_runs() == 1

    assert root.call("RemoveSystemState", stateName="bare").log == MENU_NOTICE
    assert f"{SYSTEM}@bare" not in snapshots("bare") and grub_runs() == 2


@pytest.mark.parametrize(
    "script, cause",
    [("exit 3", "exit status 3"), ("kill -INT $$", "killed by signal 2"), (None, "no such file")],
)
def test_a_failed_menu_update_fails_the_call_and_keeps_the_state(root, script, cause):
    if script:
        set_update_grub(script)
    else:
        for program in run("which", "-a", "update-grub").stdout.split():
            Path(program).unlink(missing_ok=True)
    outcome = root.attempt("SaveSystemState", stateName="kept", updateBootMenu=True)
    assert outcome.error.startswith('"update-grub" returned an error: ') and cause in outcome.error
    assert outcome.results == [] and root.system_states() == {"kept"}


def test_update_grub_inherits_no_socket_and_may_print_anything(root):
    set_update_grub(r"ls -l /proc/$$/fd; printf 'caf\351 100%%s' >&2")
    log = root.call("UpdateBootMenu", level="debug").log
    assert "caf\ufffd 100%s" in log and "pipe:" in log and "socket:" not in log


def test_a_character_of_update_grubs_output_is_never_cut_in_two(root):
    # One write, so that the daemon's first read of it ends within the "é".
    set_update_grub("""python3 -c 'import os; os.write(1, b" " * 32767 + "\\u00e9\\n".encode())'""")
    log = root.call("UpdateBootMenu", level="debug").log
    assert "é" in log and "\ufffd" not in log


def test_scripts_leave_an_unmanaged_machine_alone():
    sim("inherit", SYSTEM, "com.morvex.vesk:bootfs")
    with Client("root") as root:
        saved = root.call("SaveSystemState", autosave=True, updateBootMenu=True)
        assert (saved.results, saved.log) == ([], "")
        root.call("UpdateBootMenu", auto=True)
        assert "@" not in sim("list") and grub_runs() == 0

        root.call("UpdateBootMenu")
        assert grub_runs() == 1
        error = root.attempt("SaveSystemState").error
        assert error == "couldn't save system state: Current machine isn't Vesk, nothing to create"


def test_booting_an_older_state_reports_each_change_once():
    install(states=1)
    run("vesk-machine", "boot", f"{SYSTEM}@autovesk_000000")
    with Client("root") as root:
        assert [root.call("PrepareBoot").results for _ in range(2)] == [[True], [False]]
        replies = root.call("CommitBoot").replies
        assert replies.index(("changed", True)) < replies.index(("log", MENU_NOTICE))
        assert root.call("CommitBoot").results == [False] and grub_runs() == 1


def test_a_removal_that_takes_more_asks_first(root):
    root.call("SaveSystemState", stateName="base")
    sim("clone", f"{SYSTEM}/srv@base", "rpool/experiment")
    root.call("Refresh")
    for method, request, explanation in [
        ("RemoveSystemState", {}, "has a dependency on some datasets:\n  - rpool/experiment\n"),
        ("RemoveUserState", {"userName": "bob"}, f"detached from system state {SYSTEM}@base\n"),
    ]:
        outcome = root.attempt(method, stateName="base", **request)
        assert outcome.code == StatusCode.FAILED_PRECONDITION
        trailer = outcome.trailer["grpc-status-details-bin"]
        status = message_type("google.rpc.Status").FromString(trailer)
        [detail] = status.details
        info = message_type("google.rpc.ErrorInfo").FromString(detail.value)
        assert (status.code, detail.type_url) == (9, "type.googleapis.com/google.rpc.ErrorInfo")
        assert outcome.error == status.message == info.type == "UserConfirmationNeeded"
        assert explanation in info.metadata["msg"]
    assert len(snapshots("base")) == DATASETS_IN_A_STATE and grub_runs() == 0

    root.call("RemoveSystemState", stateName="base", force=True)
    assert root.system_states() == set() and "rpool/experiment" not in sim("list")


def test_errors_tell_their_story(root):
    missing = "Couldn't find state: no matching state for x"
    for method, request, start in [
        ("RemoveSystemState", {}, "System state name is required"),
        ("RemoveUserState", {"userName": "bob"}, "State name is required"),
        ("RemoveSystemState", {"stateName": "x"}, f"couldn't remove system state x: {missing}"),
        (
            "RemoveUserState",
            {"userName": "bob", "stateName": "x"},
            f"couldn't remove user state x: {missing}",
        ),
        ("SaveUserState", {"userName": "daemon"}, 'couldn\'t save state for user "daemon": '),
        ("CreateUserData", {"homepath": "/h"}, 'couldn\'t create userdataset for "/h": '),
        ("ChangeHomeOnUserData", {"home": "/h"}, 'couldn\'t change home userdataset for "/h": '),
        ("DissociateUser", {"user": "x"}, 'couldn\'t dissociate user "x": '),
        ("MachineShow", {"machineId": "x"}, "no machine matches x"),
        ("Trace", {"type": "heap", "duration": 1000}, "unknown type of profiling"),
    ]:
        outcome = root.attempt(method, **request)
        assert outcome.code == StatusCode.UNKNOWN and outcome.error.startswith(start), method


BOOT = "bpool/BOOT/os_a1b2c3"
BOB = HOMES["bob"]
SYSTEM_SAVE = [SYSTEM, *(f"{SYSTEM}/{child}" for child in ["srv", "var", "var/lib"]), BOOT]
SYSTEM_SAVE += HOMES.values()


def every_dataset(name):
    """As `zfs snapshot -r` of both pools makes them."""
    return [f"{dataset}@{name}" for dataset in sim("list").split() if "@" not in dataset]


def clone_of_root(name):
    return lambda: sim("clone", f"{SYSTEM}@{name}", "rpool/ROOT/experiment", "mountpoint=none")


def left_by_a_cut_save(name):
    """Made by us: what a save of the system leaves that was cut after the boot pool's request."""
    return lambda: sim("snapshot", f"{BOOT}@{name}", "com.morvex.vesk:save=system")


AGED = 1_000_000_000
KEPT_OF_22 = [f"autovesk_{number:06}" for number in range(2, 22)]


def aged_states():
    """22 automatic states of long ago, each newer than the person's snapshots: a collection of
    all takes the two oldest of the system and of each home, and leaves whatever else it takes."""
    for name in snapshots("mine"):
        sim("set-creation", name, AGED - 86400)
    sim("set-clock", AGED + 3600)
    sim("seed", 22, SYSTEM, BOOT, *HOMES.values())
    sim("set-clock", 0)


def states_named(dump, name):
    """The system and user states of the current machine that have this snapshot name."""
    machine = dump["Current"]
    ids = list(machine.get("History", {}))
    ids += [key for states in machine.get("AllUsersStates", {}).values() for key in states]
    return [id for id in ids if id.endswith(f"@{name}")]


SAVE = ("SaveSystemState", {"stateName": "mine"})
REMOVAL = ("RemoveSystemState", {"stateName": "mine", "force": True})
USER_REMOVAL = ("RemoveUserState", {"userName": "bob", "stateName": "mine", "force": True})
REFUSED = 'couldn\'t save system state: the name "mine" is taken by '
NOT_FOUND = "couldn't remove system state mine: Couldn't find state: no matching state for mine"
USER_NOT_FOUND = "couldn't remove user state mine: Couldn't find state: no matching state for mine"
LEFT = "couldn't remove system state mine: Removed what Vesk made of mine, but left "

# Of each case: what a person snapshots with zfs, what else is made, the request, and the error
# of its refusal, which names those of the person's snapshots that the save would take, or that a
# removal leaves.
PERSONAL_SNAPSHOTS = {
    "a root and a home, then a save": ([SYSTEM, BOB], None, SAVE, REFUSED),
    "every dataset, then a save": (None, None, SAVE, REFUSED),
    "every dataset, then a removal of the name": (None, None, REMOVAL, NOT_FOUND),
    "every dataset, then a removal of a user's state": (None, None, USER_REMOVAL, USER_NOT_FOUND),
    "every dataset, then a collection of all": (None, aged_states, ("GC", {"all": True}), None),
    "every dataset, then a collection": (None, aged_states, ("GC", {}), None),
    "a home, then a removal of the user's state": ([BOB], None, USER_REMOVAL, USER_NOT_FOUND),
    "a home, then a collection of all": ([BOB], aged_states, ("GC", {"all": True}), None),
    "a root alone, then a removal of the name": ([SYSTEM], None, REMOVAL, NOT_FOUND),
    "a root with a clone, then a save": ([SYSTEM, BOB], clone_of_root("mine"), SAVE, REFUSED),
    "a home, then a save of the system": ([BOB], None, SAVE, REFUSED),
    "a home, then a save of the user": (
        [BOB],
        None,
        ("SaveUserState", {"userName": "bob", "stateName": "mine"}),
        'couldn\'t save state for user "bob": the name "mine" is taken by ',
    ),
    "a home beside what a cut save left, then a save": (
        [BOB],
        left_by_a_cut_save("mine"),
        SAVE,
        REFUSED,
    ),
    "a root beside what a cut save left, then a removal of the name": (
        [SYSTEM],
        left_by_a_cut_save("mine"),
        REMOVAL,
        LEFT,
    ),
}


@pytest.mark.parametrize(
    "datasets, more, call, refusal", PERSONAL_SNAPSHOTS.values(), ids=PERSONAL_SNAPSHOTS
)
def test_a_persons_own_snapshots_are_never_taken_for_ours(datasets, more, call, refusal):
    """What a person made stays. A save of its name says which are in the way and destroys nothing;
    a removal of it finds no state, or takes only what a cut save of ours left and says what stays;
    a collection passes them by."""
    personal = [f"{name}@mine" for name in datasets] if datasets else every_dataset("mine")
    for name in personal:
        sim("snapshot", name)
    if more:
        more()
    before = sim("dump")
    with Client("root") as root:
        root.call("Refresh")
        assert not states_named(root.dump(), "mine")
        outcome = root.attempt(call[0], **call[1])
    assert set(personal) <= set(snapshots("mine")), outcome.error
    if refusal is None:
        assert outcome.code == StatusCode.OK, outcome.error
        assert sorted(snapshots("mine")) == sorted(personal)
        if more == aged_states:
            for dataset in SYSTEM_SAVE:
                kept = [name.partition("@")[2] for name in sim("list").split()
                        if name.startswith(f"{dataset}@autovesk_")]
                assert sorted(kept) == KEPT_OF_22, dataset
        return
    assert outcome.code == StatusCode.UNKNOWN and outcome.error.startswith(refusal), outcome.error
    if refusal in (NOT_FOUND, USER_NOT_FOUND):
        assert outcome.error == refusal and sim("dump") == before
        return
    if refusal != LEFT:
        assert sim("dump") == before
    taken = [BOB] if call[0] == "SaveUserState" else SYSTEM_SAVE
    named = outcome.error.removeprefix(refusal).removesuffix(", which Vesk did not make")
    if refusal == LEFT:
        named, _, advice = named.partition(": Vesk cannot tell them from snapshots that a person")
        assert 'remove each with "zfs destroy NAME"' in advice, outcome.error
    in_the_way = [name for name in personal if name.partition("@")[0] in taken]
    assert sorted(named.split(", ")) == sorted(in_the_way), outcome.error


ALICE = HOMES["alice"]
OURS = "com.morvex.vesk:bootfs-datasets="


def seeded_long_ago():
    sim("set-clock", AGED)
    sim("seed", 22, SYSTEM, BOOT, *HOMES.values())
    sim("set-clock", 0)


# Of each clone of the oldest state, made by root: its origin, name, own properties, and whether
# it is mounted, with a file. Only a clone that carries our tag from its making, and that is not
# mounted, is ours to collect.
CLONES = {
    "a person's clone of a home, mounted": (ALICE, "rpool/USERDATA/alice_restore", [], True),
    "a person's clone of a home": (ALICE, "rpool/USERDATA/alice_restore", [], False),
    "our clone of a home, mounted": (ALICE, "rpool/USERDATA/alice_restore", [OURS], True),
    "our clone of a home": (ALICE, "rpool/USERDATA/alice_restore", [OURS], False),
    "a person's clone of the system": (SYSTEM, "rpool/ROOT/os_restore", ["mountpoint=/"], False),
    "our clone of the system": (
        SYSTEM,
        "rpool/ROOT/os_restore",
        ["mountpoint=/", "com.morvex.vesk:bootfs=yes"],
        False,
    ),
}


@pytest.mark.parametrize("origin, clone, properties, mounted", CLONES.values(), ids=CLONES)
def test_a_collection_takes_only_an_unmounted_clone_of_ours(origin, clone, properties, mounted):
    seeded_long_ago()
    sim("clone", f"{origin}@autovesk_000000", clone, "canmount=noauto", *properties)
    kept = mounted or not any(word.startswith("com.morvex.vesk:") for word in properties)
    if mounted:
        sim("mount-with-files", clone, "/srv/restore")
        Path("/srv/restore/letter").write_text("kept")
    with Client("root") as root:
        root.call("Refresh")
    with Client("bob") as bob:
        bob.call("GC")
    assert (clone in sim("list").split()) == kept
    if mounted:
        assert Path("/srv/restore/letter").read_text() == "kept"
        assert sim("get", clone, "mounted").startswith("yes")


NO_CAROL = 'user "carol" not found on current state'


def test_a_dissociation_clears_only_what_ours_left(root):
    photos = "rpool/USERDATA/carol_photos"
    sim("create", photos, "mountpoint=/srv/photos", "canmount=noauto")
    sim("mount-with-files", photos)
    Path("/srv/photos/picture").write_text("kept")
    root.call("Refresh")
    for remove in [True, False]:
        outcome = root.attempt("DissociateUser", user="carol", removeHome=remove)
        assert outcome.error == f"couldn't dissociate user \"carol\": {NO_CAROL}"
        assert Path("/srv/photos/picture").read_text() == "kept"
        assert sim("get", photos, "mounted").startswith("yes")


def test_a_home_goes_nowhere_that_something_else_is_mounted(root):
    sim("create", "rpool/data", "mountpoint=/srv/data")
    sim("mount", "rpool/data")
    root.call("Refresh")
    for method, request, start in [
        (
            "ChangeHomeOnUserData",
            {"home": "/home/alice", "newHome": "/home/bob"},
            f'couldn\'t change home userdataset for "/home/alice": "/home/bob" is already '
            f'associated to "{BOB}", which is for a different user name ("bob") than "alice"',
        ),
        (
            "ChangeHomeOnUserData",
            {"home": "/home/alice", "newHome": "/srv/data"},
            'couldn\'t change home userdataset for "/home/alice": "/srv/data" is where rpool/data '
            "is mounted",
        ),
        (
            "CreateUserData",
            {"user": "dave", "homepath": "/srv/data"},
            'couldn\'t create userdataset for "/srv/data": "/srv/data" is where rpool/data is '
            "mounted",
        ),
    ]:
        before = sim("dump")
        outcome = root.attempt(method, **request)
        assert (outcome.code, outcome.error) == (StatusCode.UNKNOWN, start)
        assert sim("dump") == before


def test_a_removal_says_what_it_leaves_of_a_save_cut_before_the_mark(root):
    sim("save-state", BOOT, "c1")
    left = [f"{name}@c1" for name in SYSTEM_SAVE if name != BOOT]
    for name in left:
        sim("snapshot", name)
    root.call("Refresh")
    outcome = root.attempt("RemoveSystemState", stateName="c1", force=True)
    start = "couldn't remove system state c1: Removed what Vesk made of c1, but left "
    assert outcome.error.startswith(start), outcome.error
    named, _, advice = outcome.error.removeprefix(start).partition(": Vesk cannot tell ")
    assert sorted(named.split(", ")) == sorted(left) and "zfs destroy" in advice
    assert sorted(snapshots("c1")) == sorted(left)


def test_a_collection_that_leaves_something_fails_and_names_it(root):
    left_by_a_cut_save("cut")()
    sim("hold", f"{BOOT}@cut")
    root.call("Refresh")
    outcome = root.attempt("GC")
    assert outcome.code == StatusCode.UNKNOWN and f"{BOOT}@cut" in outcome.error, outcome.error
    sim("release", f"{BOOT}@cut")
    root.call("GC")
    assert not snapshots("cut")


def test_a_persons_snapshot_of_a_homes_child_raises_no_warning(root):
    sim("create", f"{BOB}/music", f"{OURS}rpool/ROOT/os_a1b2c3")
    sim("snapshot", f"{BOB}/music@mine")
    assert root.call("Refresh", level="warning").log == ""


def test_reload_and_collection_reach_the_model():
    sim("set-clock", 1_000_000_000)
    for name in ["autovesk_ancient", "by_hand"]:
        sim("save-state", SYSTEM, name)
    sim("set-clock", 0)
    config = Path("/etc/vesk.conf")
    with Client("root") as root:
        root.call("GC", all=True)
        assert len(root.system_states()) == 2
        try:
            config.write_text("history: {keeplast: 0}")
            root.call("Reload")
        finally:
            config.unlink()
        root.call("GC")
        assert root.system_states() == {"by_hand"}
        root.call("GC", all=True)
        assert root.system_states() == set()


def test_status_answers_while_the_model_is_busy(root):
    sim("pause", 1, "kind=snapshot")
    save = root.start("SaveSystemState")
    sim("wait")
    assert root.attempt("Status", level="debug").error == "No response within few seconds"
    sim("clear")
    assert finish(save).code == StatusCode.OK
    root.call("Refresh")
