"""A check or a run that is killed, at whichever step, can be tried again with the same
instructions, or with those of the release after, and the machine then ends as a clean upgrade to
that release leaves it."""

import fcntl
import os
import signal
from pathlib import Path

import pytest
from rig import run, wait_for
from upgrade_client import (
    APT_SERVICE,
    DISTRIBUTION,
    INSTRUCTIONS,
    NAME,
    THIRD_RELEASE,
    Client,
    apt_running,
    configuration,
    fault,
    installed_packages,
    last_log,
    service_calls,
)

DPKG_INTERRUPTED = (
    "[CHECKING:Restarting Apt] Fatal Error: { dpkg was interrupted, you must manually run "
    "'dpkg --configure -a' to correct the problem. }"
)


def source_lists():
    """Each list and backup of a list, with its mode and text."""
    paths = [*Path("/etc/apt").glob("sources.list*"), *Path("/etc/apt/sources.list.d").iterdir()]
    return {str(path): (path.stat().st_mode, path.read_text()) for path in paths if path.is_file()}


def dpkg_database():
    listed = run("dpkg-query", "-W", "-f", "${db:Status-Abbrev} ${Package} ${Version}\n").stdout
    return sorted(listed.splitlines()), run("dpkg", "--audit").stdout


def end_state(client, check, upgrade):
    """What a test compares: the outcomes, the run's progress points, the packages and sources."""
    return check[:2], upgrade, client.points(), dpkg_database(), source_lists()


def upgrade_again(client, instructions=INSTRUCTIONS):
    """The application's way through an upgrade: it always begins by looking for updates."""
    client.has_updates()
    check = client.check(instructions)
    upgrade = client.upgrade(instructions)
    return end_state(client, check, upgrade)


def clean_upgrade_to(instructions):
    client = Client()
    client.end_package_service()
    run(DISTRIBUTION / "reset")
    yield upgrade_again(client, instructions)
    client.bus.close()


@pytest.fixture(scope="module")
def clean_upgrade():
    yield from clean_upgrade_to(INSTRUCTIONS)


@pytest.fixture(scope="module")
def clean_third_upgrade():
    yield from clean_upgrade_to(THIRD_RELEASE)


def kill(client, method, call, nth, power_cut=False, instructions=INSTRUCTIONS):
    """Starts the operation and kills the daemon while the package service holds its nth call."""
    skip = len(service_calls(call)) + nth - 1
    fault(call, "hold", skip=skip, times=1)
    client.start(method, instructions)
    wait_for(lambda: len(service_calls(call)) > skip, f"the call {call}", seconds=240)
    os.kill(client.process_of(NAME), signal.SIGKILL)
    wait_for(lambda: not client.bus.name_has_owner(NAME), "the daemon's end")
    if power_cut:
        client.end_package_service()  # And its dpkg, which the machine would take down with it.
    (APT_SERVICE / "faults").unlink()
    (APT_SERVICE / "release").touch()
    wait_for(lambda: not apt_running(), "the end of apt, which goes on without the daemon")


# Where the daemon is killed: while the package service holds this call of a check or of a run.
CHECK_POINTS = [
    ("Restarting Apt", "Quit", 1),
    ("Installing Flatpak", "Run InstallPackages", 1),
    ("Updating Apt Repos", "Run UpdateCache", 1),
    ("Calculating Upgradeable Packages", "Simulate UpgradeSystem", 1),
    ("Simulating Apt Transaction", "Simulate CommitPackages", 1),
    ("Restoring System", "Quit", 2),
    ("Restoring System", "Run UpdateCache", 2),
]
RUN_POINTS = [
    ("Restarting Apt", "Quit", 1, False),
    ("Adding Repos", "Run AddRepository", 1, False),
    ("Updating Apt Cache", "Run UpdateCache", 1, False),
    ("Apt > Calculating Upgradeable Packages", "Simulate UpgradeSystem", 1, False),
    # The package service would wait for ever with dpkg for an answer from the dead daemon.
    ("Apt > Committing Upgrades", "Run CommitPackages", 1, True),
    ("Apt Remove", "Run RemovePackages", 1, False),
    # dpkg dies as it writes to the daemon, after apt took the automatic mark from what it removes.
    ("Apt AutoRemove", "apt autoremove -y", 1, False),
    ("Apt Clean", "Run Clean", 1, False),
]
# Where a run towards 9 is killed before its commit, to be tried again towards 10: its lists name 9.
THIRD_RELEASE_POINTS = [
    ("Adding Repos", "Run AddRepository", 1),
    ("Updating Apt Cache", "Run UpdateCache", 1),
]


