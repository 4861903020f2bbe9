"""Calls made straight to the agent's object, as root may, asking more than GeoClue would."""

import re
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import desktop
import geoclue
import pytest
from gi.repository import GLib
from rig import run, wait_for

SCHEMA = "com.tirel.desktop.agent-geoclue2"
PATH = "/org/freedesktop/GeoClue2/Agent"
INTERFACE = "org.freedesktop.GeoClue2.Agent"
MAPS, ODD, WEATHER = "org.example.Maps", "org.example.Odd", "org.example.Weather"
LOOK_ALIKE = "org.example.\N{FULLWIDTH LATIN CAPITAL LETTER M}aps"


class Caller:
    def __init__(self, agent):
        self.name = wait_for(lambda: self._find(agent.process.pid), "the agent's object")
        self._threads = ThreadPoolExecutor()

    @staticmethod
    def _find(pid):
        for name in geoclue.ask_bus("ListNames"):
            try:
                if geoclue.ask_bus("GetConnectionUnixProcessID", name) == pid:
                    desktop.get_property(geoclue.bus, name, PATH, f"{INTERFACE}.MaxAccuracyLevel")
                    return name
            except GLib.Error:
                continue
        return None

    def call(self, *arguments):
        return desktop.call(geoclue.bus, self.name, PATH, *arguments)

    def authorize(self, desktop_id, level):
        """The future reply."""
        return self._threads.submit(self.call, f"{INTERFACE}.AuthorizeApp", "su", desktop_id, level)

    def max_level(self):
        return desktop.get_property(geoclue.bus, self.name, PATH, f"{INTERFACE}.MaxAccuracyLevel")


@pytest.fixture
def caller(agent):
    return Caller(agent)


def remember(session, caller, entries):
    """Changes the settings, and sees by way of the switch that the agent has them."""
    session.set_setting(SCHEMA, "remembered-apps", entries)
    for enabled, level in ("false", 0), ("true", 8):
        session.set_setting(SCHEMA, "location-enabled", enabled)
        wait_for(lambda: caller.max_level() == level, f"level {level}")


def test_an_id_without_a_desktop_entry_is_refused_whatever_is_remembered(session, caller):
    Path("/tmp/evil.desktop").write_text("[Desktop Entry]\nType=Application\nName=E\nExec=true\n")
    remember(session, caller, "{'gone': <(true, uint32 8)>}")
    for desktop_id in ("gone", "", "/tmp/evil", "../../../tmp/evil", f"./{MAPS}", f"{MAPS}.desktop",
                       "%s%n", "x" * 100_000):
        assert caller.authorize(desktop_id, 6).result() == (False, 6)
    assert session.setting(SCHEMA, "remembered-apps") == {"gone": (True, 8)}


def test_a_permission_covers_coarser_levels_only(session, caller):
    remember(session, caller, f"{{'{MAPS}': <(true, uint32 4)>}}")
    for level in 0, 1, 4:
        assert caller.authorize(MAPS, level).result() == (True, level)
    for level in 2**32 - 1, 5:
        reply = caller.authorize(MAPS, level)
        session.find("Deny").click()
        assert reply.result() == (False, level)
        remember(session, caller, f"{{'{MAPS}': <(true, uint32 4)>}}")


def test_a_permission_is_not_shared_with_an_id_that_only_reads_the_same(session, caller):
    remember(session, caller, f"{{'{MAPS}': <(true, uint32 8)>}}")
    reply = caller.authorize(LOOK_ALIKE, 4)
    wait_for(lambda: reply.done() or session.screen.find_all("Deny"), "an answer or a question")
    assert not reply.done()
    session.find("Deny").click()
    expected = {MAPS: (True, 8), LOOK_ALIKE: (False, 4)}
    wait_for(lambda: session.setting(SCHEMA, "remembered-apps") == expected, expected)


def test_entries_of_other_types_count_as_none_and_are_kept(session, caller):
    remember(session, caller, f"{{'{MAPS}': <true>, '{ODD}': <(true, 8)>, '{WEATHER}': <(true,)>,"
                              " 'other': <'text'>}")
    for desktop_id in MAPS, ODD, WEATHER:
        reply = caller.authorize(desktop_id, 1)
        session.find("Deny").click()
        assert reply.result() == (False, 1)
    expected = {MAPS: (False, 1), ODD: (False, 1), WEATHER: (False, 1), "other": "text"}
    wait_for(lambda: session.setting(SCHEMA, "remembered-apps") == expected, expected)


