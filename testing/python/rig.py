"""What every whole-program test needs. Also the pytest plugin that pytest.ini loads."""

import os
import pwd
import subprocess
import time
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
BUILD_DIR = Path(os.environ["BUILD_DIR"])
SERVICES_LOG = Path("/run/sandbox/log")


def wait_for(condition, what, seconds=60, every=0.02):
    """Returns the first true value of condition(). The deadline only bounds a failure.

    `what` is a text, or a function that makes one when the wait has failed.
    """
    deadline = time.monotonic() + seconds
    while not (value := condition()):
        assert time.monotonic() < deadline, \
            f"gave up waiting for {what() if callable(what) else what}"
        time.sleep(every)
    return value


def as_user(user):
    """The words that make the command after them run as that user."""
    home = pwd.getpwnam(user).pw_dir
    identity = ["setpriv", "--reuid", user, "--regid", user, "--init-groups"]
    return [*identity, "env", f"HOME={home}", f"USER={user}", f"LOGNAME={user}"]


def run(*command, user=None, check=True, **options):
    """Runs a command to its end, capturing its output as text."""
    words = [*(as_user(user) if user else []), *map(str, command)]
    done = subprocess.run(words, capture_output=True, text=True, check=False, **options)
    assert not check or done.returncode == 0, f"{words}: {done.returncode}\n{done.stderr}"
    return done


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport():
    """A test that cannot run fails, and a failure shows what the services logged."""
    report = (yield).get_result()
    if report.skipped:
        report.outcome = "failed"
    if report.failed and SERVICES_LOG.exists():
        report.sections.append(("services", SERVICES_LOG.read_text(errors="replace")[-8000:]))