@pytest.mark.parametrize("step, call, nth", CHECK_POINTS)
def test_a_killed_check(daemon, clean_upgrade, step, call, nth):
    daemon.has_updates()
    before = source_lists()
    kill(daemon, "UpgradeRunChecks", call, nth)
    assert last_log()[-1] == f"[CHECKING:{step}] Started"

    # The daemon puts the lists back when it next starts, before anyone checks again.
    daemon.has_updates()
    assert source_lists() == before
    assert upgrade_again(daemon) == clean_upgrade


@pytest.mark.parametrize("step, call, nth, power_cut", RUN_POINTS)
def test_a_killed_run(daemon, clean_upgrade, step, call, nth, power_cut):
    daemon.has_updates()
    assert daemon.check(INSTRUCTIONS)[0] == "ChecksPassed"
    kill(daemon, "UpgradeRun", call, nth, power_cut)
    assert last_log()[-1].endswith(f":{step}] Started")
    assert upgrade_again(daemon) == clean_upgrade


def test_a_power_cut_in_the_commit_asks_for_dpkg_to_finish(daemon, clean_upgrade):
    daemon.has_updates()
    daemon.check(INSTRUCTIONS)
    # dpkg waits for the answer about a changed configuration file, half way through the commit.
    kill(daemon, "UpgradeRun", "ResolveConfigFileConflict", 1, power_cut=True)

    daemon.has_updates()
    outcome = daemon.check(INSTRUCTIONS)
    assert outcome[0] == "ChecksError"
    assert DPKG_INTERRUPTED in Path(outcome[1]).read_text().splitlines()

    run("dpkg", "--configure", "-a", input="y\n")
    assert upgrade_again(daemon) == clean_upgrade


def answer_nothing_in_the_commit(client):
    """Starts a run whose answer about a changed configuration file goes astray."""
    client.has_updates()
    client.check(INSTRUCTIONS)
    fault("ResolveConfigFileConflict", "ignore")
    client.start("UpgradeRun", INSTRUCTIONS)
    wait_for(lambda: service_calls("ResolveConfigFileConflict"), "the question", seconds=240)


def finish_dpkg(client):
    client.end_package_service()
    (APT_SERVICE / "faults").unlink()
    run("dpkg", "--configure", "-a", input="y\n")


def test_a_commit_that_the_package_service_falls_silent_in_fails_the_run(daemon, clean_upgrade):
    answer_nothing_in_the_commit(daemon)
    assert daemon.outcome()[0] == "UpgradeFailed"
    assert last_log()[-4].startswith(
        "[INSTALLING UPGRADES:Apt > Committing Upgrades] Fatal Error: { The package service has "
        "said nothing of the transaction in "
    )
    finish_dpkg(daemon)
    assert upgrade_again(daemon) == clean_upgrade


def test_a_package_service_stuck_in_a_killed_commit_ends_the_check_with_the_reason(
    daemon, clean_upgrade
):
    # No power cut: dpkg goes on waiting for the answer, and the package service with it.
    answer_nothing_in_the_commit(daemon)
    os.kill(daemon.process_of(NAME), signal.SIGKILL)
    wait_for(lambda: not daemon.bus.name_has_owner(NAME), "the daemon's end")

    outcome = daemon.check(INSTRUCTIONS)
    assert outcome[0] == "ChecksError"
    log = Path(outcome[1]).read_text().splitlines()
    assert "[CHECKING:Restarting Apt] Fatal Error: { The package service did not quit }" in log
    assert log[-1] == "[CHECKING:Restoring System] Completed"
    finish_dpkg(daemon)
    assert upgrade_again(daemon) == clean_upgrade


HOLDS = Path("/run/distribution-holds")
(REMOTE,) = INSTRUCTIONS["flatpakRepos"]
DESCRIPTION = "flatpak.tirel.example/apps.flatpakrepo"
SUMMARY = "flatpak.tirel.example/repo/summary.idx"
REPOSITORY_CONFIG = "flatpak.tirel.example/repo/config"


def web_requests(request):
    listed = Path("/run/distribution-requests")
    return listed.read_text().splitlines().count(request) if listed.exists() else 0


