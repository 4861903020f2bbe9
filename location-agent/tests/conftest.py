from pathlib import Path

import desktop
import geoclue
import pytest

APPLICATIONS = {
    "org.example.Maps": "Name=Maps\nIcon=web-browser",
    "org.example.\N{FULLWIDTH LATIN CAPITAL LETTER M}aps": "Name=Not Maps",
    "org.example.Odd": "Name=Tom & <b>Jerry</b> 100%s",
    "org.example.Weather": "Name=Weather\nIcon=weather-clear\nNoDisplay=true",
}


@pytest.fixture(scope="session", autouse=True)
def applications():
    for desktop_id, keys in APPLICATIONS.items():
        Path(f"/usr/share/applications/{desktop_id}.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nExec=true\n{keys}\n")


@pytest.fixture
def session():
    geoclue.stop()
    with desktop.Session() as started:
        yield started


@pytest.fixture
def agent(session):
    """The agent, which must get through the test alive and without a critical diagnostic."""
    name = "tirel-agent-geoclue2"
    program = session.start(name, env={"G_MESSAGES_DEBUG": name})
    program.wait_for_output("Adding agent…")
    yield program
    assert program.running
    assert "CRITICAL" not in program.output
