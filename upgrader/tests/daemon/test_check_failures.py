"""A requirements check that fails, at whichever step, leaves the system as it found it."""

from pathlib import Path

import pytest
from upgrade_client import INSTRUCTIONS, WITHOUT_APPLICATIONS, configuration, fault, last_log

GOOD_REMOTE = INSTRUCTIONS["flatpakRepos"][0]
LOCAL_REPOSITORY = "file:///srv/distribution/flatpak.tirel.example/repo"


def files(*more):
    return {"createFiles": [*INSTRUCTIONS["createFiles"], *more]}


def remotes(*more):
    return {**INSTRUCTIONS, "flatpakRepos": [GOOD_REMOTE, *more]}


def application(ref, remote=GOOD_REMOTE["name"]):
    return {**INSTRUCTIONS, "flatpakInstall": [{"repo": remote, "package": ref}]}


def unreadable_list():
    Path("/etc/apt/sources.list.d/wrong.list").mkdir()


# The step, what its error says, and its cause: other instructions, a fault or a change beforehand.
CASES = [
    ("Creating Necessary Files", "Not a directory",
     files({"destination": "/etc/passwd/x", "contents": ""})),
    ("Creating Necessary Files", "No contents given", files({"destination": "/etc/passwd"})),
    ("Installing Flatpak", "Apt transaction cancelled", ("Run InstallPackages", "cancel")),
    ("Simulating Flatpak Transaction", "Failed to fetch flatpak repo file",
     remotes({"name": "gone", "url": "http://flatpak.tirel.example/gone"})),
    ("Simulating Flatpak Transaction", "org.tirel", application("org.tirel")),
    ("Simulating Flatpak Transaction", "org.tirel.No", application("app/org.tirel.No/x86_64/1")),
    ("Simulating Flatpak Transaction", "Invalid remote name",
     application("app/org.tirel.Sketch/x86_64/stable", LOCAL_REPOSITORY)),
    ("Processing Apt Repos", "wrong.list is not a regular file", unreadable_list),
    ("Updating Apt Repos", "has left the bus", ("Run UpdateCache", "vanish")),
    ("Calculating Upgradeable Packages", "Unexpected reply", ("UpgradeSystem", "nonsense")),
    ("Simulating Apt Transaction", "error-no-package", {"aptInstall": ["--version", "a b"]}),
]


@pytest.mark.parametrize("step, message, cause", CASES)
def test_a_failed_step_is_reported_and_undone(daemon, step, message, cause):
    instructions = INSTRUCTIONS if "Flatpak" in step else WITHOUT_APPLICATIONS
    if isinstance(cause, dict):
        instructions = {**instructions, **cause}
    elif isinstance(cause, tuple):
        fault(*cause, times=1)
    else:
        cause()
    before = configuration()

    name, path = daemon.check(instructions)

    assert name == "ChecksError" and configuration() == before
    log = Path(path).read_text().splitlines()
    assert log == last_log()
    failed = log.index(f"[CHECKING:{step}] Failed")
    assert log[failed - 1].startswith(f"[CHECKING:{step}] Fatal Error: {{ ")
    assert message in log[failed - 1]
    assert log[failed + 1] == "[CHECKING] Failed"
    assert log[failed + 2] == "[CHECKING:Restoring System] Started"
    assert log[-1] == "[CHECKING:Restoring System] Completed"
