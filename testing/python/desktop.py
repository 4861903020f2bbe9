"""A user's graphical session inside the sandbox, driven as the user would drive it.

    with Session("alice", desktop="XFCE") as session:
        program = session.start("tirel-os-upgrader")
        session.find("Upgrade", role="push button").click()
        session.screenshot("/tmp/ready.png")

A session has its own X server, session bus and settings: dconf, xfconfd and the
accessibility bus are the real ones, started by the session bus on first use. The test stays root.
Widgets are read from the accessibility bus afresh at every question, so nothing goes stale and a
test may run several sessions. There is no window manager: keys go to the focused window.
"""

import contextlib
import ctypes
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import uuid
from pathlib import Path

from gi.repository import Gio, GLib
from rig import wait_for

DEADLINE = 60
# A walk over the widgets is work for the very program that the test is waiting for.
LOOK_INTERVAL = 0.1
SYSTEM_BUS = "unix:path=/run/dbus/system_bus_socket"

BUS_CONFIG = """<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="root"/></policy>
</busconfig>
"""

# Bit numbers of AtspiStateType.
STATES = {"checked": 4, "focused": 12, "modal": 16, "selected": 23, "sensitive": 24, "showing": 25,
          "default": 39}


def connect(address):
    flags = Gio.DBusConnectionFlags
    return Gio.DBusConnection.new_for_address_sync(
        address, flags.AUTHENTICATION_CLIENT | flags.MESSAGE_BUS_CONNECTION)


def call(bus, name, path, member, signature="", *arguments):
    """Calls `member`, written "interface.Method", and returns the tuple of its results."""
    interface, _, method = member.rpartition(".")
    return bus.call_sync(name, path, interface, method, GLib.Variant(f"({signature})", arguments),
                         None, Gio.DBusCallFlags.NONE, DEADLINE * 1000).unpack()


def get_property(bus, name, path, member):
    """Reads `member`, written "interface.Property"."""
    interface, _, key = member.rpartition(".")
    return call(bus, name, path, "org.freedesktop.DBus.Properties.Get", "ss", interface, key)[0]


class Program:
    """A running process. Its standard output and error are gathered in `output`."""

    def __init__(self, command, log, **options):
        self._log = log
        with log.open("wb") as file:
            self.process = subprocess.Popen(command, stdout=file, stderr=file, **options)

    @property
    def output(self):
        return self._log.read_text(errors="replace")

    @property
    def running(self):
        return self.process.poll() is None

    def wait_for_output(self, text, times=1):
        wait_for(lambda: self.output.count(text) >= times, lambda: f"{text!r} in:\n{self.output}")

    def wait(self):
        """Returns the exit status."""
        return self.process.wait(DEADLINE)

    def stop(self, how=signal.SIGTERM):
        self.process.send_signal(how)
        return self.wait()


class Traffic(Program):
    """Records what passes over the bus at `address`, as dbus-monitor prints it."""

    def __init__(self, address, log):
        super().__init__(["dbus-monitor", "--address", address], log)
        self._bus = connect(address)
        self.wait_for_output("member=NameLost")

    def count(self, text):
        """How often `text` occurs in all that has passed until now."""
        marker = str(uuid.uuid4())
        self._bus.emit_signal(None, "/", "test.Traffic", "Mark", GLib.Variant("(s)", (marker,)))
        self.wait_for_output(marker)
        return self.output.count(text)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


