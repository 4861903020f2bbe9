"""Every command as a person gives it: the installed client and daemon, polkit and libzfs."""

import json
import os
import pty
import re
import subprocess
from pathlib import Path

import pytest
from client import failure, output_of, veskctl
from rig import run, wait_for

SYSTEM = "rpool/ROOT/os_a1b2c3"
ALICE = "rpool/USERDATA/alice_d4e5f6"
BOB = "rpool/USERDATA/bob_g7h8i9"
ASKED = "\nWould you like to proceed [y/N]? "
MODIFIED, UNMODIFIED = "vesk-meta:modified-boot\n", "vesk-meta:no-modified-boot\n"


@pytest.fixture(autouse=True)
def fresh_machine():
    run("vesk-machine", "install")


def datasets():
    return set(run("zfs-sim", "list").stdout.split())


def value_of(dataset, name):
    return run("zfs-sim", "get", dataset, name).stdout.split("\t")[0]


def menu_updates():
    return len(Path("/run/update-grub.runs").read_text().split())


def test_reports():
    assert output_of("list", user="bob") == (
        "ID                    VEsk  Last Used\n"
        "--                    ----  ---------\n"
        f"{SYSTEM}  true  current\n"
    )
    report = output_of("show", user="bob")
    assert re.match(rf"Name: +{SYSTEM}\nVEsk: +true\nLast Used: +current\n", report)
    assert output_of("machine show a1b2c3") == report
    assert f"- {SYSTEM}/var/lib\n" in output_of("show --full")
    assert failure(veskctl("show 100%s")) == (1, "no machine matches 100%s")
    assert json.loads(output_of("service dump"))["Current"]["ID"] == SYSTEM
    assert output_of("version") == "veskctl\t0.4.8morvex0.1\nveskd\t0.4.8morvex0.1\n"
    assert output_of("service status") == "OK\n"


def test_a_user_saves_and_removes_their_own_states_only():
    before = datasets()
    saved = output_of("save", user="bob")
    name = re.fullmatch(r'Successfully saved as "(autovesk_[a-z0-9]{6})"\n', saved)[1]
    assert datasets() - before == {f"{BOB}@{name}"}

    for line in ["save -s", "save -u alice", f"state remove -u alice {name}", "service stop"]:
        assert failure(veskctl(line, user="bob")) == (1, "Permission denied: Polkit denied access")

    done = veskctl(f"state remove --dry-run {name}", user="bob")
    assert (done.returncode, done.stderr) == (0, f"Deleting state {BOB}@{name}\n")
    assert f"{BOB}@{name}" in datasets()
    assert output_of(f"state remove {name}", user="bob") == ""
    assert datasets() == before and menu_updates() == 0


def test_a_system_state_comes_and_goes_with_the_boot_menu():
    done = veskctl("state save -s first", user="alice")
    assert (done.returncode, done.stdout) == (0, 'Successfully saved as "first"\n')
    assert done.stderr == "VEsk is adding automatic system snapshot to GRUB menu\n"
    assert {f"{SYSTEM}@first", f"{ALICE}@first"} <= datasets()

    again = veskctl("save -s first")
    assert failure(again)[1].startswith("couldn't save system state: ") and again.stdout == ""
    output_of("save -s --no-update-bootmenu second")
    assert menu_updates() == 1

    assert output_of("state remove -s first") == ""
    assert f"{SYSTEM}@first" not in datasets() and menu_updates() == 2
    assert output_of("boot update-menu") == "" and menu_updates() == 3


def test_nothing_saved_is_not_called_a_success():
    run("zfs-sim", "create", "rpool/ROOT/plain", "mountpoint=/", "canmount=noauto")
    run("vesk-machine", "boot", "rpool/ROOT/plain")
    before = datasets()
    assert output_of("save -s --auto nightly") == ""
    assert failure(veskctl("save -s nightly"))[0] == 1
    assert datasets() == before


