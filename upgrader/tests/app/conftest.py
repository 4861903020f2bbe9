"""Each test gets a fresh Tirel OS 8, a web service, and as many desktop sessions as it asks for."""

import contextlib
import os
import re
import shutil
import signal
from pathlib import Path

import pytest
from rig import SOURCE_DIR, run, wait_for
from upgrade_client import APT_SERVICE, LOGS, NAME, Client, fault, service_calls
from upgrade_web_service import UpgradeWebService
from upgrader_desktop import OPTIONS, UpgraderSession

REFUSAL = Path("/etc/polkit-1/rules.d/10-refusal.rules")


@pytest.fixture(autouse=True)
def _fresh_system():
    yield
    run("ip", "route", "replace", "default", "dev", "lo")
    shutil.rmtree(Path("/home/alice/.local/share/Trash"), ignore_errors=True)
    (APT_SERVICE / "faults").unlink(missing_ok=True)
    if LOGS.exists():
        run(SOURCE_DIR / "testing/distribution/reset")


@pytest.fixture
def web():
    """Its instructions ask for nothing, which makes for a short check and a short run."""
    with UpgradeWebService(OPTIONS, instructions={}) as service:
        yield service


@pytest.fixture
def log_in(web):
    """Starts a session. Each upgrader in it must end well, with no complaint from a library."""
    upgraders = []

    class CheckedSession(UpgraderSession):
        def open_upgrader(self, **environment):
            upgraders.append(super().open_upgrader(**environment))
            return upgraders[-1]

    with contextlib.ExitStack() as sessions:
        yield lambda *who, **how: sessions.enter_context(CheckedSession(*who, **how))
        web.answering.set()
        for upgrader in upgraders:
            if upgrader.program.running:
                upgrader.ask_to_close()
            assert upgrader.program.wait() == 0
            assert not re.search(r"\w-(CRITICAL|WARNING) \*\*", upgrader.program.output)


@pytest.fixture
def session(log_in):
    return log_in()


class Daemon:
    """Stops the real daemon in the middle of an operation, at its next refresh of the cache."""

    STEP = "Run UpdateCache"
    _passed = 0

    def hold(self):
        (APT_SERVICE / "release").unlink(missing_ok=True)
        self._passed = len(service_calls(self.STEP))
        fault(self.STEP, "hold", skip=self._passed, times=1)

    def wait_until_held(self):
        wait_for(lambda: len(service_calls(self.STEP)) > self._passed, "the daemon to be held")

    def release(self):
        (APT_SERVICE / "release").touch()

    def kill(self):
        self.wait_until_held()
        client = Client()
        os.kill(client.process_of(NAME), signal.SIGKILL)
        client.end_package_service()


@pytest.fixture
def daemon():
    return Daemon()


@pytest.fixture
def polkit():
    """Overrides the sandbox's rules: polkit("upgrade", "no"). polkit() puts them back."""

    def is_allowed(action):
        check = f"pkcheck --action-id com.tirel.desktop.upgrader.{action} --process $$"
        return run("sh", "-c", check, user="alice", check=False).returncode == 0

    def override(action=None, answer=None):
        REFUSAL.write_text("polkit.addRule(function (action) {"
                           f' if (action.id == "com.tirel.desktop.upgrader.{action}")'
                           f' return "{answer}"; }});')
        wait_for(lambda: all(is_allowed(one) == (one != action)
                             for one in ("check_for_updates", "upgrade")), "polkit's new rules")

    yield override
    override()


@pytest.fixture
def install_application(tmp_path_factory):
    """Installs a desktop entry and perhaps its package. Returns a wait for it to be started."""
    starts = Path("/tmp/started")
    starts.mkdir()
    starts.chmod(0o777)

    def install(desktop_id, package=None):
        Path(f"/usr/share/applications/{desktop_id}.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Tool\nExec=touch {starts}/{desktop_id}\n")
        if package:
            tree = tmp_path_factory.mktemp(package)
            (tree / "DEBIAN").mkdir()
            (tree / "DEBIAN/control").write_text(
                f"Package: {package}\nVersion: 1\nArchitecture: all\n"
                "Maintainer: Nobody\nDescription: A tool\n")
            run("dpkg-deb", "--build", tree, f"{tree}.deb")
            run("dpkg", "--install", f"{tree}.deb")
        return lambda: wait_for((starts / desktop_id).exists, f"{desktop_id} to start")

    yield install
    shutil.rmtree(starts)
