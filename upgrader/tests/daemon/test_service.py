"""Who may call, what a call may carry, the updates check, and how long the daemon lives."""

import subprocess
import time
from pathlib import Path

import dbus
import pytest
from rig import run, wait_for
from upgrade_client import APT_SERVICE, LOGS, NAME, PATH, Client, fault, naps, service_calls

PROGRAM = f"/usr/libexec/{NAME}"
IO_ERROR = "org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code"
UPGRADE_METHODS = ["UpgradeRunChecks", "UpgradeRun"]


def refusal(client, method, attempt="attempt", text="{}"):
    texts = [] if method == "CheckHasUpdates" else [attempt, "8-standard", text]
    with pytest.raises(dbus.DBusException) as raised:
        client.call(method, *texts)
    return raised.value.get_dbus_name(), raised.value.get_dbus_message()


def test_each_method_needs_its_own_action(daemon):
    denied = (f"{IO_ERROR}14", "Error: sender not authorized")
    bob = Client("bob")
    assert refusal(Client("nobody"), "CheckHasUpdates") == denied
    for method in UPGRADE_METHODS:
        assert refusal(bob, method) == denied
    assert not service_calls() and not LOGS.exists() and not daemon.receive()
    assert bob.has_updates() == ("UpdatesFound", False)


def test_only_root_may_own_the_name():
    with pytest.raises(dbus.DBusException, match="AccessDenied"):
        Client("alice").bus.request_name(NAME)


def test_unsound_arguments_start_nothing(daemon):
    for method in UPGRADE_METHODS:
        for attempt in ["../../../etc/cron.d/x", "a\nb", "a\x7f", "a\x85"]:
            assert refusal(daemon, method, attempt=attempt)[0] == f"{IO_ERROR}13"
        for text in ["", " \n", "[]", "7"]:
            assert refusal(daemon, method, text=text)[0] == f"{IO_ERROR}13"
        deep_texts = ["[" * 100_000 + "]" * 100_000, '{"a":' * 1_000_000, "var a=" * 1_000_000,
                      'var a = .";' + "[" * 100_000 + "]" * 100_000]
        for text in deep_texts:
            deep = (f"{IO_ERROR}13", "The JSON document is nested too deeply")
            assert refusal(daemon, method, text=text) == deep
        assert "json_2dparser_2derror" in refusal(daemon, method, text='{"code": }')[0]
    assert not service_calls() and not LOGS.exists() and not daemon.receive()


def test_updates_are_found_only_for_the_upgrader_itself(daemon):
    extra = Path("/etc/apt/sources.list.d/extra.list")
    extra.write_text("deb http://packages.tirel.example/patches vendal main\n")
    assert daemon.has_updates() == ("UpdatesFound", False)
    extra.write_text("deb http://packages.tirel.example/stable ulmar-updates main\n")
    assert daemon.has_updates() == ("UpdatesFound", True)
    assert service_calls()[-2:] == [["UpgradeSystem", True], ["Simulate", "UpgradeSystem"]]


def test_a_cache_that_cannot_be_refreshed_means_no_updates(daemon):
    fault("Run UpdateCache", "download")
    assert daemon.has_updates() == ("UpdatesFound", False)
    assert len(service_calls("UpdateCache")) == 11 and naps() == [5000] * 10
    assert not service_calls("UpgradeSystem")


def test_a_second_caller_is_turned_away_and_the_daemon_outlasts_its_operation(daemon):
    fault("Run UpdateCache", "hold")
    daemon.start("UpgradeRunChecks", {})
    process = Path(f"/proc/{daemon.process_of(NAME)}/exe")
    for method in ["CheckHasUpdates", *UPGRADE_METHODS]:
        busy = (f"{IO_ERROR}14", "Error: already running an operation")
        assert refusal(Client("bob"), method) == busy

    # A daemon that was started after those refusals idles out, so ours would have by now.
    rival = subprocess.run(PROGRAM, capture_output=True, text=True, check=True, timeout=120)
    assert f"Could not acquire name: {NAME}" in rival.stderr
    assert process.exists() and not daemon.receive()

    (APT_SERVICE / "release").touch()
    assert daemon.outcome()[0] == "ChecksPassed"
    ended = time.monotonic()
    # Five seconds after the operation, neither at once nor a minute later.
    wait_for(lambda: not process.exists(), "the daemon's end", seconds=15)
    assert time.monotonic() - ended > 4.5


def test_without_polkit_a_call_is_refused_and_without_a_bus_the_daemon_ends(tmp_path):
    def start(address):
        environment = {"DBUS_SYSTEM_BUS_ADDRESS": address}
        return subprocess.Popen(PROGRAM, env=environment, stderr=subprocess.PIPE, text=True)

    address = f"unix:path={tmp_path}/bus"
    bare_bus = ["dbus-daemon", "--session", "--print-address", f"--address={address}"]
    with subprocess.Popen(bare_bus, stdout=subprocess.PIPE) as bus:
        try:
            bus.stdout.readline()
            alone, lost = start(address), start("unix:path=/nowhere")
            connection = dbus.bus.BusConnection(address)
            wait_for(lambda: connection.name_has_owner(NAME), "the daemon's name")
            with pytest.raises(dbus.DBusException, match="Error: sender not authorized"):
                connection.call_blocking(NAME, PATH, NAME, "CheckHasUpdates", "", [])
            assert (alone.wait(120), lost.wait(120)) == (0, 0)
        finally:
            bus.terminate()
    assert "PolicyKit1" in alone.stderr.read()
    assert "Could not acquire name" in lost.stderr.read()


def test_the_installed_policy_retains_an_administrators_authentication():
    def defaults(action):
        text = run("pkaction", "--verbose", "--action-id", f"com.tirel.desktop.upgrader.{action}")
        return [line.split()[-1] for line in text.stdout.splitlines() if "implicit" in line]

    assert defaults("check_for_updates") == ["no", "no", "yes"]
    assert defaults("upgrade") == ["auth_admin_keep"] * 3