def test_the_confirmation_dialogue():
    """A dry run shows what would need confirming, and asks nothing."""
    output_of("save -s first")
    question = f"{BOB}@first will be detached from system state {SYSTEM}@first\n" + ASKED
    dry_run = veskctl("state remove --dry-run first", user="bob")
    assert (dry_run.returncode, dry_run.stdout) == (0, question.removesuffix(ASKED))
    assert dry_run.stderr == f"Deleting state {BOB}@first\n"
    assert output_of("state remove first", user="bob", answer="n\n") == question
    assert failure(veskctl("state remove first", user="bob"))[0] == 1
    assert f"{BOB}@first" in datasets()
    assert output_of("state remove first", user="bob", answer="Y\n") == question
    assert f"{BOB}@first" not in datasets()
    assert output_of("state remove -u alice -f first") == ""
    assert f"{ALICE}@first" not in datasets()


def test_the_daemon_may_stop_while_the_user_thinks():
    output_of("save -s first")
    command = ["veskctl", "state", "remove", "-u", "bob", "first"]
    with subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE) as client:
        assert b"will be detached" in client.stdout.readline()
        run("vesk-machine", "stop")
        client.communicate(b"y\n")
    assert client.returncode == 0 and f"{BOB}@first" not in datasets()


@pytest.mark.parametrize("prepare", ["veskctl boot prepare -p", "veskd boot-prepare"])
def test_booting_an_older_state(prepare):
    output_of("save -s first")
    run("vesk-machine", "boot", f"{SYSTEM}@first")
    assert [run(*prepare.split()).stdout for _ in range(2)] == [MODIFIED, UNMODIFIED]
    assert [output_of("boot commit -p") for _ in range(2)] == [MODIFIED, UNMODIFIED]
    assert value_of(SYSTEM, "origin").endswith("@first")


def test_last_used_and_refresh():
    run("zfs-sim", "set", SYSTEM, "com.morvex.vesk:last-used=1000")
    assert output_of("boot update-lastused", user="bob") == ""
    assert int(value_of(SYSTEM, "com.morvex.vesk:last-used")) > 1000

    run("zfs-sim", "create", "rpool/ROOT/os_other", "mountpoint=/", "canmount=noauto")
    assert "os_other" not in output_of("list")
    assert output_of("service refresh") == ""
    assert "os_other" in output_of("list")


def test_a_users_home_from_creation_to_dissociation():
    assert output_of("userdata create carol /home/carol") == ""
    [home] = [name for name in datasets() if "/carol_" in name]
    assert output_of("userdata set-home /home/carol /home/c") == ""
    assert value_of(home, "mountpoint") == "/home/c"
    assert output_of("userdata dissociate carol") == ""
    assert SYSTEM not in value_of(home, "com.morvex.vesk:bootfs-datasets")


def test_collection_follows_the_reloaded_configuration():
    run("zfs-sim", "seed", 100, SYSTEM)
    configuration = Path("/etc/vesk.conf")
    assert output_of("service status") == "OK\n"
    try:
        configuration.write_text("history: {gcrules: [{name: weekly}]}")
        assert 'rule "weekly": bucketlength is 0' in failure(veskctl("service reload"))[1]
        configuration.write_text("history: {keeplast: 30}")
        assert output_of("service reload") == ""
    finally:
        configuration.unlink()
    assert output_of("service gc", user="bob") == ""
    assert len([name for name in datasets() if name.startswith(f"{SYSTEM}@")]) == 30


def test_log_levels_trace_and_stop(tmp_path):
    assert veskctl("list").stderr == ""
    line = f"\x1b[36mINFO\x1b[0m {'Retrieving list of machines.':44} \n"
    assert veskctl("list -v").stderr == line

    assert output_of("service loglevel 1") == ""
    output_of("show")
    assert f"]] Retrieving information for machine {SYSTEM}" in Path("/run/sandbox/log").read_text()

    assert output_of("service trace -t trace --duration 0", cwd=tmp_path) == ""
    assert "traceEvents" in json.loads((tmp_path / "vesk.trace.pprof").read_text())

    assert output_of("service stop") == ""
    wait_for(lambda: not Path("/run/veskd.pid").exists(), "the daemon's end")


def test_an_error_on_a_terminal_is_a_coloured_line():
    screen, terminal = pty.openpty()
    subprocess.run(["veskctl", "show", "nothing"], stderr=terminal, check=False)
    assert os.read(screen, 99) == b"\x1b[31mERROR\x1b[0m %-44s \r\n" % b"no machine matches nothing"
