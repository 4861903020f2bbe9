"""What the requirements check says about real file systems, and about unusual instructions."""

import os
from contextlib import ExitStack
from pathlib import Path

import pytest
from rig import run, wait_for
from upgrade_client import (
    APT_SERVICE,
    INSTRUCTIONS,
    WITHOUT_APPLICATIONS,
    configuration,
    fault,
    last_log,
    service_calls,
)

MIB = 2**20
ARCHIVES = "/var/cache/apt/archives"
PASSED_AT_ONCE = [
    "[CHECKING] Started",
    "[CHECKING:Checking Filesystem] Started",
    "[CHECKING:Checking Filesystem] Completed",
    "[CHECKING] Completed",
]


@pytest.fixture
def mount(daemon):
    with ExitStack() as mounts:

        def mount_until_the_end(folder, *how):
            run("mount", *how, folder)
            mounts.callback(run, "umount", "--lazy", folder)

        yield mount_until_the_end


def tmpfs(options):
    return ["-t", "tmpfs", "-o", options, "tmpfs"]


def test_read_only_comes_before_space_and_before_any_change(daemon, mount):
    mount("/boot", *tmpfs("ro,size=1m"))
    mount("/home", *tmpfs("ro"))
    assert daemon.check(INSTRUCTIONS) == ("ReadOnly", ["/boot", "/home"])
    assert last_log() == PASSED_AT_ONCE and not service_calls()


def test_reserves_add_up_on_a_shared_file_system_which_goes_by_its_shortest_path(daemon, mount):
    mount("/boot", *tmpfs("size=40m"))
    assert daemon.check(INSTRUCTIONS) == ("SpaceNeeded", [["/boot", 40 * MIB, 10 * MIB]], "/home")
    assert last_log() == PASSED_AT_ONCE and not service_calls()

    mount("/home", "--bind", "/boot")
    assert daemon.check({})[1:] == ([["/boot", 40 * MIB, 10 * MIB]], "/boot")
    mount("/tmp", "--bind", "/boot")
    assert daemon.check({})[1:] == ([["/tmp", 40 * MIB, 15 * MIB]], "/tmp")
    run("mount", "-o", "remount,size=55m", "/boot")
    assert daemon.check({})[0] == "ChecksPassed"


def test_a_shortfall_that_the_simulation_reveals_is_reported_after_the_restore(daemon, mount):
    mount(ARCHIVES, *tmpfs("size=1m"))
    before = configuration()
    outcome = daemon.check({**WITHOUT_APPLICATIONS, "aptInstall": ["tirel-atlas"]})
    # Besides the atlas, two packages of 200 KiB come and one goes.
    assert outcome[:2] == ("SpaceNeeded", [[ARCHIVES, MIB, 2**50 + 200 * 1024 - MIB]])
    assert configuration() == before


def test_an_upgrade_that_frees_space_needs_none(daemon, mount):
    mount(ARCHIVES, *tmpfs("size=64k"))
    status = Path("/var/lib/dpkg/status")
    status.write_text(status.read_text().replace("Installed-Size: 200", "Installed-Size: 9000000"))
    assert daemon.check(WITHOUT_APPLICATIONS)[0] == "ChecksPassed"


def test_a_linked_directory_fails_the_check_even_when_no_log_can_be_written(daemon, mount):
    os.rename(ARCHIVES, f"{ARCHIVES}.moved")
    os.symlink(f"{ARCHIVES}.moved", ARCHIVES)
    assert daemon.check(INSTRUCTIONS)[0] == "ChecksError"
    assert last_log()[2:] == [
        f"[CHECKING:Checking Filesystem] Fatal Error: {{ {ARCHIVES} is not a directory }}",
        "[CHECKING:Checking Filesystem] Failed",
        "[CHECKING] Failed",
    ]
    mount("/var/log", *tmpfs("ro"))
    assert daemon.check(INSTRUCTIONS) == ("ChecksError", "")
    assert not service_calls()


def test_within_a_release_no_source_is_touched_and_a_failed_refresh_is_only_logged(daemon):
    fault("Run UpdateCache", "timeout", times=1)
    fault("Run UpdateCache", "fail", skip=2)
    outcome = daemon.check({"distroCodename": "ulmar", "postinstAptRemove": ["old-backup"] * 2})
    assert outcome == ("ChecksPassed", [2, 4, 5, 6, 7], 0, ["old-backup"], [])
    assert service_calls("CommitPackages") == [["CommitPackages", [], [], [], [], [], []]]
    log = "\n".join(last_log())
    assert "[CHECKING:Updating Apt Repos] Retrying" in log
    assert "[CHECKING:Restoring System] Error: { error-package-manager-failed: A script" in log
    assert "Processing Apt Repos" not in log and "Flatpak" not in log


def test_from_tolvar_the_blacklist_does_not_count(daemon):
    run("sed", "-i", "s/ulmar/tolvar/", "/usr/lib/os-release", "/etc/apt/sources.list")
    assert daemon.check(WITHOUT_APPLICATIONS)[0] == "ChecksPassed"
    assert "tirel-games" in service_calls("CommitPackages")[0][1]


def test_a_file_body_full_of_brackets_is_written_whole(daemon):
    body = "a{b}\nkey=value [x]\n" * 18_000
    simulated = Path("/etc/defaults.conf_tirel-upgrader-simulate")
    fault("Run UpdateCache", "hold")
    daemon.start("UpgradeRunChecks",
                 {"createFiles": [{"destination": "/etc/defaults.conf", "contents": body}]})
    wait_for(lambda: service_calls("Run UpdateCache"), "the refresh")
    assert simulated.read_text() == body
    (APT_SERVICE / "release").touch()
    assert daemon.outcome()[0] == "ChecksPassed"
    assert not simulated.exists()
