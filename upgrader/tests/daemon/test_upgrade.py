"""The installed daemon, with its real pauses, takes the fixture system to the next release."""

import re
import time
from pathlib import Path

import pytest
from rig import run
from upgrade_client import (
    INSTRUCTIONS,
    LOGS,
    configuration,
    installed_applications,
    installed_packages,
    last_log,
    service_calls,
)

SITE = Path("/srv/distribution")


def point(name, *steps):
    """The lines of a progress point in which all went well."""
    inside = [f"[{name}:{step}] {word}" for step in steps for word in ["Started", "Completed"]]
    return [f"[{name}] Started", *inside, f"[{name}] Completed"]


def test_the_whole_upgrade(daemon):
    assert daemon.has_updates() == ("UpdatesFound", False)
    check_requirements(daemon)
    assert daemon.upgrade(INSTRUCTIONS) == ("UpgradeComplete", True, False, "")
    verify_signals(daemon)
    verify_log()
    verify_packages()
    verify_sources()
    verify_files()


def check_requirements(daemon):
    before, packages = configuration(), installed_packages()
    name, points, download, removed, sources = daemon.check(INSTRUCTIONS)
    assert (name, points) == ("ChecksPassed", [2, 3, 4, 5, 6, 7])
    assert removed == ["old-backup", "old-panel"]
    assert sources == ["deb http://deb.vendor.example/apt vendal main,contrib"]
    new = "tirel-release notepad tirel-desktop tirel-firmware libcanvas2 tirel-tour photos"
    archives = [next(SITE.rglob(f"vendal/{one}_*")) for one in [*new.split(), "photos-filters"]]
    applications = download - sum(archive.stat().st_size for archive in archives)
    assert applications == pytest.approx(400_000, rel=0.02)

    assert configuration() == before
    assert installed_packages() == {**packages, "flatpak": "1"}
    assert installed_applications() == []
    assert "vendal" not in run("apt-cache", "policy").stdout
    assert last_log() == point(
        "CHECKING",
        "Checking Filesystem",
        "Creating Necessary Files",
        "Restarting Apt",
        "Installing Flatpak",
        "Simulating Flatpak Transaction",
        "Processing Apt Repos",
        "Updating Apt Repos",
        "Calculating Upgradeable Packages",
        "Simulating Apt Transaction",
        "Restoring System",
        "Checking Space Requirements",
    )


def verify_signals(daemon):
    assert daemon.points() == [(number, status) for number in range(2, 8) for status in [2, 3]]
    progress = daemon.progress()
    assert progress == sorted(set(progress))
    assert {0.05, 0.4, 0.41, 0.42, 0.5, 0.85, 0.95, 1} <= set(progress)
    for low, high in [(0.05, 0.4), (0.5, 0.85), (0.85, 0.9)]:
        assert any(low < value < high for value in progress), (low, high)
    assert not any(0.9 < value < 0.95 for value in progress)


def verify_log():
    assert last_log() == [
        "Upgrade Started",
        *point("PREPARING", "Creating Necessary Files", "Restarting Apt"),
        *point("INSTALLING NEW APPS", "Flatpak"),
        *point("SOFTWARE CHANNELS", "Processing Repos", "Adding Repos", "Updating Apt Cache"),
        *point(
            "INSTALLING UPGRADES",
            "Apt > Calculating Upgradeable Packages",
            "Apt > Committing Upgrades",
        ),
        *point("CLEANING", "Apt Remove", "Apt AutoRemove", "Apt Clean"),
        *point("FINISHING"),
        "Upgrade Completed",
    ]
    check, listing, log = sorted(LOGS.iterdir())
    assert re.fullmatch(r"\d{13}_attempt\.check\.log", check.name)
    assert int(log.name.removesuffix("_attempt.log")) == pytest.approx(time.time() * 1000, abs=6e5)
    assert listing == log.with_suffix(".autoremove")
    assert run("cat", listing, user="alice").stdout == "libcanvas1\n"
    run("cat", check, log, user="alice")


def verify_packages():
    upgraded = "tirel-desktop notepad tirel-firmware libcanvas2 tirel-tour photos photos-filters"
    assert installed_packages() == {
        "tirel-release": "9",
        **dict.fromkeys(upgraded.split(), "2"),
        **dict.fromkeys(["flatpak", "tirel-os-upgrader", "vendor-tool"], "1"),
    }
    simulated, committed = (list(map(sorted, call[1:])) for call in service_calls("CommitPackages"))
    assert simulated == committed == [
        ["libcanvas2", "photos", "photos-filters", "tirel-tour"],
        [],
        ["old-panel"],
        [],
        ["notepad", "tirel-desktop", "tirel-firmware", "tirel-release"],
        [],
    ]
    assert service_calls("RemovePackages") == [["RemovePackages", ["old-backup"]]]
    assert Path("/etc/notepad.conf").read_text() == "theme=2\n"
    assert not list(Path("/var/cache/apt/archives").glob("*.deb"))
    assert installed_applications() == [
        "org.tirel.Platform/x86_64/1",
        "org.tirel.Sketch/x86_64/stable",
    ]


def verify_sources():
    lists = {path.name: path for path in Path("/etc/apt").rglob("*.list*") if path.is_file()}
    assert {name: path.read_text() for name, path in lists.items() if "save" not in name} == {
        "sources.list": "# The distribution\n"
        "deb http://packages.tirel.example/stable vendal main\n"
        "# deb-src http://packages.tirel.example/stable vendal main\n",
        "patches.list": "deb [arch=amd64] http://packages.tirel.example/patches/ vendal main"
        " # Fixes\n",
        "vendor.list": "# deb http://customer:secret@deb.vendor.example/apt vendal main contrib\n",
        "tirel-apps.list": "deb http://packages.tirel.example/apps vendal main\n",
    }
    for name in ["sources.list", "patches.list", "vendor.list"]:
        assert " ulmar " in lists[f"{name}.save"].read_text()
    assert lists["vendor.list"].stat().st_mode & 0o777 == 0o600


def verify_files():
    assert Path("/etc/tirel/upgraded-from").read_text() == "8\n"
    for user in ["alice", "bob"]:
        copy = Path(f"/home/{user}/.config/notepad/user.conf")
        assert copy.read_text() == "theme=2\n"
        for path in [copy, copy.parent, copy.parent.parent]:
            assert (path.owner(), path.group()) == (user, user)
