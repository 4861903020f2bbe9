import os

import pytest
from rig import run, wait_for
from upgrade_client import DISTRIBUTION, NAME, Client


@pytest.fixture
def daemon():
    """alice's connection to the daemon, on a fresh release 8."""
    client = Client()
    client.end_package_service()
    run(DISTRIBUTION / "reset")
    yield client
    client.bus.close()


@pytest.fixture(scope="session", autouse=True)
def daemon_ends_by_itself():
    """The sanitizers look for leaks only when the daemon exits."""
    yield
    if os.environ["SANITIZER"]:
        search = ["pgrep", "-f", f"^/usr/libexec/{NAME}"]
        wait_for(lambda: not run(*search, check=False).stdout, "the daemon's end")
