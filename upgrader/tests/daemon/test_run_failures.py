"""Fatal errors of a run, and the retries that come before them."""

from pathlib import Path

import pytest
from upgrade_client import (
    INSTRUCTIONS,
    WITHOUT_APPLICATIONS,
    fault,
    installed_packages,
    naps,
    service_calls,
)

NUMBERS = {"PREPARING": 2, "SOFTWARE CHANNELS": 4, "INSTALLING UPGRADES": 5}
CALCULATING = "INSTALLING UPGRADES:Apt > Calculating Upgradeable Packages"
COMMITTING = "INSTALLING UPGRADES:Apt > Committing Upgrades"


def assert_fails(daemon, label, message, retries=0, **changes):
    name, path = daemon.upgrade({**WITHOUT_APPLICATIONS, **changes})
    assert name == "UpgradeFailed"
    point = label.partition(":")[0]
    assert daemon.points()[-1] == (NUMBERS[point], 2)
    log = Path(path).read_text().splitlines()
    *before, fatal = log[log.index(f"[{label}] Started") + 1 : -3]
    assert before == [f"[{label}] Retrying"] * retries
    assert fatal.startswith(f"[{label}] Fatal Error: {{ ") and message in fatal
    assert log[-3:] == [f"[{label}] Failed", f"[{point}] Failed", "Upgrade Failed"]


@pytest.mark.parametrize(
    "label, call, kind, message, retries",
    [
        ("SOFTWARE CHANNELS:Updating Apt Cache", "UpdateCache", "timeout", "NoReply", 10),
        ("SOFTWARE CHANNELS:Updating Apt Cache", "Run UpdateCache", "mute", "no reason", 0),
        (CALCULATING, "Simulate", "timeout", "NoReply", 10),
        (CALCULATING, "Simulate", "refuse", "org.debian.apt.TransactionFailed", 0),
        (COMMITTING, "Run CommitPackages", "download", "-download-failed: The mirror hung up", 10),
        (COMMITTING, "Run CommitPackages", "vanish", "has left the bus", 0),
        (COMMITTING, "ResolveConfigFileConflict", "timeout", "NoReply", 0),
    ],
)
def test_a_failed_transaction_ends_the_run_and_nothing_is_undone(
    daemon, label, call, kind, message, retries
):
    fault(call, kind)
    assert_fails(daemon, label, message, retries)
    assert len(service_calls(call)) == retries + 1
    assert naps()[naps().index(5000) :] == [5000, 1000, *[5000] * retries]
    assert "vendal" in Path("/etc/apt/sources.list").read_text()


def test_a_file_that_cannot_be_written(daemon):
    files = [{"destination": "/etc/apt", "contents": ""}]
    assert_fails(daemon, "PREPARING:Creating Necessary Files", "/etc/apt", createFiles=files)
    assert not service_calls() and not daemon.progress()


def test_the_wait_for_the_package_service_to_quit_has_an_end(daemon):
    daemon.has_updates()
    fault("Quit", "ignore")
    assert_fails(daemon, "PREPARING:Restarting Apt", "did not quit")
    assert naps() == [1000] * 120


def test_repositories_are_added_in_order_up_to_the_first_bad_one(daemon):
    lines = ["deb [arch=amd64] http://a.example/x one main extra # Why", "# comment", "deb a b c"]
    repositories = [{"fileName": "new.list", "sourceLine": line} for line in lines]
    label = "SOFTWARE CHANNELS:Adding Repos"
    assert_fails(daemon, label, "Invalid source line provided", aptRepos=repositories)
    assert service_calls("AddRepository") == [
        ["AddRepository", "deb", "http://a.example/x", "one", ["main", "extra"], "Why", "new.list"]
    ]
    assert installed_packages()["tirel-release"] == "8"


@pytest.mark.parametrize(
    "note, reason",
    [
        ("ulmar x\nvendal\n", "its first line is no codename"),
        ("ulmar/../../etc\nvendal\n", "its first line is no codename"),
        ("vendal\nvendal\n", "it moves from the release that it moves to"),
        (Path("/etc/notepad.conf"), "it is a symbolic link"),
    ],
)
def test_a_note_of_a_release_move_that_makes_no_sense_is_refused(daemon, note, reason):
    folder = Path("/var/lib/tirel-os-upgrader")
    folder.mkdir(exist_ok=True)
    if isinstance(note, Path):
        (folder / "release-move").symlink_to(note)
    else:
        (folder / "release-move").write_text(note)
    settings = Path("/etc/notepad.conf").read_text()
    message = f"/var/lib/tirel-os-upgrader/release-move, makes no sense: {reason}. Remove it"

    check = daemon.check(INSTRUCTIONS)
    assert check[0] == "ChecksError"
    assert message in Path(check[1]).read_text().splitlines()[-2]
    upgrade = daemon.upgrade(INSTRUCTIONS)
    assert upgrade[0] == "UpgradeFailed" and daemon.points() == [(2, 2)]
    *_, fatal, failed, ended = Path(upgrade[1]).read_text().splitlines()
    assert fatal.startswith("[PREPARING] Fatal Error: { ") and message in fatal
    assert [failed, ended] == ["[PREPARING] Failed", "Upgrade Failed"]
    assert not service_calls() and Path("/etc/notepad.conf").read_text() == settings