class Widget:
    """An accessible object. Asking about one that has gone raises GLib.Error."""

    def __init__(self, session, owner, path):
        self._session = session
        self._address = (session.accessibility_bus, owner, path)

    def _call(self, member, *arguments):
        return call(*self._address, f"org.a11y.atspi.{member}", *arguments)[0]

    def _get(self, member):
        return get_property(*self._address, f"org.a11y.atspi.{member}")

    @property
    def name(self):
        return self._get("Accessible.Name")

    @property
    def role(self):
        """As "push button", "label", "check box", "list item", "frame" or "dialog"."""
        return self._call("Accessible.GetRoleName")

    @property
    def text(self):
        """The contents of a label, entry or text view."""
        return self._call("Text.GetText", "ii", 0, -1)

    @property
    def value(self):
        """The position of a progress bar or slider."""
        return self._get("Value.CurrentValue")

    @property
    def extents(self):
        """x, y, width and height on the screen."""
        return self._call("Component.GetExtents", "u", 0)

    @property
    def children(self):
        return [Widget(self._session, *child) for child in self._call("Accessible.GetChildren")]

    @property
    def parent(self):
        return Widget(self._session, *self._get("Accessible.Parent"))

    def has_state(self, state):
        low, high = self._call("Accessible.GetState")
        return bool((high << 32 | low) >> STATES[state] & 1)

    def walk(self):
        """The widgets on show inside this one."""
        for child in self.children:
            with contextlib.suppress(GLib.Error):  # It went while we looked.
                if child.role == "application":
                    yield from child.walk()
                elif child.has_state("showing"):
                    yield child
                    yield from child.walk()

    def find_all(self, name=None, role=None):
        """The widgets on show now, from the top. `name` is whole, or a compiled pattern."""
        found = []
        for widget in self.walk():
            with contextlib.suppress(GLib.Error):
                if role in (None, widget.role) and _matches(name, widget.name):
                    x, y, _, _ = widget.extents
                    found.append(((y, x), widget))
        return [widget for _, widget in sorted(found, key=lambda pair: pair[0])]

    def find(self, name=None, role=None):
        """Waits until such a widget is on show and returns the first."""
        return wait_for(lambda: self.find_all(name, role),
                        lambda: f"{role or 'widget'} {name!r} among {self.names()}\n"
                                f"{self._session.output}", every=LOOK_INTERVAL)[0]

    def wait_gone(self, name=None, role=None):
        wait_for(lambda: not self.find_all(name, role), f"{role or 'widget'} {name!r} to go")

    def names(self, role=None):
        """What there is to read: the names of the widgets on show."""
        return [name for widget in self.find_all(role=role) if (name := widget.name)]

    def click(self):
        """Waits until the widget is sensitive and clicks its middle with the real pointer."""
        wait_for(lambda: self.has_state("sensitive") and self.extents[2] > 1,
                 f"{self.name!r} to be clickable")
        x, y, width, height = self.extents
        self._session.run("xdotool", "mousemove", x + width // 2, y + height // 2, "click", 1)

    def activate(self):
        """Performs the default action, wherever the widget is. Hangs if that runs a modal loop."""
        assert self._call("Action.DoAction", "i", 0)


def _matches(wanted, name):
    return wanted.search(name) if isinstance(wanted, re.Pattern) else wanted in (None, name)


class _ClientMessage(ctypes.Structure):
    """Xlib's XClientMessageEvent, padded to the size of an XEvent."""

    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 17)]


