"""An application asks the real GeoClue for the position, and GeoClue asks the agent."""

import desktop
import geoclue
import pytest
from rig import SOURCE_DIR, wait_for

SCHEMA = "com.tirel.desktop.agent-geoclue2"
MAPS = "org.example.Maps"
POSITION = "position 53 -6"


def start_maps(session, level=4):
    return geoclue.start_confined(session, MAPS, SOURCE_DIR / "testing/geoclue/client", MAPS, level)


def wait_until_remembered(session, answer):
    wait_for(lambda: session.setting(SCHEMA, "remembered-apps") == {MAPS: answer}, answer)


def test_allowing_is_remembered_up_to_the_accuracy_asked_for(session, agent):
    maps = start_maps(session)
    dialog = session.find("Location Dialog")
    assert dialog.names("label") == ["Allow Maps to Access This Device's Location?",
                                     "Maps will be able to detect the nearest city or town."]
    assert dialog.names("push button") == ["Deny", "Allow"]
    assert POSITION not in maps.output
    dialog.find("Allow").click()
    maps.wait_for_output(POSITION)
    wait_until_remembered(session, (True, 4))
    session.screen.wait_gone("Location Dialog")

    start_maps(session).wait_for_output(POSITION)

    exact = start_maps(session, level=8)
    session.find("Maps will be able to detect your exact location.")
    session.find("Allow").click()
    exact.wait_for_output(POSITION)
    wait_until_remembered(session, (True, 8))
    assert "WARNING" not in agent.output


@pytest.mark.usefixtures("agent")
def test_everything_but_allow_refuses_and_the_next_request_asks_again(session):
    for refuse in (lambda: session.find("Deny").click(),
                   lambda: session.key("Escape"),
                   lambda: session.key("Return"),
                   lambda: session.close_window("Location Dialog")):
        maps = start_maps(session)
        deny = session.find("Deny")
        wait_for(lambda: deny.has_state("focused"), "the dialog to take the keyboard")
        refuse()
        assert maps.wait() == 1
        assert "AccessDenied" in maps.output
        wait_until_remembered(session, (False, 4))


@pytest.mark.usefixtures("agent")
def test_keys_typed_for_another_window_as_the_question_appears_do_not_allow(session):
    for keys in ("Tab", "Return"), ("Right", "space"), ("Tab", "space"):
        maps = start_maps(session)
        session.wait_for_focus("Location Dialog")
        session.key(*keys)
        wait_for(lambda: not maps.running or POSITION in maps.output, "an answer")
        assert POSITION not in maps.output, keys
        assert maps.wait() == 1
        wait_until_remembered(session, (False, 4))


@pytest.mark.usefixtures("agent")
def test_switching_location_off_stops_running_clients_and_refuses_new_ones(session):
    maps = start_maps(session)
    session.find("Allow").click()
    maps.wait_for_output(POSITION)

    session.set_setting(SCHEMA, "location-enabled", "false")
    maps.wait_for_output("stopped")
    late = start_maps(session)
    assert late.wait() == 1
    assert "AccessDenied" in late.output

    session.set_setting(SCHEMA, "location-enabled", "true")
    maps.wait_for_output("started", times=2)


@pytest.mark.usefixtures("agent")
def test_switching_location_off_during_the_question_outweighs_the_answer(session, tmp_path):
    maps = start_maps(session)
    allow = session.find("Allow")
    with desktop.Traffic(desktop.SYSTEM_BUS, tmp_path / "system") as traffic:
        session.set_setting(SCHEMA, "location-enabled", "false")
        traffic.wait_for_output('"MaxAccuracyLevel"')
    allow.click()
    assert maps.wait() == 1
    wait_until_remembered(session, (True, 4))


@pytest.mark.usefixtures("agent")
def test_registers_again_when_geoclue_restarts(session):
    for _ in range(2):
        maps = start_maps(session)
        session.find("Deny").click()
        assert maps.wait() == 1
        geoclue.stop()


def test_a_second_start_leaves_the_work_to_the_first(session, agent):
    assert session.start("tirel-agent-geoclue2").wait() == 0
    start_maps(session)
    session.find("Location Dialog")
    assert f"Request for '{MAPS}' at level '4'" in agent.output
