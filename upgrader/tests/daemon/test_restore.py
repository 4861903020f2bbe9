"""The restore that ends a requirements check, when something goes wrong in it or after it."""

import os
import signal
from pathlib import Path

import pytest
from rig import run, wait_for
from upgrade_client import (
    APT_SERVICE,
    INSTRUCTIONS,
    NAME,
    WITHOUT_APPLICATIONS,
    configuration,
    fault,
    last_log,
    service_calls,
    snapshot,
)


def log_outline():
    return [line.partition(": {")[0] for line in last_log()]


def test_a_package_service_that_will_not_quit_fails_the_check_but_not_the_restore(daemon):
    daemon.has_updates()
    fault("Quit", "refuse")
    before = configuration()
    assert daemon.check(WITHOUT_APPLICATIONS)[0] == "ChecksError"
    assert configuration() == before
    assert log_outline()[-6:] == [
        "[CHECKING:Restarting Apt] Fatal Error",
        "[CHECKING:Restarting Apt] Failed",
        "[CHECKING] Failed",
        "[CHECKING:Restoring System] Started",
        "[CHECKING:Restoring System] Error",
        "[CHECKING:Restoring System] Completed",
    ]


def start_a_check_and_hold_it_before_the_restore(daemon, instructions=WITHOUT_APPLICATIONS):
    fault("Simulate CommitPackages", "hold")
    daemon.start("UpgradeRunChecks", instructions)
    wait_for(lambda: service_calls("Simulate CommitPackages"), "the last simulation", seconds=240)


def check_with_a_change_before_the_restore(daemon, change):
    start_a_check_and_hold_it_before_the_restore(daemon)
    change()
    (APT_SERVICE / "release").touch()
    return daemon.outcome()


def test_a_failure_of_the_last_step_restores_once_more(daemon):
    def link_the_archives():
        archives = Path("/var/cache/apt/archives")
        archives.symlink_to(archives.rename(f"{archives}.moved"))

    before = configuration()
    assert check_with_a_change_before_the_restore(daemon, link_the_archives)[0] == "ChecksError"
    assert configuration() == before
    restore = ["[CHECKING:Restoring System] Started", "[CHECKING:Restoring System] Completed"]
    assert log_outline()[-8:] == [
        *restore,
        "[CHECKING:Checking Space Requirements] Started",
        "[CHECKING:Checking Space Requirements] Fatal Error",
        "[CHECKING:Checking Space Requirements] Failed",
        "[CHECKING] Failed",
        *restore,
    ]


@pytest.mark.parametrize("name", ["sources.list", "sources.list.d/tirel-upgrader-simulate.list"])
def test_a_check_that_leaves_the_next_releases_sources_behind_does_not_pass(daemon, name):
    # A mount point can be neither replaced nor deleted.
    stuck = Path("/etc/apt", name)
    outcome = check_with_a_change_before_the_restore(
        daemon, lambda: run("mount", "--bind", stuck, stuck)
    )
    run("umount", "--lazy", stuck)
    assert outcome[0] == "ChecksError"
    log = last_log()
    assert "[CHECKING] Fatal Error: { What the check changed could not all be put back }" in log
    assert log[-2].startswith("[CHECKING:Restoring System] Error: ") and name in log[-2]


def kill_a_check_before_its_restore(daemon, instructions=WITHOUT_APPLICATIONS):
    start_a_check_and_hold_it_before_the_restore(daemon, instructions)
    os.kill(daemon.process_of(NAME), signal.SIGKILL)
    wait_for(lambda: not daemon.bus.name_has_owner(NAME), "the daemon's end")


def test_the_next_check_puts_back_what_a_killed_one_left(daemon):
    before = snapshot("/etc/apt/sources.list.d"), Path("/etc/apt/sources.list").read_text()
    kill_a_check_before_its_restore(daemon)
    assert "vendal" in Path("/etc/apt/sources.list").read_text()

    (APT_SERVICE / "release").touch()
    name, *_, sources = daemon.check(WITHOUT_APPLICATIONS)
    assert name == "ChecksPassed"
    # What the move switches off is told as if nothing had been left.
    assert sources == ["deb http://deb.vendor.example/apt vendal main,contrib"]
    after = snapshot("/etc/apt/sources.list.d"), Path("/etc/apt/sources.list").read_text()
    assert after == before


RESTORE = [f"/usr/libexec/{NAME}", "--restore"]
# At boot the restore runs before the system bus starts.
AT_BOOT = {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/run/no-bus-yet"}


@pytest.mark.parametrize("environment", [AT_BOOT, {}], ids=["without a bus", "with a bus"])
def test_the_restore_puts_back_what_a_killed_check_left(daemon, environment):
    before = configuration()
    kill_a_check_before_its_restore(daemon, INSTRUCTIONS)
    (APT_SERVICE / "release").touch()

    run(*RESTORE, env={**os.environ, **environment})
    assert configuration() == before
    assert not Path("/var/lib/tirel-os-upgrader/dry-run").exists()
    assert not daemon.bus.name_has_owner(NAME)


def test_the_restore_leaves_a_serving_daemon_alone(daemon):
    before = configuration()
    start_a_check_and_hold_it_before_the_restore(daemon, INSTRUCTIONS)
    held = configuration()
    run(*RESTORE)
    assert configuration() == held != before

    (APT_SERVICE / "release").touch()
    assert daemon.outcome()[0] == "ChecksPassed"
    assert configuration() == before
