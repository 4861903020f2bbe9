"""Runs that reach their end in spite of something."""

import os
from pathlib import Path

import pytest
from rig import wait_for
from upgrade_client import (
    APT_SERVICE,
    WITHOUT_APPLICATIONS,
    fault,
    installed_packages,
    last_log,
    naps,
    service_calls,
)

DONE, DONE_WITH_ERRORS = 3, 4


def closing_states(daemon):
    return dict(daemon.points())


def troubles():
    return [line for line in last_log() if "Error" in line or line.endswith("Failed")]


def test_an_empty_document_walks_the_points_with_their_pauses(daemon):
    assert daemon.upgrade({}) == ("UpgradeComplete", False, False, "")
    assert daemon.progress() == [0.05, 0.15, 0.85, 0.95, 1]
    assert closing_states(daemon) == dict.fromkeys([2, 4, 5, 6, 7], DONE)
    assert naps() == [5000, 1000, 1000, 2000]
    assert not any("Repos" in line or "Remove" in line for line in last_log())


def test_broken_downloads_and_nonsense_from_the_service_are_ridden_out(daemon):
    fault("Run CommitPackages", "download", times=10)
    fault("Run", "nonsense")
    fault("Simulate", "nonsense")
    assert daemon.upgrade(WITHOUT_APPLICATIONS) == ("UpgradeComplete", True, False, "")
    assert len(service_calls("CommitPackages")) == 11
    assert installed_packages()["tirel-release"] == "9"
    progress = daemon.progress()
    assert progress == sorted(set(progress)) and (progress[0], progress[-1]) == (0.05, 1)


def test_a_blacklisted_package_that_came_anyway_is_removed(daemon):
    Path("/etc/apt/apt.conf.d/90recommends").write_text('APT::Install-Recommends "true";')
    fault("Run RemovePackages", "hold")
    daemon.start("UpgradeRun", WITHOUT_APPLICATIONS)
    wait_for(lambda: service_calls("Run RemovePackages"), "the removal", seconds=240)
    assert "tirel-games" in installed_packages()
    # The signals went out as things happened, not at the end.
    wait_for(lambda: daemon.points()[-1] == (6, 2), "the news that cleaning has begun")

    (APT_SERVICE / "release").touch()
    assert daemon.outcome() == ("UpgradeComplete", True, False, "")
    assert service_calls("RemovePackages") == [["RemovePackages", ["old-backup", "tirel-games"]]]
    assert "tirel-games" not in installed_packages()


@pytest.fixture
def broken_apt_command():
    os.rename("/usr/bin/apt", "/usr/bin/apt.real")
    Path("/usr/bin/apt").write_text('#!/bin/sh\nprintf "no $2" >&2; exit 100\n')
    os.chmod("/usr/bin/apt", 0o755)
    yield
    os.rename("/usr/bin/apt.real", "/usr/bin/apt")


def test_every_cleaning_step_may_fail(daemon, broken_apt_command):
    fault("Run RemovePackages", "fail")
    fault("Run Clean", "cancel")
    *outcome, path = daemon.upgrade(WITHOUT_APPLICATIONS)
    assert outcome == ["UpgradeComplete", True, True]
    assert Path(path).read_text().splitlines() == last_log()
    assert closing_states(daemon) == {2: DONE, 4: DONE, 5: DONE, 6: DONE_WITH_ERRORS, 7: DONE}
    assert troubles() == [
        "[CLEANING:Apt Remove] Error: { error-package-manager-failed: A script failed }",
        "[CLEANING:Apt Remove] Failed",
        "[CLEANING:Apt AutoRemove] Error: { Simulate Apt AutoRemove Failed, Error: no --simulate }",
        "[CLEANING:Apt AutoRemove] Error: { Apt AutoRemove Failed, Error: no -y }",
        "[CLEANING:Apt AutoRemove] Failed",
        "[CLEANING:Apt Clean] Error: { Apt transaction cancelled }",
        "[CLEANING:Apt Clean] Failed",
        "Upgrade Completed With Errors",
    ]


def test_copying_goes_on_after_a_bad_home_but_not_after_a_failed_copy(daemon):
    os.mkdir("/home/a.b")
    copies = [("/etc/hosts", "~/first"), ("/missing", "/tmp/second"), ("/etc/hosts", "/tmp/third")]
    document = {"postinstCopyFiles": [{"source": a, "destination": b} for a, b in copies]}
    assert daemon.upgrade(document)[:3] == ("UpgradeComplete", False, True)
    os.rmdir("/home/a.b")
    assert closing_states(daemon)[7] == DONE_WITH_ERRORS
    assert troubles()[:-1] == [
        "[FINISHING] Error: { Invalid username: a.b }",
        "[FINISHING] Error: { Error opening /missing: No such file or directory }",
    ]
    assert Path("/home/bob/first").exists() and not Path("/tmp/third").exists()
