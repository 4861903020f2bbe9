"""The installed program gets its position from the real GeoClue."""

import subprocess

import desktop
import geoclue
import pytest
from gi.repository import GLib
from rig import SOURCE_DIR, wait_for
from themed import DEBUG, OWN, Session

GNOME_SWITCH = "org.gnome.system.location", "enabled"
GOT_POSITION = "got geoclue latitude"
REFUSED = "Failed to connect to GeoClue2 service: "


def open_session(kind, hour):
    """A session on the equator, where the sun is up from six to six."""
    geoclue.stop()
    session = Session(kind, hour, display=True)
    geoclue.move_to(0, session.longitude)
    return session


def announce_change(session, key):
    """Tells the readers of `key` that it has changed, as new system defaults would."""
    session.bus.emit_signal(None, "/ca/desrt/dconf/Writer/user", "ca.desrt.dconf.Writer", "Notify",
                            GLib.Variant("(sass)", (key, [""], "test")))


def wait_until_settings_are_seen(session, name):
    """The program hears of changes in order: once it shows this one, it has seen the others."""
    session.configure(day_theme=name)
    session.wait_for_theme(name)


@pytest.mark.parametrize("kind, hour, by_sun, by_hand", [
    ("GNOME", 19, "Night", "Day"), ("XFCE", 7, "Day", "Night"), ("KDE", 19, "Night", "Day")])
def test_follows_the_sun_at_the_position(kind, hour, by_sun, by_hand):
    with open_session(kind, hour) as session:
        session.configure(schedule_from=21, schedule_to=9)
        session.set_setting(*GNOME_SWITCH, "true" if kind == "GNOME" else "false")
        program = session.start("tirel-auto-theme")
        session.wait_for_theme(by_hand)

        # GeoClue keeps the request waiting until the user has an agent.
        session.start("tirel-agent-geoclue2")
        session.wait_for_theme(by_sun)
        assert session.setting(OWN, "last-coordinates") == pytest.approx(
            (0, session.longitude), abs=0.1)
        assert program.stop() == 0
        assert program.output == ""


def test_asks_only_while_the_switch_is_on_and_then_once(tmp_path):
    with (open_session("GNOME", 12) as session,
          desktop.Traffic(desktop.SYSTEM_BUS, tmp_path / "system") as traffic):
        session.start("tirel-agent-geoclue2")
        session.set_setting(*GNOME_SWITCH, "false")
        program = session.start("tirel-auto-theme", env=DEBUG)
        wait_until_settings_are_seen(session, "First")
        assert traffic.count(f'"{OWN}"') == 0

        session.set_setting(*GNOME_SWITCH, "true")
        program.wait_for_output(GOT_POSITION)
        traffic.wait_for_output('"TimeThreshold"\n   variant       uint32 3600')

        announce_change(session, "/org/gnome/system/location/enabled")
        wait_until_settings_are_seen(session, "Second")
        assert (traffic.count("member=Start\n"), traffic.count("member=Stop\n")) == (1, 0)

        session.set_setting(*GNOME_SWITCH, "false")
        traffic.wait_for_output("member=Stop\n")
        assert program.stop() == 0


def test_a_refusal_leaves_the_stored_position_in_use_and_is_tried_again():
    with open_session("KDE", 19) as session:
        session.configure(last_coordinates=f"(0.0, {session.longitude})")
        session.start("tirel-agent-geoclue2")
        program = geoclue.start_confined(session, "org.example.Unknown", "tirel-auto-theme")
        program.wait_for_output(REFUSED)
        session.wait_for_theme("Night")

        announce_change(session, "/com/tirel/desktop/agent-geoclue2/location-enabled")
        program.wait_for_output(REFUSED, times=2)


def test_switching_off_cancels_a_waiting_request_in_silence():
    with open_session("GNOME", 12) as session:
        session.set_setting(*GNOME_SWITCH, "true")
        program = session.start("tirel-auto-theme", env=DEBUG)
        wait_until_settings_are_seen(session, "First")
        session.set_setting(*GNOME_SWITCH, "false")
        wait_until_settings_are_seen(session, "Second")

        session.start("tirel-agent-geoclue2")
        other = session.start(SOURCE_DIR / "testing/geoclue/client", "other", 4)
        other.wait_for_output("position")
        assert program.stop() == 0
        assert REFUSED not in program.output
        assert session.setting(OWN, "last-coordinates") == (91, 181)


class ScriptedGeoClue:
    """Takes GeoClue's place: the real one would hold a second position back for an hour."""

    MANAGER = "/org/freedesktop/GeoClue2/Manager"
    CLIENT = "/org/freedesktop/GeoClue2/Client/1"

    def __init__(self):
        self._reports = 0
        self.process = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system",
                                         geoclue.NAME, self.MANAGER, f"{geoclue.NAME}.Manager"])
        wait_for(lambda: geoclue.ask_bus("NameHasOwner", geoclue.NAME), "the scripted GeoClue")
        for method in "GetClient", "CreateClient":
            self._mock(self.MANAGER, "AddMethod", "sssss", "", method, "", "o",
                       f"ret = '{self.CLIENT}'")
        self._add(self.CLIENT, "Client", [("Start", "", "", ""), ("Stop", "", "", "")],
                  Location=GLib.Variant("o", "/"), DesktopId=GLib.Variant("s", ""),
                  RequestedAccuracyLevel=GLib.Variant("u", 0), TimeThreshold=GLib.Variant("u", 0))

    def _mock(self, path, method, *arguments):
        return desktop.call(geoclue.bus, geoclue.NAME, path, f"org.freedesktop.DBus.Mock.{method}",
                            *arguments)

    def _add(self, path, kind, methods, **properties):
        self._mock(self.MANAGER, "AddObject", "ssa{sv}a(ssss)", path, f"{geoclue.NAME}.{kind}",
                   properties, methods)

    def report(self, latitude, longitude):
        wait_for(lambda: self._mock(self.CLIENT, "GetMethodCalls", "s", "Start")[0], "a client")
        self._reports += 1
        path = f"{self.CLIENT}/Location/{self._reports}"
        self._add(path, "Location", [], Latitude=GLib.Variant("d", latitude),
                  Longitude=GLib.Variant("d", longitude))
        self._mock(self.CLIENT, "EmitSignal", "sssav", "", "LocationUpdated", "oo",
                   [GLib.Variant("o", "/"), GLib.Variant("o", path)])


def test_follows_later_positions_and_stores_only_new_and_sound_ones(tmp_path):
    geoclue.stop()
    with Session("KDE", 12) as session:
        service = ScriptedGeoClue()
        program = session.start("tirel-auto-theme", env=DEBUG)
        with desktop.Traffic(session.bus_address, tmp_path / "session") as traffic:
            positions = [(10, 20), (10, 20), (95, 20), (10, float("nan")), (-30, 40)]
            for count, position in enumerate(positions, start=1):
                service.report(*position)
                program.wait_for_output(GOT_POSITION, times=count)
            assert program.stop() == 0
            assert traffic.count('string "/com/tirel/desktop/auto-theme/last-coordinates"') == 2
        assert session.setting(OWN, "last-coordinates") == (-30, 40)
        service.process.kill()
        service.process.wait()