def test_wording_of_each_level_with_a_name_that_looks_like_markup(session, caller):
    name = "Tom & <b>Jerry</b> 100%s"
    for level, phrase in ((1, "the current country"), (5, "the nearest neighborhood"),
                          (6, "the nearest street"), (0, "your location"), (9, "your location")):
        reply = caller.authorize(ODD, level)
        dialog = session.find("Location Dialog")
        assert dialog.names("label") == [f"Allow {name} to Access This Device's Location?",
                                         f"{name} will be able to detect {phrase}."]
        dialog.find("Deny").click()
        reply.result()


def test_overlapping_requests_each_get_their_own_answer(session, caller):
    maps = caller.authorize(MAPS, 8)
    first = session.find("Location Dialog")
    weather = caller.authorize(WEATHER, 4)
    second = session.find(re.compile("^Allow Weather")).parent.parent

    second.find("Allow").click()
    assert weather.result() == (True, 4)
    assert not maps.done()
    first.find("Deny").click()
    assert maps.result() == (False, 8)
    expected = {MAPS: (False, 8), WEATHER: (True, 4)}
    wait_for(lambda: session.setting(SCHEMA, "remembered-apps") == expected, expected)


def test_requests_for_an_id_that_is_being_asked_about_wait_for_its_answer(session, agent, caller):
    first = caller.authorize(MAPS, 4)
    session.find("Location Dialog")
    later = {level: caller.authorize(MAPS, level) for level in (0, 1, 4, 8)}
    agent.wait_for_output(f"Request for '{MAPS}'", times=5)
    assert len(session.screen.find_all("Location Dialog")) == 1

    session.find("Allow").click()
    assert [first.result(), *(later[level].result() for level in (0, 1, 4))] == \
        [(True, 4), (True, 0), (True, 1), (True, 4)]
    # The answer says nothing about a finer level, which is asked about on its own.
    session.find("Maps will be able to detect your exact location.")
    assert not later[8].done()
    session.find("Deny").click()
    assert later[8].result() == (False, 8)
    wait_for(lambda: session.setting(SCHEMA, "remembered-apps") == {MAPS: (False, 8)}, "Deny")


def test_the_private_client_runs_during_the_question_and_a_repeated_answer_is_not_written(
        session, caller, tmp_path):
    with (desktop.Traffic(desktop.SYSTEM_BUS, tmp_path / "system") as system,
          desktop.Traffic(session.bus_address, tmp_path / "session") as settings):
        for count, answer in enumerate(("Deny", "Deny", "Allow"), start=1):
            reply = caller.authorize(MAPS, 4)
            system.wait_for_output("member=Start\n", times=count)
            assert system.count("member=Stop\n") == count - 1
            session.find(answer).click()
            reply.result()
            system.wait_for_output("member=Stop\n", times=count)
        assert f'string "DesktopId"\n   variant       string "{SCHEMA}"' in system.output

        wait_for(lambda: session.setting(SCHEMA, "remembered-apps") == {MAPS: (True, 4)}, "Allow")
        assert settings.count("member=Change\n") == 2


def test_failures_of_the_private_client_do_not_cost_the_answer(session, agent, caller):
    session.set_setting(SCHEMA, "location-enabled", "false")
    wait_for(lambda: caller.max_level() == 0, "the switch")
    reply = caller.authorize(MAPS, 4)
    allow = session.find("Allow")
    geoclue.stop()
    session.set_setting(SCHEMA, "location-enabled", "true")
    wait_for(lambda: caller.max_level() == 8, "the switch")
    allow.click()
    assert reply.result() == (True, 4)
    assert re.search(r"WARNING.* geoclue:\d+: Could not start client: ", agent.output)
    assert "Could not stop client: " in agent.output


def test_the_level_is_read_only_and_other_users_cannot_ask(caller):
    with pytest.raises(GLib.Error, match="not writable"):
        caller.call("org.freedesktop.DBus.Properties.Set", "ssv", INTERFACE, "MaxAccuracyLevel",
                    GLib.Variant("u", 1))
    bob = run("dbus-send", "--system", "--print-reply", f"--dest={caller.name}", PATH,
              f"{INTERFACE}.AuthorizeApp", "string:gone", "uint32:8", user="bob", check=False)
    assert "AccessDenied" in bob.stderr


def test_a_missing_schema_is_a_clear_error(session):
    agent = session.start("tirel-agent-geoclue2", env={"XDG_DATA_DIRS": "/nonexistent"})
    assert agent.wait() == 1
    assert agent.output == \
        f"tirel-agent-geoclue2: The settings schema '{SCHEMA}' is not installed\n"


def test_the_autostart_entry_is_valid():
    assert not run("desktop-file-validate", f"/etc/xdg/autostart/{SCHEMA}.desktop").stdout
