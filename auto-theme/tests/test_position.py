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
UNUSABLE = "GeoClue gave no usable position: "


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

    def report(self, properties):
        """Announces a Location object with these properties, or one that does not exist."""
        wait_for(lambda: self._mock(self.CLIENT, "GetMethodCalls", "s", "Start")[0], "a client")
        self._reports += 1
        path = f"{self.CLIENT}/Location/{self._reports}"
        if properties is not None:
            self._add(path, "Location", [], **properties)
        self._mock(self.CLIENT, "EmitSignal", "sssav", "", "LocationUpdated", "oo",
                   [GLib.Variant("o", "/"), GLib.Variant("o", path)])


def degrees(latitude, longitude):
    return {"Latitude": GLib.Variant("d", latitude), "Longitude": GLib.Variant("d", longitude)}


def test_follows_later_positions_and_stores_only_new_and_sound_ones(tmp_path):
    geoclue.stop()
    with Session("KDE", 12) as session:
        service = ScriptedGeoClue()
        program = session.start("tirel-auto-theme", env=DEBUG)
        with desktop.Traffic(session.bus_address, tmp_path / "session") as traffic:
            positions = [degrees(10, 20), degrees(10, 20), degrees(95, 20),
                         degrees(10, float("nan")), degrees(-30, 40)]
            for count, position in enumerate(positions, start=1):
                service.report(position)
                program.wait_for_output(GOT_POSITION, times=count)
            # What GeoClue shows when it restarts between its signal and the reading of the
            # position, or what a stand-in for it may send.
            unusable = [None, {"Latitude": GLib.Variant("s", "10"),
                               "Longitude": GLib.Variant("s", "20")},
                        {"Latitude": GLib.Variant("d", 10)},
                        {"Latitude": GLib.Variant("i", 10), "Longitude": GLib.Variant("d", 20)}]
            for count, properties in enumerate(unusable, start=1):
                service.report(properties)
                wait_for(lambda: program.output.count(GOT_POSITION) + program.output.count(
                    UNUSABLE) == len(positions) + count, lambda: program.output)
            assert program.stop() == 0
            assert traffic.count('string "/com/tirel/desktop/auto-theme/last-coordinates"') == 2
        assert session.setting(OWN, "last-coordinates") == (-30, 40)
        assert program.output.count(GOT_POSITION) == len(positions)
        # GIO drops a property of the wrong type, and says so.
        assert [line.split(" has ")[-1] for line in program.output.splitlines()
                if UNUSABLE in line] == ["no Latitude"] * 2 + ["no Longitude", "no Latitude"]
        service.process.kill()
        service.process.wait()


def test_asks_again_when_geoclue_comes_back():
    with open_session("KDE", 12) as session:
        session.start("tirel-agent-geoclue2")
        program = session.start("tirel-auto-theme", env=DEBUG)
        program.wait_for_output(GOT_POSITION)

        geoclue.stop()
        geoclue.move_to(40, session.longitude)
        session.start(SOURCE_DIR / "testing/geoclue/client", "other", 4).wait_for_output("position")
        wait_for(lambda: session.setting(OWN, "last-coordinates")[0] == pytest.approx(40, abs=0.1),
                 "the new position")
        assert program.stop() == 0
        assert "WARNING" not in program.output
