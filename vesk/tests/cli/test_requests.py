"""What the client sends, and what it makes of the replies."""

import grpc
import pytest
from client import failure, output_of, veskctl
from rig import run

REQUESTS = {
    "boot prepare": ("PrepareBoot", {}),
    "boot commit": ("CommitBoot", {}),
    "boot update-menu": ("UpdateBootMenu", {}),
    "boot update-menu --auto": ("UpdateBootMenu", {"auto": True}),
    "boot update-lastused": ("UpdateLastUsed", {}),
    "machine list": ("MachineList", {}),
    "show": ("MachineShow", {}),
    "machine show list --full": ("MachineShow", {"machineId": "list", "full": True}),
    "service stop": ("DaemonStop", {}),
    "service dump": ("DumpStates", {}),
    "service loglevel 3": ("LoggingLevel", {"logginglevel": 3}),
    "service loglevel -1": ("LoggingLevel", {"logginglevel": -1}),
    "service loglevel 4294967296": ("LoggingLevel", {"logginglevel": 2**31 - 1}),
    "service refresh": ("Refresh", {}),
    "service reload": ("Reload", {}),
    "service status": ("Status", {}),
    "service gc": ("GC", {}),
    "service gc -a": ("GC", {"all": True}),
    "service trace -o /dev/null -t ''": ("Trace", {"type": "cpu", "duration": 30}),
    "service trace -o=/dev/null -tmem --duration=0": ("Trace", {"type": "mem"}),
    "save --auto": ("SaveUserState", {"userName": "alice"}),
    "state save -u x --user bob -- -s": ("SaveUserState", {"userName": "bob", "stateName": "-s"}),
    "save -s": ("SaveSystemState", {"updateBootMenu": True}),
    "save -s --no-update-bootmenu --auto a": (
        "SaveSystemState",
        {"stateName": "a", "autosave": True},
    ),
    "state remove -sf a": ("RemoveSystemState", {"stateName": "a", "force": True}),
    "state remove -s -f --force=false a": ("RemoveSystemState", {"stateName": "a"}),
    # An empty value, as from an unset shell variable, must not swallow the flag after it.
    "state remove --user= --dry-run a": (
        "RemoveUserState",
        {"userName": "alice", "stateName": "a", "dryrun": True},
    ),
    "userdata create eve '/home/[e,v]'": (
        "CreateUserData",
        {"user": "eve", "homepath": "/home/[e,v]"},
    ),
    "userdata set-home /a /b": ("ChangeHomeOnUserData", {"home": "/a", "newHome": "/b"}),
    "userdata dissociate eve": ("DissociateUser", {"user": "eve"}),
    "userdata dissociate eve -r": ("DissociateUser", {"user": "eve", "removeHome": True}),
    "version": ("Version", {}),
}


def test_each_command_makes_its_one_call(daemon):
    for line, call in REQUESTS.items():
        daemon.calls.clear()
        output_of(line, user="alice")
        assert daemon.calls == [call], line


@pytest.mark.parametrize(
    "line, results, printed",
    [
        ("boot prepare", [{"changed": True}], ""),
        ("boot prepare -p", [{"changed": True}], "vesk-meta:modified-boot\n"),
        ("boot -p commit", [{"changed": False}], "vesk-meta:no-modified-boot\n"),
        ("show", [{"machineInfo": "100%s"}], "100%s"),
        ("service dump", [{"states": "{}"}], "{}\n"),
        ("service status", [], "OK\n"),
        ("version", [{"version": "9"}], "veskctl\t0.4.8morvex0.1\nveskd\t9\n"),
        ("save -s mine", [{"stateName": "theirs"}], 'Successfully saved as "theirs"\n'),
        ("save -s --auto mine", [], ""),
    ],
)
def test_results_go_to_standard_output_and_logs_to_standard_error(daemon, line, results, printed):
    daemon.reply({"log": "before\n"}, {"log": "."}, *results, {"log": "after"})
    done = veskctl(line)
    assert (done.returncode, done.stdout, done.stderr) == (0, printed, "before\nafter")


def test_verbosity_reaches_the_daemon(daemon):
    for line in ["list", "-v list", "-v machine --verbose list", "list -vvv"]:
        output_of(line)
    assert [sent["loglevel"] for sent in daemon.metadata] == ["warning", "info", "debug", "debug"]


def test_a_call_that_fails_after_its_result_is_a_failure(daemon):
    def script(request, context):
        yield {"changed": True}
        context.abort(grpc.StatusCode.UNKNOWN, "no boot menu")

    daemon.script = script
    done = veskctl("boot commit -p")
    assert (failure(done), done.stdout) == ((1, "no boot menu"), "")


def test_output_that_cannot_be_written_is_a_failure(daemon):
    daemon.reply({"states": "{}"})
    done = run("sh", "-c", "veskctl service dump >/dev/full", check=False)
    assert failure(done) == (1, "couldn't write to standard output: no space left on device")
    daemon.reply({"trace": b"x"})
    done = veskctl("service trace -o /dev/full")
    assert failure(done) == (1, "Couldn't write to file: no space left on device")


def test_trace_replaces_its_file_with_the_chunks(daemon, tmp_path):
    file = tmp_path / "vesk.mem.pprof"
    file.write_text("an earlier, longer trace")
    daemon.reply({"trace": b"\0\xff"}, {"log": "."}, {"trace": b"more"})
    done = veskctl("service trace -v -t mem", cwd=tmp_path)
    assert (done.returncode, done.stderr) == (0, f'level=info msg="Trace saved to {file}"\n')
    assert file.read_bytes() == b"\0\xffmore"


@pytest.fixture
def wary_daemon(daemon):
    def script(request, context):
        if not request.get("force"):
            daemon.ask_for_confirmation(context, "100% of it will go")
        return []

    daemon.script = script
    return daemon


@pytest.mark.parametrize(
    "answer, confirmed",
    [("y\n", True), (" YES\t\n", True), ("n\ny\n", False), ("\n", False), ("yes!\n", False)],
)
def test_a_removal_is_forced_only_after_a_yes(wary_daemon, answer, confirmed):
    printed = output_of("state remove -u bob a", answer=answer)
    assert printed == "100% of it will go\nWould you like to proceed [y/N]? "
    request = {"userName": "bob", "stateName": "a"}
    expected = [request, {**request, "force": True}] if confirmed else [request]
    assert [sent for _, sent in wary_daemon.calls] == expected
    assert len({sent["requesterid"] for sent in wary_daemon.metadata}) == 1


def test_a_dry_run_shows_what_would_be_asked_and_asks_nothing(wary_daemon):
    assert output_of("state remove -u bob --dry-run a") == "100% of it will go\n"
    request = {"userName": "bob", "stateName": "a", "dryrun": True}
    assert [sent for _, sent in wary_daemon.calls] == [request, {**request, "force": True}]


def test_an_answer_that_is_cut_short_is_an_error(wary_daemon):
    done = veskctl("state remove -s a", answer="y")
    assert failure(done) == (1, "couldn't read the answer: end of input")
    assert len(wary_daemon.calls) == 1


def test_the_answer_is_in_the_users_language(wary_daemon, translate):
    translate({"y": "д", "yes": "да"})
    for answer, calls in [("y\n", 1), ("Д\n", 2), ("Да\n", 2)]:
        wary_daemon.calls.clear()
        output_of("state remove -s a", answer=answer)
        assert len(wary_daemon.calls) == calls, answer
