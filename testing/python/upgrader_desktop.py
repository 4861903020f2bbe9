"""A desktop session to run the upgrader application in. Needs the upgrader-desktop fixture.

python3-dbusmock stands in for UPower, logind, the session managers and the file manager.
"""

import contextlib
import json
import os
import re
from dataclasses import dataclass
from pathlib import Path

from desktop import LOOK_INTERVAL, SYSTEM_BUS, Session, call, connect
from gi.repository import GLib
from rig import BUILD_DIR, SOURCE_DIR, wait_for

INSTRUCTIONS = json.loads((SOURCE_DIR / "testing/distribution/instructions.json").read_text())
OPTIONS = [
    {"code": "9-standard", "name": "Tirel OS 9", "minimal": False},
    {"code": "9-campus", "name": "Tirel OS 9 Campus", "minimal": False},
    {"code": "9-standard", "name": "Tirel OS 9", "minimal": True},
]
ENVIRONMENT = {
    "GTK_MODULES": str(BUILD_DIR / "testing/trash/libtrash_stand_in.so"),
    # Under asan: lets the leak check see GLib's objects, and through GLib's frames.
    "G_SLICE": "always-malloc",
    "ASAN_OPTIONS": "fast_unwind_on_malloc=0:malloc_context_size=8",
}


@dataclass
class Service:
    """`methods` maps a name to its signature, or to that, the reply's and the reply."""

    name: str
    path: str
    interface: str
    methods: dict
    system: bool = False


REGISTER = {"RegisterClient": ("ss", "o", "/client")}
GNOME = Service(
    "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
    {**REGISTER, "Inhibit": ("susu", "u", 7), "Uninhibit": "u", "Logout": "u", "Reboot": ""})
XFCE = Service(
    "org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager",
    {**REGISTER, "Logout": "bb", "Restart": "b"})
XFCE_POWER = Service(
    "org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
    "org.freedesktop.PowerManagement.Inhibit", {"Inhibit": ("ss", "u", 9), "UnInhibit": "u"})
FILE_MANAGER = Service(
    "org.gnome.Nautilus", "/org/gnome/Nautilus", "org.gnome.Nautilus.FileOperations",
    {"EmptyTrash": ""})
LOGIND = Service(
    "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
    {"Reboot": "b"}, system=True)
LOGIND_USER = Service(
    "org.freedesktop.login1", "/org/freedesktop/login1/user/self", "org.freedesktop.login1.User",
    {"Terminate": ""}, system=True)
UPOWER = Service(
    "org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower", {}, system=True)


class StandIn:
    """A running Service. It ends with its session."""

    def __init__(self, session, service):
        self._service = service
        self._bus = connect(SYSTEM_BUS) if service.system else session.bus
        session.start("/usr/bin/python3", "-m", "dbusmock", "--logfile", "/dev/null",
                      *(["--system"] if service.system else []),
                      service.name, service.path, service.interface)
        wait_for(self._answers, service.name)
        for method, form in service.methods.items():
            takes, gives, reply = (form, "", None) if isinstance(form, str) else form
            self.control("AddMethod", "sssss", "", method, takes, gives, f"ret = {reply!r}")

    def _answers(self):
        with contextlib.suppress(GLib.Error):
            return self.control("GetCalls")
        return None

    def control(self, method, *arguments):
        return call(self._bus, self._service.name, self._service.path,
                    f"org.freedesktop.DBus.Mock.{method}", *arguments)

    @property
    def calls(self):
        """(method, argument...) of each call so far, without the toolkit's registration."""
        return [(method, *arguments) for _, method, arguments in self.control("GetCalls")[0]
                if method not in REGISTER]


class Upgrader:
    """The running application, as its user sees it."""

    def __init__(self, session, program):
        self.session = session
        self.program = program
        self.window = session.find(role="frame")
        self.header_bar, self.view = self.window.children

    def see(self, text):
        """Waits until the view has this label, and photographs the window."""
        wait_for(lambda: text in self.texts(), lambda: f"{text!r} among {self.texts()}",
                 seconds=240, every=LOOK_INTERVAL)
        self.session.photograph(text, self.window)

    def widgets(self, role):
        """Those of the view, including what would have to be scrolled to."""

        def below(widget):
            with contextlib.suppress(GLib.Error):  # It went while we looked.
                for child in widget.children:
                    yield from [(child.name, child)] if child.role == role else below(child)

        return list(below(self.view))

    def texts(self, role="label"):
        return [name for name, _ in self.widgets(role)]

    def buttons(self):
        return self.texts("push button")

    def title(self):
        """The header bar's title, and its subtitle if it has one."""
        return self.header_bar.names("label")

    def has_close_button(self):
        return bool(self.header_bar.find_all("Close"))

    def press(self, name):
        """Clicks a button of the view, or else of the header bar."""
        wait_for(lambda: self.view.find_all(name) or self.header_bar.find_all(name, "push button"),
                 f"the button {name!r}", every=LOOK_INTERVAL)[0].click()

    def choose(self, name):
        self.view.find(name, "label")
        row, = [row for row in self.view.find_all(role="list item") if name in row.names()]
        row.find("Upgrade", "push button").click()

    def ask_to_close(self):
        self.session.close_window(self.title()[0])


class UpgraderSession(Session):
    def __init__(self, user="alice", desktop="GNOME", **options):
        super().__init__(user, desktop, **options)
        self._photographs = 0
        self.write("gtk-3.0/settings.ini",
                   "[Settings]\ngtk-enable-animations=false\ngtk-font-name=Cantarell 11\n")

    def stand_in(self, service):
        return StandIn(self, service)

    def start_upgrader(self, **environment):
        return self.start("tirel-os-upgrader", env=ENVIRONMENT | environment)

    def open_upgrader(self, **environment):
        return Upgrader(self, self.start_upgrader(**environment))

    def photograph(self, what, widget):
        """Leaves a picture of the widget in the folder UPGRADER_SCREENSHOTS, if that is set."""
        folder = os.environ.get("UPGRADER_SCREENSHOTS")
        if not folder:
            return
        test = os.environ.get("PYTEST_CURRENT_TEST", "").split("::")[-1].split(" ")[0]
        self._photographs += 1
        name = re.sub(r"\W+", "-", f"{test} {self._photographs} {what}").strip("-")
        self.screenshot(Path(folder, f"{name[:100]}.png"), widget)
