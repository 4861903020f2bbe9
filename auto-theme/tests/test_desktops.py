"""The installed program with real dconf and xfconfd, by the manual hours."""

import os
import shutil
import signal
from pathlib import Path

import desktop
import pytest
from gi.repository import GLib
from rig import run, wait_for
from themed import DEBUG, INTERFACE, OWN, SHELL, XFCONF, Session

WRITES = "member=Change\n", "member=SetProperty\n"


@pytest.mark.parametrize("kind", ["GNOME", "XFCE", "KDE"])
def test_sets_the_theme_of_the_hour_and_writes_nothing_twice(kind, tmp_path):
    with Session(kind, hour=23) as session:
        program = session.start("tirel-auto-theme", env=DEBUG)
        session.wait_for_theme("Night")
        session.configure(schedule_from=23.75)
        session.wait_for_theme("Day")
        assert program.stop(signal.SIGTERM) == 0

        with desktop.Traffic(session.bus_address, tmp_path / "traffic") as traffic:
            program = session.start("tirel-auto-theme", env=DEBUG)
            program.wait_for_output("not time for night mode, using day theme")
            assert program.stop(signal.SIGINT) == 0
            assert [traffic.count(write) for write in WRITES] == [0, 0]
        assert "CRITICAL" not in program.output


def test_an_xfconf_property_that_cannot_be_read_is_not_written():
    with Session("XFCE", hour=12) as session:
        desktop.call(session.bus, "org.xfce.Xfconf", "/org/xfce/Xfconf",
                     "org.xfce.Xfconf.ResetProperty", "ssb", *XFCONF[0], False)
        session.set_xfconf(*XFCONF[1], GLib.Variant("i", 7))
        session.start("tirel-auto-theme")
        wait_for(lambda: session.xfconf(*XFCONF[2]) == "Day", "the icon theme")
        assert session.xfconf(*XFCONF[1]) == "Day"
        with pytest.raises(GLib.Error, match="PropertyNotFound"):
            session.xfconf(*XFCONF[0])


def test_a_stopped_xfconfd_holds_up_neither_other_changes_nor_the_end(tmp_path):
    with Session("XFCE", hour=12) as session:
        program = session.start("tirel-auto-theme", env=DEBUG)
        session.wait_for_theme("Day")
        xfconfd = owner_pid(session, "org.xfce.Xfconf")
        with desktop.Traffic(session.bus_address, tmp_path / "traffic") as traffic:
            decisions = program.output.count("fractional day")
            os.kill(xfconfd, signal.SIGSTOP)
            try:
                for name in "First", "Second":
                    session.configure(day_theme=name)
                    wait_for(lambda: session.setting(INTERFACE, "gtk-theme") == name, name)
                program.wait_for_output("Xfconf did not answer")
                calls = traffic.count("member=GetProperty\n")
                decisions = program.output.count("fractional day") - decisions
                assert program.stop() == 0
            finally:
                os.kill(xfconfd, signal.SIGCONT)
            # After its call has timed out, each decision has given up on Xfconf.
            assert 0 < calls <= decisions
            assert traffic.count("member=SetProperty\n") == 0


def test_a_stopped_dconf_holds_up_the_end_only_for_a_moment():
    with Session("KDE", hour=12) as session:
        session.set_setting(INTERFACE, "gtk-theme", "Night")
        dconf = owner_pid(session, "ca.desrt.dconf")
        os.kill(dconf, signal.SIGSTOP)
        try:
            program = session.start("tirel-auto-theme", env=DEBUG)
            # The day theme is written, but dconf does not take it.
            program.wait_for_output("using day theme")
            assert program.stop() == 0
        finally:
            os.kill(dconf, signal.SIGCONT)
        assert "dconf did not answer" in program.output
        session.start("tirel-auto-theme")
        session.wait_for_theme("Day")


def owner_pid(session, name):
    return desktop.call(session.bus, "org.freedesktop.DBus", "/",
                        "org.freedesktop.DBus.GetConnectionUnixProcessID", "s", name)[0]


def environment_without(schema):
    folder = Path("/tmp/without", schema, "glib-2.0/schemas")
    shutil.copytree("/usr/share/glib-2.0/schemas", folder)
    (folder / f"{schema}.gschema.xml").unlink(missing_ok=True)
    run("glib-compile-schemas", folder)
    return {"XDG_DATA_DIRS": str(folder.parents[1]), "GSETTINGS_SCHEMA_DIR": ""}


@pytest.mark.parametrize("schema", [OWN, INTERFACE])
def test_a_missing_required_schema_is_a_clear_error(schema):
    with Session("GNOME", hour=12) as session:
        program = session.start("tirel-auto-theme", env=environment_without(schema))
        assert program.wait() == 1
        assert program.output == \
            f"tirel-auto-theme: The settings schema '{schema}' is not installed\n"


def test_missing_optional_schemas_are_warnings():
    location = "org.gnome.system.location"
    with Session("GNOME", hour=12) as session:
        program = session.start("tirel-auto-theme", env=environment_without(location))
        wait_for(lambda: session.setting(INTERFACE, "icon-theme") == "Day", "the day theme")
        assert program.stop() == 0
        for schema in SHELL, location:
            assert f"The settings schema '{schema}' is not installed" in program.output


def test_the_desktop_entries_are_valid():
    for folder in "/usr/share/applications", "/etc/xdg/autostart":
        assert not run("desktop-file-validate", f"{folder}/{OWN}.desktop").stdout
