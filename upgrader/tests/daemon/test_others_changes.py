"""What a check, a retry and a restore leave of what they did not make: the backups from before a
move, and an administrator's own sources, folders, remotes and packages."""

import os
import subprocess
from pathlib import Path

import dbus
import pytest
from rig import run, wait_for
from test_retries import (
    DESCRIPTION,
    REMOTE,
    fail_the_autoremove,
    kill,
    kill_in_a_request,
    source_lists,
)
from test_restore import (
    kill_a_check_before_its_restore,
    start_a_check_and_hold_it_before_the_restore,
)
from upgrade_client import (
    APT_SERVICE,
    INSTRUCTIONS,
    NAME,
    PATH,
    THIRD_RELEASE,
    WITHOUT_APPLICATIONS,
    configuration,
    installed_packages,
    last_log,
)

LISTS = Path("/etc/apt/sources.list.d")
RECORD = Path("/var/lib/tirel-os-upgrader/dry-run")
RESTORE = [f"/usr/libexec/{NAME}", "--restore"]
AT_BOOT = {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/run/no-bus-yet"}


def lists_of_release_8():
    return {path: text for path, (_, text) in source_lists().items()}


def backups_hold(before):
    """Whether each list that the upgrade changed is kept as it was on release 8, and no other."""
    now = {path: text for path, (_, text) in source_lists().items()}
    saved = {path[: -len(".save")]: text for path, text in now.items() if path.endswith(".save")}
    changed = {path: text for path, text in before.items() if now.get(path) != text}
    return saved == changed


def kill_a_run_after_its_move(daemon):
    daemon.has_updates()
    assert daemon.check(INSTRUCTIONS)[0] == "ChecksPassed"
    kill(daemon, "UpgradeRun", "Run UpdateCache", 1)
    assert last_log()[-1].endswith(":Updating Apt Cache] Started")


def test_a_check_after_an_unfinished_move_leaves_the_lists_and_the_run_ends_where_asked(daemon):
    before = lists_of_release_8()
    kill_a_run_after_its_move(daemon)
    daemon.has_updates()
    moved = source_lists()
    assert daemon.check(THIRD_RELEASE)[0] == "ChecksPassed"
    assert source_lists() == moved

    daemon.check(INSTRUCTIONS)
    assert daemon.upgrade(INSTRUCTIONS)[:2] == ("UpgradeComplete", True)
    assert installed_packages()["tirel-release"] == "9"
    assert "wessel" not in (LISTS / "tirel-apps.list").read_text()
    assert backups_hold(before)


def test_a_check_after_a_routine_upgrade_keeps_the_vendors_list(daemon):
    before = lists_of_release_8()
    daemon.has_updates()
    kill(daemon, "UpgradeRunChecks", "Run UpdateCache", 1, power_cut=True)
    run("apt-get", "update")
    run("apt-get", "upgrade", "--yes", "-o", "Dpkg::Options::=--force-confold")
    assert installed_packages()["tirel-release"] == "9"

    daemon.has_updates()
    restored = source_lists()
    assert daemon.check(THIRD_RELEASE)[0] == "ChecksPassed"
    assert source_lists() == restored
    assert daemon.upgrade(THIRD_RELEASE)[0] == "UpgradeComplete"
    assert installed_packages()["tirel-release"] == "10"
    assert "customer:secret" in (LISTS / "vendor.list.save").read_text()
    assert backups_hold(before)


def test_a_retry_keeps_the_backups_from_before_the_move(daemon):
    before = lists_of_release_8()
    kill_a_run_after_its_move(daemon)
    main = Path("/etc/apt/sources.list")
    main.write_text(main.read_text() + "# deb http://packages.tirel.example/stable ulmar-updates main\n")
    daemon.has_updates()
    daemon.check(INSTRUCTIONS)
    assert daemon.upgrade(INSTRUCTIONS)[0] == "UpgradeComplete"
    assert "vendal-updates" in main.read_text()
    assert backups_hold(before)


def add_remote_by_hand():
    run("flatpak", "remote-add", "--system", REMOTE["name"], REMOTE["url"])
    return lambda: REMOTE["name"] in run("flatpak", "remotes", "--system").stdout


def make_folder_by_hand():
    Path("/etc/tirel").mkdir()
    return Path("/etc/tirel").is_dir


def hidden_in_etc():
    return sorted(name for name in os.listdir("/etc") if name.startswith("."))


def kill_at_the_folder(daemon):
    """Kills a check as it makes /etc/tirel, or as it puts it in its place."""
    daemon.has_updates()
    tracer = subprocess.Popen(
        ["strace", "-f", "-qq", "-o", "/dev/null", "-P", "/etc/tirel",
         "-e", "trace=mkdir,mkdirat,rename,renameat,renameat2",
         "-e", "inject=mkdir,mkdirat,rename,renameat,renameat2:signal=KILL",
         "-p", str(daemon.process_of(NAME))]
    )
    wait_for(lambda: "TracerPid:\t0" not in Path(
        f"/proc/{daemon.process_of(NAME)}/status").read_text(), "the tracer")
    with pytest.raises(dbus.DBusException):  # The check makes its files before it answers.
        daemon.start("UpgradeRunChecks", INSTRUCTIONS)
    wait_for(lambda: not daemon.bus.name_has_owner(NAME), "the daemon's end")
    tracer.wait()
    assert not Path("/etc/tirel").exists()


def kill_at_the_description(daemon):
    daemon.has_updates()
    kill_in_a_request(daemon, "UpgradeRunChecks", DESCRIPTION)


@pytest.mark.parametrize(
    "cut, change",
    [(kill_at_the_description, add_remote_by_hand), (kill_at_the_folder, make_folder_by_hand)],
    ids=["a remote", "a folder"],
)
def test_the_restore_leaves_what_the_administrator_made_after_a_killed_check(daemon, cut, change):
    hidden = hidden_in_etc()
    cut(daemon)
    still_there = change()
    daemon.has_updates()
    assert still_there()
    assert not RECORD.exists()
    assert not Path("/etc/apt/tirel").exists()
    assert hidden_in_etc() == hidden


@pytest.mark.parametrize("environment", [AT_BOOT, None], ids=["the boot", "the daemon's start"])
def test_the_restore_leaves_the_administrators_edits_of_the_lists(daemon, environment):
    before = source_lists()
    kill_a_check_before_its_restore(daemon)
    (APT_SERVICE / "release").touch()
    edited = ["/etc/apt/sources.list", str(LISTS / "patches.list")]
    for path in map(Path, edited):
        path.write_text(path.read_text() + "# The administrator's\n")
    kept = {*edited, *(f"{path}.upgrade_simulate" for path in edited)}
    left = {path: facts for path, facts in source_lists().items() if path in kept}

    if environment:
        restore = run(*RESTORE, env={**os.environ, **environment}, check=False)
        assert "sources.list has changed since a check rewrote it" in restore.stderr
    else:
        daemon.has_updates()
    # The others go back.
    assert source_lists() == {**before, **left}


def test_no_copy_that_no_check_made_is_put_back(daemon):
    wait_for(lambda: not daemon.bus.name_has_owner(NAME), "the end of the last test's daemon")
    (LISTS / "local.list").write_text("deb http://local.example/x ulmar main\n")
    (LISTS / "local.list.upgrade_simulate").write_text("the administrator's own\n")
    (LISTS / "mirror.list.upgrade_simulate").write_text("deb http://mirror.example/x ulmar main\n")
    before = configuration()
    daemon.has_updates()
    assert configuration() == before
    assert daemon.check(WITHOUT_APPLICATIONS)[0] == "ChecksError"
    assert "local.list.upgrade_simulate is in the way" in "\n".join(last_log())
    assert configuration() == before


@pytest.mark.parametrize("later", [INSTRUCTIONS, THIRD_RELEASE], ids=["9 again", "10"])
def test_a_package_that_the_administrator_kept_after_a_failed_removal_stays(daemon, later):
    upgrade = fail_the_autoremove(daemon)
    assert upgrade[:3] == ("UpgradeComplete", True, True)
    failure = next(line for line in last_log() if line.startswith("[CLEANING:Apt AutoRemove] Error"))
    assert failure.endswith("dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another "
                            "process using it?. Left to remove: libcanvas1 }")

    (APT_SERVICE / "faults").unlink()
    run("apt-mark", "manual", "libcanvas1")
    daemon.has_updates()
    daemon.check(later)
    assert daemon.upgrade(later)[0] == "UpgradeComplete"
    assert "libcanvas1" in installed_packages()


def test_what_the_restore_could_not_take_away_stays_on_record(daemon):
    made = Path("/etc/tirel/upgraded-from_tirel-upgrader-simulate")
    before = configuration()
    start_a_check_and_hold_it_before_the_restore(daemon)
    run("mount", "--bind", made, made)  # A mount point cannot be deleted.
    (APT_SERVICE / "release").touch()
    outcome = daemon.outcome()
    run("umount", "--lazy", made)
    assert outcome[0] == "ChecksError"
    assert str(made) in RECORD.read_text()

    assert daemon.check(WITHOUT_APPLICATIONS)[0] == "ChecksPassed"
    assert configuration() == before


def test_a_restore_that_cannot_reach_the_bus_changes_nothing(daemon):
    # A bus that is there but does not answer may have a daemon in the middle of a check.
    start_a_check_and_hold_it_before_the_restore(daemon)
    Path("/run/not-a-bus").write_text("")
    held = configuration()
    address = {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/run/not-a-bus"}
    assert run(*RESTORE, env={**os.environ, **address}, check=False).returncode == 1
    assert configuration() == held
    (APT_SERVICE / "release").touch()
    assert daemon.outcome()[0] == "ChecksPassed"


def test_a_caller_during_the_restore_gets_a_clear_error(daemon):
    wait_for(lambda: not daemon.bus.name_has_owner(NAME), "the end of the last test's daemon")
    # The restore is held, with the daemon's name, where it first opens /var/lib.
    restore = subprocess.Popen(
        ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=openat", "-P", "/var/lib",
         "-e", "inject=openat:delay_enter=20000000", *RESTORE]
    )
    wait_for(lambda: daemon.bus.name_has_owner(NAME), "the restore's name")
    owner = Path(f"/proc/{daemon.process_of(NAME)}/status").read_text()
    assert f"PPid:\t{restore.pid}\n" in owner
    with pytest.raises(dbus.DBusException) as refusal:
        daemon.bus.call_blocking(NAME, PATH, NAME, "CheckHasUpdates", "", [], timeout=10)
    assert refusal.value.get_dbus_name() == f"{NAME}.Error.Restoring"
    restore.kill()
    restore.wait()


def test_a_run_that_cannot_end_on_its_release_fails(daemon):
    # A run to 10, cut short after its commit, leaves the system on 10 with the move unfinished.
    daemon.has_updates()
    daemon.check(THIRD_RELEASE)
    kill(daemon, "UpgradeRun", "Run RemovePackages", 1, instructions=THIRD_RELEASE)
    assert installed_packages()["tirel-release"] == "10"

    daemon.has_updates()
    daemon.check(INSTRUCTIONS)
    assert daemon.upgrade(INSTRUCTIONS)[0] == "UpgradeFailed"
    assert (
        '[INSTALLING UPGRADES:Apt > Committing Upgrades] Fatal Error: { After the upgrade the '
        'system reports the release "wessel", not vendal }'
    ) in last_log()