def kill_in_a_request(client, method, request):
    """Starts the operation and kills the daemon while the web server holds its next request."""
    seen = web_requests(request)
    HOLDS.write_text(f"{request}\n")
    client.start(method, INSTRUCTIONS)
    wait_for(lambda: web_requests(request) > seen, f"the request {request}", seconds=240)
    os.kill(client.process_of(NAME), signal.SIGKILL)
    wait_for(lambda: not client.bus.name_has_owner(NAME), "the daemon's end")
    HOLDS.unlink()


# Where the application step is killed: before its remote is added, and after.
@pytest.mark.parametrize("request_held", [DESCRIPTION, SUMMARY])
def test_a_check_killed_in_its_flatpak_step(daemon, clean_upgrade, request_held):
    daemon.has_updates()
    before = configuration()
    kill_in_a_request(daemon, "UpgradeRunChecks", request_held)
    assert last_log()[-1] == "[CHECKING:Simulating Flatpak Transaction] Started"

    # Its files, their folders and its remote go when the daemon next starts, as its lists do.
    daemon.has_updates()
    assert configuration() == before
    assert upgrade_again(daemon) == clean_upgrade


@pytest.mark.parametrize("request_held", [DESCRIPTION, SUMMARY, REPOSITORY_CONFIG])
def test_a_run_killed_in_its_flatpak_step(daemon, clean_upgrade, request_held):
    daemon.has_updates()
    assert daemon.check(INSTRUCTIONS)[0] == "ChecksPassed"
    kill_in_a_request(daemon, "UpgradeRun", request_held)
    assert last_log()[-1] == "[INSTALLING NEW APPS:Flatpak] Started"
    assert upgrade_again(daemon) == clean_upgrade


def test_a_remote_that_a_kill_left_without_its_key_gets_it(daemon, clean_upgrade):
    # What a kill between libflatpak's two writes of a new remote leaves.
    run("flatpak", "remote-add", "--system", REMOTE["name"], REMOTE["url"])
    Path(f"/var/lib/flatpak/repo/{REMOTE['name']}.trustedkeys.gpg").unlink()
    assert upgrade_again(daemon) == clean_upgrade


@pytest.mark.parametrize("step, call, nth", THIRD_RELEASE_POINTS)
def test_a_killed_run_tried_again_towards_the_release_after(
    daemon, clean_third_upgrade, step, call, nth
):
    daemon.has_updates()
    daemon.check(INSTRUCTIONS)
    kill(daemon, "UpgradeRun", call, nth)
    assert last_log()[-1].endswith(f":{step}] Started")
    # The backups too: they keep the lists from before the first move, as a clean upgrade's do.
    assert upgrade_again(daemon, THIRD_RELEASE) == clean_third_upgrade
    assert Path("/etc/apt/sources.list.d/tirel-apps.list").read_text().count("deb ") == 1


def test_a_routine_upgrade_after_a_killed_check(daemon, clean_upgrade):
    daemon.has_updates()
    kill(daemon, "UpgradeRunChecks", "Run UpdateCache", 1, power_cut=True)
    # Before the daemon starts again, with the check's lists: 9's name comes with its release file.
    run("apt-get", "update")
    run("apt-get", "upgrade", "--yes", "-o", "Dpkg::Options::=--force-confold")
    assert installed_packages()["tirel-release"] == "9"
    assert upgrade_again(daemon) == clean_upgrade


def fail_the_autoremove(client):
    """A run whose automatic removal finds dpkg locked. Returns its outcome."""
    client.has_updates()
    client.check(INSTRUCTIONS)
    fault("apt autoremove -y", "hold", times=1)
    client.start("UpgradeRun", INSTRUCTIONS)
    wait_for(lambda: service_calls("apt autoremove -y"), "the autoremove", seconds=240)
    impatient = Path("/etc/apt/apt.conf.d/99impatient")
    impatient.write_text('DPkg::Lock::Timeout "0";\n')
    with open("/var/lib/dpkg/lock-frontend", "w", encoding="utf-8") as lock:
        fcntl.lockf(lock, fcntl.LOCK_EX)
        (APT_SERVICE / "release").touch()
        upgrade = client.outcome()
    impatient.unlink()
    return upgrade


def test_a_failed_autoremove_is_done_by_the_next_run(daemon, clean_upgrade):
    upgrade = fail_the_autoremove(daemon)
    assert upgrade[:3] == ("UpgradeComplete", True, True)
    assert "[CLEANING:Apt AutoRemove] Failed" in last_log()
    assert "libcanvas1" in installed_packages()

    (APT_SERVICE / "faults").unlink()
    assert upgrade_again(daemon) == clean_upgrade
