"""What the theme program and the location agent cost while nothing happens.

Both run in an XFCE session with the real GeoClue, dconf and xfconfd, after each has done its work
once, and again after their peers have misbehaved: a question answered by keys as it appears,
several clients of one application at once, GeoClue killed and started again, and xfconfd stopped
for a decision. A wake-up is a burst of context switches of any of the process's threads.
"""

import contextlib
import os
import re
import signal
import time
from pathlib import Path

import desktop
import geoclue
from gi.repository import GLib
from rig import SOURCE_DIR, wait_for

AGENT, THEME = "tirel-agent-geoclue2", "tirel-auto-theme"
AGENT_SCHEMA, THEME_SCHEMA = "com.tirel.desktop.agent-geoclue2", "com.tirel.desktop.auto-theme"
CLIENT = SOURCE_DIR / "testing/geoclue/client"
MAPS = "org.example.Maps"
XFCONF = [("xfwm4", "/general/theme"), ("xsettings", "/Net/ThemeName"),
          ("xsettings", "/Net/IconThemeName")]
WRITES = "member=Change\n", "member=SetProperty\n"
SAMPLE_SECONDS = 0.05
QUIET_SECONDS = 15
REST_TRIES = 8
MINUTES = 2.1  # The theme program's minute timer turns twice.


def report(figure, value, limit, unit):
    print(f"figure\t{figure}\t{value:.2f}\t{limit:g}\t{unit}", flush=True)


def switches(pid):
    """The context switches of each thread of the process, by thread."""
    counts = {}
    for status in Path(f"/proc/{pid}/task").glob("*/status"):
        # A thread that has just ended gives ENOENT, or ESRCH while it is being reaped.
        with contextlib.suppress(FileNotFoundError, ProcessLookupError):
            fields = dict(line.split(":", 1) for line in status.read_text().splitlines())
            counts[status.parent.name] = (int(fields["voluntary_ctxt_switches"]) +
                                          int(fields["nonvoluntary_ctxt_switches"]))
    return counts


def wake_ups(programs, seconds):
    """How often each program woke within `seconds`. Samples that change in a row count once."""
    pids = [program.process.pid for program in programs]
    last = {pid: switches(pid) for pid in pids}
    awake = dict.fromkeys(pids, False)
    woke = dict.fromkeys(pids, 0)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(SAMPLE_SECONDS)
        for pid in pids:
            now = switches(pid)
            changed = now != last[pid]
            woke[pid] += changed and not awake[pid]
            awake[pid], last[pid] = changed, now
    return [woke[pid] for pid in pids]


def answer(session, button):
    maps = geoclue.start_confined(session, MAPS, CLIENT, MAPS, 4)
    session.find(button).click()
    session.screen.wait_gone("Location Dialog")
    return maps


def repeated_answers_written(session, traffic):
    """Denies a request twice and then allows it: only the first and the last answer are news."""
    Path(f"/usr/share/applications/{MAPS}.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Maps\nExec=true\n")
    for _ in range(2):
        assert answer(session, "Deny").wait() == 1
    maps = answer(session, "Allow")
    maps.wait_for_output("position")
    maps.stop()
    wait_for(lambda: session.setting(AGENT_SCHEMA, "remembered-apps") == {MAPS: (True, 4)},
             "the answer")
    # dconf tells nobody of a write that changes nothing, so the writes themselves are counted.
    agent, = desktop.call(session.bus, "org.freedesktop.DBus", "/",
                          "org.freedesktop.DBus.GetNameOwner", "s", AGENT_SCHEMA)
    traffic.count("")  # All that has been sent is in the record now.
    return len(re.findall(rf"sender={re.escape(agent)} .*{WRITES[0]}", traffic.output)) - 2


def misbehave(session, agent, theme):
    """Leaves behind whatever the peers' misbehaviour might: timers, watches, requests."""
    maps = geoclue.start_confined(session, MAPS, CLIENT, MAPS, 8)
    session.wait_for_focus("Location Dialog")
    session.key("Tab", "Return")
    assert maps.wait() == 1

    clients = [geoclue.start_confined(session, MAPS, CLIENT, MAPS, 8) for _ in range(3)]
    agent.wait_for_output(f"Request for '{MAPS}' at level '8'", times=4)
    session.find("Allow").click()
    for client in clients:
        client.wait_for_output("position")
        client.stop()

    positions = theme.output.count("got geoclue latitude")
    geoclue.stop()
    other = session.start(CLIENT, "other", 4)
    other.wait_for_output("position")
    other.stop()
    theme.wait_for_output("got geoclue latitude", times=positions + 1)

    xfconfd, = desktop.call(session.bus, "org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.GetConnectionUnixProcessID", "s",
                            "org.xfce.Xfconf")
    os.kill(xfconfd, signal.SIGSTOP)
    try:
        session.set_setting(THEME_SCHEMA, "day-theme", "Other")
        theme.wait_for_output("Xfconf did not answer")
    finally:
        os.kill(xfconfd, signal.SIGCONT)
    session.set_setting(THEME_SCHEMA, "day-theme", "Day")
    wait_for(lambda: session.xfconf(*XFCONF[-1]) in ("Day", "Night"), "the theme")


def measure(agent, theme, traffic, written_again, when):
    # Whatever has not come to rest by then is the idle cost, and is measured as such.
    for _ in range(REST_TRIES):
        if wake_ups([agent, theme], QUIET_SECONDS) == [0, 0]:
            break
    decisions = theme.output.count("fractional day")
    writes = [traffic.count(write) for write in WRITES]
    agent_wakes, theme_wakes = wake_ups([agent, theme], MINUTES * 60)
    decisions = theme.output.count("fractional day") - decisions
    writes = [traffic.count(write) - before for write, before in zip(WRITES, writes)]

    report(f"{THEME}: wake-ups a minute, idle{when}", theme_wakes / MINUTES, 1, "")
    report(f"{AGENT}: wake-ups a minute, idle{when}", agent_wakes / MINUTES, 0, "")
    report(f"{THEME}: writes in {MINUTES} idle minutes{when}", sum(writes), 0, "")
    if written_again is not None:
        report(f"{AGENT}: writes of an answer that it remembers", written_again, 0, "")
    # Else the theme program would not have been idle, but stuck.
    assert decisions >= 2, theme.output
    assert agent.running and theme.running


def main():
    geoclue.stop()
    with (desktop.Session(desktop="XFCE") as session,
          desktop.Traffic(session.bus_address, Path(session.environment["XDG_RUNTIME_DIR"],
                                                    "traffic.log")) as traffic):
        for key, value in ("enabled", "true"), ("day-theme", "Day"), ("night-theme", "Night"):
            session.set_setting("com.tirel.desktop.auto-theme", key, value)
        for channel, name in XFCONF:
            session.set_xfconf(channel, name, GLib.Variant("s", ""))

        debug = {"G_MESSAGES_DEBUG": f"{AGENT} {THEME}"}
        agent = session.start(AGENT, env=debug)
        agent.wait_for_output("Adding agent…")
        theme = session.start(THEME, env=debug)
        theme.wait_for_output("got geoclue latitude")
        wait_for(lambda: session.xfconf(*XFCONF[-1]) != "", "the theme")
        written_again = repeated_answers_written(session, traffic)
        measure(agent, theme, traffic, written_again, "")
        misbehave(session, agent, theme)
        measure(agent, theme, traffic, None, " after misbehaving peers")


main()
