"""A client of the upgrade daemon that shares no code with it, and views of the fixture system."""

import json
import os
import pwd
import signal
from pathlib import Path

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib
from rig import SOURCE_DIR, run, wait_for

NAME = "com.tirel.desktop.upgrader.daemon"
PATH = "/com/tirel/desktop/upgrader/daemon"
PROGRESS_SIGNALS = {"ProgressChanged", "ProgressPointUpdated"}
DISTRIBUTION = SOURCE_DIR / "testing/distribution"
INSTRUCTIONS = json.loads((DISTRIBUTION / "instructions.json").read_text())
WITHOUT_APPLICATIONS = {**INSTRUCTIONS, "flatpakRepos": [], "flatpakInstall": []}
# The upgrade from 8 to 10, which a run cut short on its way to 9 may be tried again towards.
THIRD_RELEASE = json.loads(
    (DISTRIBUTION / "instructions.json").read_text().replace("vendal", "wessel").replace("9", "10")
)
LOGS = Path("/var/log/tirel-os-upgrader")
APT_SERVICE = Path("/run/apt-service")


def plain(value):
    """A value of dbus-python's as Python's own."""
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return next(kind(value) for kind in (str, int, float) if isinstance(value, kind))


def connect(user):
    os.seteuid(pwd.getpwnam(user).pw_uid)
    try:
        return dbus.SystemBus(private=True, mainloop=DBusGMainLoop())
    finally:
        os.seteuid(0)


class Client:
    """Calls the daemon as one user. `signals` has all since the last operation was started."""

    def __init__(self, user="alice"):
        self.bus = connect(user)
        self.bus.set_exit_on_disconnect(False)
        self.signals = []
        self.bus.add_signal_receiver(self.on_signal, None, NAME, None, PATH, member_keyword="name")

    def on_signal(self, *arguments, name):
        self.signals.append((name, *plain(arguments)))

    def call(self, method, *texts):
        self.bus.call_blocking(NAME, PATH, NAME, method, "s" * len(texts), texts, timeout=120)

    def start(self, method, instructions=None):
        self.signals.clear()
        texts = [] if instructions is None else ["attempt", "8-standard", json.dumps(instructions)]
        self.call(method, *texts)

    def receive(self):
        while GLib.MainContext.default().iteration(False):
            pass
        return self.signals

    def outcome(self):
        """Waits for the terminal signal, which must be the only one and the last."""

        def terminal():
            return [one for one in self.receive() if one[0] not in PROGRESS_SIGNALS]

        wait_for(terminal, "a terminal signal", seconds=240)
        self.bus.call_blocking(NAME, PATH, "org.freedesktop.DBus.Peer", "Ping", "", [])
        assert terminal() == self.signals[-1:]
        return self.signals[-1]

    def has_updates(self):
        self.start("CheckHasUpdates")
        return self.outcome()

    def check(self, instructions):
        self.start("UpgradeRunChecks", instructions)
        return self.outcome()

    def upgrade(self, instructions):
        self.start("UpgradeRun", instructions)
        return self.outcome()

    def progress(self):
        return [one[1] for one in self.receive() if one[0] == "ProgressChanged"]

    def points(self):
        return [one[1:] for one in self.receive() if one[0] == "ProgressPointUpdated"]

    def process_of(self, name):
        bus = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        return int(bus.GetConnectionUnixProcessID(name, dbus_interface="org.freedesktop.DBus"))

    def end_package_service(self):
        try:
            os.killpg(self.process_of("org.debian.apt"), signal.SIGKILL)
        except (dbus.DBusException, ProcessLookupError):
            pass
        wait_for(lambda: not self.bus.name_has_owner("org.debian.apt"), "the service's end")


def fault(call, kind, **when):
    """Tells the package service to misbehave: see testing/apt-service/README.md."""
    faults = APT_SERVICE / "faults"
    rules = json.loads(faults.read_text()) if faults.exists() else []
    faults.write_text(json.dumps([*rules, {"call": call.split(), "fault": kind, **when}]))


def service_calls(call=""):
    """The calls to the package service that begin with these words."""
    calls = APT_SERVICE / "calls"
    lines = calls.read_text().splitlines() if calls.exists() else []
    words = call.split()
    return [one for one in map(json.loads, lines) if one[: len(words)] == words]


def apt_running():
    """Whether apt, which the daemon runs itself, has yet to end. It outlives a daemon that dies."""
    return len(service_calls("apt")) > len(service_calls("Ended apt"))


def naps():
    """The hasty daemon's pauses, in milliseconds."""
    listed = Path("/run/upgrader-naps")
    return [int(line) for line in listed.read_text().split()] if listed.exists() else []


def last_log():
    return max(LOGS.glob("*.log")).read_text().splitlines()


def installed_packages():
    listed = run("dpkg-query", "-W", "-f", "${db:Status-Status} ${Package} ${Version}\n").stdout
    rows = map(str.split, listed.splitlines())
    return {name: version for status, name, version in rows if status == "installed"}


def installed_applications():
    return sorted(run("flatpak", "list", "--system", "--columns=ref").stdout.split())


def snapshot(folder):
    """Every name under the folder, with its owner, mode and bytes."""

    def facts(path):
        status = path.lstat()
        return status.st_uid, status.st_gid, status.st_mode, path.is_file() and path.read_bytes()

    return {str(path): facts(path) for path in Path(folder).rglob("*")}


def configuration():
    """All that a requirements check must leave as it found it."""
    run("flatpak", "remotes", "--system")  # Creates the installation, as its first use does.
    repository = snapshot("/var/lib/flatpak/repo")
    remotes = {name: repository[name] for name in repository if name.endswith(("config", "gpg"))}
    return {**snapshot("/etc/apt"), **remotes, "/etc/tirel": Path("/etc/tirel").exists()}
