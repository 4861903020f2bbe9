"""The application part of checks and runs, with the real libflatpak."""

import os
from pathlib import Path

from rig import run
from upgrade_client import INSTRUCTIONS, configuration, installed_applications, last_log, naps

SITE = Path("/srv/distribution/flatpak.tirel.example")
APPLICATIONS = {key: INSTRUCTIONS[key] for key in ["flatpakRepos", "flatpakInstall"]}
(REMOTE,) = INSTRUCTIONS["flatpakRepos"]
SKETCH = "org.tirel.Sketch/x86_64/stable"
RETRYING = ["Retrying"] * 10


def flatpak_step():
    label = "[INSTALLING NEW APPS:Flatpak] "
    return [line.removeprefix(label) for line in last_log() if line.startswith(label)]


def swap_repository_versions():
    for old, new in [("repo", "swap"), ("earlier", "repo"), ("swap", "earlier")]:
        os.rename(SITE / old, SITE / new)


def test_a_dry_run_removes_its_own_remotes_and_no_other(daemon):
    run("flatpak", "remote-add", "--system", "mine", REMOTE["url"])
    before = configuration()
    remotes = [{**REMOTE, "name": "mine"}, REMOTE]
    assert daemon.check({**APPLICATIONS, "flatpakRepos": remotes})[0] == "ChecksPassed"
    assert configuration() == before


def test_an_installed_application_is_updated(daemon):
    swap_repository_versions()
    run("flatpak", "remote-add", "--system", REMOTE["name"], REMOTE["url"])
    run("flatpak", "install", "--system", "--noninteractive", REMOTE["name"], f"app/{SKETCH}")
    swap_repository_versions()
    version = Path(f"/var/lib/flatpak/app/{SKETCH}/active/files/version")
    assert version.read_text() == "1"

    assert daemon.upgrade(APPLICATIONS) == ("UpgradeComplete", False, False, "")
    assert version.read_text() == "2"


def test_remotes_that_cannot_be_added_are_retried_and_do_not_stop_the_others(daemon):
    bad = [{"name": "gone", "url": "http://flatpak.tirel.example/gone"}, {}]
    assert daemon.upgrade({**APPLICATIONS, "flatpakRepos": [*bad, REMOTE]})[2] is True
    errors = ["Error: { Failed to fetch flatpak repo file }"] * 2
    assert flatpak_step() == ["Started", *RETRYING, *errors, "Completed"]
    assert naps()[:12] == [*[5000] * 11, 1000]
    assert SKETCH in installed_applications()


def test_a_failing_download_is_tried_eleven_times_and_the_upgrade_goes_on(daemon):
    for content in SITE.glob("repo/objects/*/*.filez"):
        content.unlink()
    assert daemon.upgrade(APPLICATIONS)[:3] == ("UpgradeComplete", False, True)
    *before, error, failed = flatpak_step()
    assert (before, failed) == (["Started", *RETRYING], "Failed")
    assert "404" in error
    assert dict(daemon.points()) == {2: 3, 3: 4, 4: 3, 5: 3, 6: 3, 7: 3}


def test_a_full_disk_is_not_tried_again(daemon):
    run("mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", "/var/lib/flatpak")
    try:
        assert daemon.upgrade(APPLICATIONS)[2] is True
    finally:
        run("umount", "--lazy", "/var/lib/flatpak")
    started, error, failed = flatpak_step()
    assert (started, failed) == ("Started", "Failed") and "space" in error
