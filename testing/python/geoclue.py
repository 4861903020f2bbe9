"""The real GeoClue of the sandbox's `geoclue` fixture, and the programs around it."""

import os
import signal
import subprocess
from pathlib import Path

import desktop
from rig import run, wait_for

NAME = "org.freedesktop.GeoClue2"

bus = desktop.connect(desktop.SYSTEM_BUS)


def ask_bus(method, *arguments):
    return desktop.call(bus, "org.freedesktop.DBus", "/", f"org.freedesktop.DBus.{method}",
                        "s" * len(arguments), *arguments)[0]


def stop():
    """Kills the service, and with it all that it knows. The next call to it starts it again."""
    if ask_bus("NameHasOwner", NAME):
        os.kill(ask_bus("GetConnectionUnixProcessID", NAME), signal.SIGKILL)
        wait_for(lambda: not ask_bus("NameHasOwner", NAME), "GeoClue to end")


def move_to(latitude, longitude):
    """Sets the position that GeoClue finds when it next looks."""
    Path("/run/sandbox/position").write_text(f"{latitude} {longitude}")


def start_confined(session, app_id, *command, **options):
    """Starts a program that looks like a Flatpak: GeoClue asks the agent about no other kind.

    GeoClue takes `app_id` only up to its first hyphen.
    """
    program = session.start("sh", "-c", 'read go && exec "$@"', "sh", *command,
                            stdin=subprocess.PIPE, **options)
    cgroup = Path(f"/run/sandbox/cgroup-{program.process.pid}")
    cgroup.write_text(f"0::/user.slice/app-flatpak-{app_id}-123.scope\n")
    run("mount", "--no-canonicalize", "--bind", cgroup, f"/proc/{program.process.pid}/cgroup")
    with program.process.stdin as gate:
        gate.write(b"\n")
    return program