class Session:
    """The session of `user`, with settings of its own. Closing it ends all that it started.

    `desktop` is XDG_CURRENT_DESKTOP. Without `display` there is no X server and no widgets.
    """

    def __init__(self, user="alice", desktop=None, display=True, size=(1280, 800)):
        self.user = pwd.getpwnam(user)
        self._programs = []
        self._accessibility_bus = None
        self._directory = Path(tempfile.mkdtemp(prefix="session-"))
        os.chown(self._directory, self.user.pw_uid, self.user.pw_gid)
        self.environment = {
            "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8",
            "HOME": self.user.pw_dir, "USER": user, "LOGNAME": user,
            "XDG_RUNTIME_DIR": str(self._directory),
            "XDG_CONFIG_HOME": str(self._directory / "config"),
            **({"XDG_CURRENT_DESKTOP": desktop} if desktop else {}),
        }
        if display:
            self._start_display(*size)
        self._start_bus()

    def _start_display(self, width, height):
        # Loading OpenGL would double the work of starting the server, and each program on it.
        self._display = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset", "-extension", "GLX"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        with self._display.stdout as announcement:
            self.environment["DISPLAY"] = f":{int(announcement.readline())}"
        # A widget that slides into place would be clicked where it was a moment ago.
        self.write("gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=false\n")

    def _start_bus(self):
        config = self._directory / "bus.conf"
        config.write_text(BUS_CONFIG)
        self.bus_address = address = f"unix:path={self._directory}/bus"
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = address
        self._bus_daemon = self._spawn(
            ["dbus-daemon", "--config-file", config, "--address", address, "--print-address"],
            start_new_session=True)
        self._bus_daemon.wait_for_output(address)
        self.bus = connect(address)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    @property
    def output(self):
        """What the programs that were started have written."""
        return "".join(program.output for program in self._programs)

    def close(self):
        for program in self._programs:
            program.stop(signal.SIGKILL)
        print(self.output, end="")  # pytest shows it when the test has failed.
        # The services that the bus started are in its process group.
        os.killpg(self._bus_daemon.process.pid, signal.SIGKILL)
        self._bus_daemon.wait()
        if "DISPLAY" in self.environment:
            self._display.terminate()
            self._display.wait()
        shutil.rmtree(self._directory, ignore_errors=True)

    def _as_user(self, environment):
        return {"user": self.user.pw_uid, "group": self.user.pw_gid, "cwd": "/",
                "extra_groups": os.getgrouplist(self.user.pw_name, self.user.pw_gid),
                "env": self.environment | (environment or {})}

    def _spawn(self, command, env=None, **options):
        descriptor, log = tempfile.mkstemp(suffix=".log", dir=self._directory)
        os.close(descriptor)
        return Program([*map(str, command)], Path(log), **self._as_user(env), **options)

    def start(self, *command, env=None, **options):
        """Starts a program as the user, with `env` added to the session's environment."""
        self._programs.append(self._spawn(command, env, **options))
        return self._programs[-1]

    def run(self, *command, env=None, stdin=""):
        """Runs a command as the user and returns its output. It must succeed."""
        return subprocess.run([*map(str, command)], input=stdin, stdout=subprocess.PIPE, text=True,
                              check=True, timeout=DEADLINE, **self._as_user(env)).stdout.strip()

    def write(self, name, text):
        """Writes a file below the session's XDG_CONFIG_HOME."""
        path = Path(self.environment["XDG_CONFIG_HOME"], name)
        self.run("mkdir", "-p", path.parent)
        self.run("tee", path, stdin=text)

    def setting(self, schema, key):
        return GLib.Variant.parse(None, self.run("gsettings", "get", schema, key)).unpack()

    def set_setting(self, schema, key, value):
        """`value` is written as the gsettings command takes it."""
        self.run("gsettings", "set", schema, key, value)

    def xfconf(self, channel, name):
        return self._call_xfconf("GetProperty", "ss", channel, name)[0]

    def set_xfconf(self, channel, name, value):
        """`value` is a GLib.Variant."""
        self._call_xfconf("SetProperty", "ssv", channel, name, value)

    def _call_xfconf(self, method, *arguments):
        return call(self.bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", f"org.xfce.Xfconf.{method}",
                    *arguments)

    @property
    def accessibility_bus(self):
        if not self._accessibility_bus:
            address, = call(self.bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
            self._accessibility_bus = connect(address)
        return self._accessibility_bus

    @property
    def screen(self):
        """The widget that holds the windows of every application."""
        return Widget(self, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")

    def find(self, name=None, role=None):
        return self.screen.find(name, role)

    def key(self, *keys):
        """Presses keys, named as xdotool names them: "Escape", "alt+F4"."""
        self.run("xdotool", "key", *keys)

    def _window_id(self, title):
        return int(self.run("xdotool", "search", "--sync", "--onlyvisible", "--limit", 1,
                            "--name", f"^{re.escape(title)}$"))

    def wait_for_focus(self, title):
        """Until the window of that title has the keyboard, which may be as soon as it maps."""
        window = self._window_id(title)
        wait_for(lambda: int(self.run("xdotool", "getwindowfocus")) == window,
                 f"{title!r} to take the keyboard", every=0.005)

    def close_window(self, title):
        """Asks a window to close, as a window manager's close button does."""
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        display = ctypes.c_void_p(xlib.XOpenDisplay(self.environment["DISPLAY"].encode()))
        event = _ClientMessage(type=33, window=self._window_id(title), format=32,
                               message_type=xlib.XInternAtom(display, b"WM_PROTOCOLS", False))
        event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
        xlib.XSendEvent(display, ctypes.c_ulong(event.window), False, ctypes.c_long(0),
                        ctypes.byref(event))
        xlib.XCloseDisplay(display)

    def screenshot(self, path, widget=None):
        """Saves the screen, or the part that `widget` covers, once two looks at it agree."""
        command = ["import", "-silent", "-window", "root"]
        if widget:
            command += ["-crop", "{2}x{3}+{0}+{1}".format(*widget.extents), "+repage"]
        previous = None
        for _ in range(5):  # A spinner never comes to rest.
            picture = subprocess.check_output([*command, "-strip", "png:-"], env=self.environment)
            if picture == previous:
                break
            previous = picture
        Path(path).write_bytes(picture)
