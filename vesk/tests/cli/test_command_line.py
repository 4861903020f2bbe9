"""What the two programs do before any daemon is called: parsing, help and completion."""

import re
from pathlib import Path

import pytest
from client import failure, output_of, veskctl
from rig import run

NEEDS_COMMAND = "{} requires a valid subcommand"
SUGGESTS = NEEDS_COMMAND + ". Did you mean this?\n\t{}\n"


@pytest.mark.parametrize(
    "line, usage, error",
    [
        ("", "", NEEDS_COMMAND.format("veskctl")),
        ("boo", "", NEEDS_COMMAND.format("veskctl")),
        ("-v boot -p", "boot", NEEDS_COMMAND.format("boot")),
        ("machin list", "", SUGGESTS.format("veskctl", "machine")),
        ("hel", "", SUGGESTS.format("veskctl", "help")),
        ("STATE", "", SUGGESTS.format("veskctl", "state\n\tsave")),
        ("service sta", "service", SUGGESTS.format("service", "stop\n\tstatus")),
        ("machine version", "machine", NEEDS_COMMAND.format("machine")),
        ("list show", "list", 'veskctl list takes no arguments, but got "show"'),
        ("save a b", "save", "veskctl save takes at most 1 argument, but got 2"),
        ("userdata create a", "userdata create", "takes 2 arguments, but got 1"),
        ("list --full", "list", "unknown flag: --full"),
        ("state remove -fx a", "state remove", "unknown flag: -x"),
        ("state remove --dry a", "state remove", "unknown flag: --dry"),
        ("state remove a -u", "state remove", "flag needs an argument: -u"),
        ("state remove a --force=", "state remove", "flag needs an argument: --force="),
        ("state remove a --force=maybe", "state remove", "--force = maybe"),
        ("service trace --duration 4294967296", "service trace", "--duration = 4294967296"),
    ],
)
def test_a_wrong_command_line_gets_the_usage_and_exit_code_2(line, usage, error):
    done = veskctl(line)
    code, message = failure(done)
    assert (code, done.stdout) == (2, "")
    assert message.endswith(error)
    assert done.stderr.startswith(f"Usage:\n  veskctl {usage or 'COMMAND'} ")


@pytest.mark.parametrize(
    "line, error",
    [
        ("save -s -u bob", "you can't provide system and user flags at the same time"),
        ("state remove -s -u bob", "you can't provide system and user flags at the same time"),
        (
            "save --no-update-bootmenu",
            "you can't provide no-update-bootmenu option on user state save",
        ),
        ("state remove", "one and only one state to delete should be provided"),
        ("service loglevel 1.5", 'logging level must be an integer: parsing "1.5": invalid syntax'),
        (
            "service trace -o /no/file",
            "Couldn't open trace file /no/file: open /no/file: no such file or directory",
        ),
        (
            "list",
            "couldn't connect to vesk daemon: connect /run/veskd.sock: no such file or directory",
        ),
    ],
)
def test_a_command_that_fails_gets_exit_code_1(line, error):
    done = veskctl(line)
    assert failure(done) == (1, error)
    assert done.stdout == "" and "Usage" not in done.stderr


def test_the_clients_version_needs_no_daemon():
    done = veskctl("version")
    assert (done.returncode, done.stdout) == (1, "veskctl\t0.4.8morvex0.1\n")


def test_a_user_without_an_account_must_name_one():
    done = run("setpriv", "--reuid=4321", "veskctl", "save", check=False)
    assert failure(done) == (1, "Couldn’t determine current user name: unknown user id 4321")


def test_trace_checks_its_flags_before_it_touches_the_file(tmp_path):
    earlier = tmp_path / "earlier.pprof"
    earlier.write_text("precious")
    for flags, error in [
        ("--duration -1", "duration must be a positive integer"),
        ("-t heap", "Unsupported trace type: heap"),
    ]:
        assert failure(veskctl(f"service trace {flags} -o {earlier}")) == (1, error)
        assert failure(veskctl(f"service trace {flags}", cwd=tmp_path)) == (1, error)
    assert list(tmp_path.iterdir()) == [earlier] and earlier.read_text() == "precious"


def test_the_name_chooses_the_program(tmp_path):
    for name, program in [("veskd", "veskd"), ("Veskd", "veskctl"), ("myveskd", "veskctl")]:
        (tmp_path / name).symlink_to("/usr/bin/veskctl")
        assert f"Usage:\n  {program} " in run(tmp_path / name, "--help").stdout
    for words in (["now"], ["boot-prepare", "now"]):
        assert failure(run("veskd", *words, check=False))[0] == 2


def commands_in(help_text):
    return re.findall(r"^  ([a-z-]+)   +\S", help_text, re.MULTILINE)


def test_help():
    root = output_of("--help")
    assert root == output_of("help")
    assert commands_in(root) == (
        "completion help list machine save service show state version".split()
    )
    assert commands_in(run("veskd", "-h").stdout) == ["completion", "help"]
    assert output_of("help boot commit") == output_of("boot commit too many -h")
    assert "Global flags:\n  -p, --print-changes " in output_of("help boot commit")
    assert "\nAlias of veskctl state save\n" in output_of("save --help")
    assert failure(veskctl("help state sav")) == (1, SUGGESTS.format("state", "save"))


def test_help_and_errors_are_translated(translate):
    translate(
        {
            "Machine management": "Zarządzanie maszynami",
            "Give more detail informations on each machine.": "Więcej szczegółów",
            "Alias of %s": "Skrót do %s",
            "%s requires a valid subcommand": "%d %s %n%99999999999s wymaga polecenia",
            "Unsupported trace type: %s": "Zły rodzaj: %s",
        }
    )
    assert "  machine      Zarządzanie maszynami\n" in output_of("--help")
    assert "Skrót do veskctl machine show" in output_of("show -h")
    assert "--full   Więcej szczegółów\n" in output_of("show -h")
    assert failure(veskctl("service trace -t x")) == (1, "Zły rodzaj: x")
    assert failure(veskctl("")) == (2, "veskctl %s %n%99999999999s wymaga polecenia")


def test_the_manual_has_every_command_and_flag():
    for program in ("veskctl", "veskd"):
        script = run(program, "completion").stdout
        page = Path(f"/usr/share/man/man8/{program}.8").read_text().replace("\\-", "-")
        words = set(re.findall(r'(?:commands|flags)\+=\("([\w-]+)', script))
        assert "--verbose" in words
        assert words - set(re.findall(r"[\w-]+", page)) == set()


def function_in(script, name):
    return re.search(rf"^{name}\(\)\n{{\n.*?^}}\n", script, re.MULTILINE | re.DOTALL)[0]


def test_the_completion_scripts_layout():
    script = output_of("completion extra words")
    assert script.startswith(f"# bash completion for {'veskctl':36} -*- shell-script -*-\n")
    assert script.endswith("\n# ex: ts=4 sw=4 et filetype=sh\n")
    functions = re.findall(r"^_veskctl_(\S+)\(\)", script, re.MULTILINE)
    assert functions[3:7] == ["boot_update-menu", "boot", "completion", "list"]
    assert functions[-1] == "root_command" and "help" not in functions
    assert function_in(script, "_veskctl_service_trace") == """\
_veskctl_service_trace()
{
    last_command="veskctl_service_trace"

    command_aliases=()

    commands=()

    flags=()
    two_word_flags=()
    local_nonpersistent_flags=()
    flags_with_completion=()
    flags_completion=()

    flags+=("--duration=")
    two_word_flags+=("--duration")
    local_nonpersistent_flags+=("--duration=")
    flags+=("--output=")
    two_word_flags+=("--output")
    two_word_flags+=("-o")
    local_nonpersistent_flags+=("--output=")
    flags+=("--type=")
    two_word_flags+=("--type")
    two_word_flags+=("-t")
    local_nonpersistent_flags+=("--type=")
    flags+=("--verbose")
    flags+=("-v")

    must_have_one_flag=()
    must_have_one_noun=()
    noun_aliases=()
}
"""
    daemon_script = run("veskd", "completion").stdout
    assert "_veskd_boot-prepare()" in daemon_script and "veskctl" not in daemon_script


# What is typed before readline is asked to insert every completion, and the line that it makes.
COMPLETIONS = {
    "veskctl ": "veskctl completion help list machine save service show state version",
    "veskctl s": "veskctl save service show state",
    "veskctl bo": "veskctl bo",
    "veskctl boot ": "veskctl boot commit prepare update-lastused update-menu",
    "veskctl -v boot -p up": "veskctl -v boot -p update-lastused update-menu",
    "veskctl boot prepare -": "veskctl boot prepare --print-changes --verbose -p -v",
    "/usr/bin/veskctl state r": "/usr/bin/veskctl state remove",
    "veskctl state boot ": "veskctl state boot remove save",
    "veskctl help ma": "veskctl help machine",
    "veskctl save -u ": "veskctl save -u",
    "veskctl save --user=": "veskctl save --user=",
    "veskctl save -u bob --no": "veskctl save -u bob --no-update-bootmenu",
    "veskctl save --user=bob --u": "veskctl save --user=bob --user --user=",
    "veskd ": "veskd completion help",
}


@pytest.mark.parametrize(
    "set_up",
    [
        ". /usr/share/bash-completion/bash_completion",
        ". <(veskctl completion); . <(veskd completion)",
    ],
)
def test_completion_in_bash(set_up):
    insert_completions, start_of_line = "\x1b*", "\x01"
    keys = [f"{typed}{insert_completions}{start_of_line}echo " for typed in COMPLETIONS]
    shell = ["env", "LC_ALL=C", "TERM=xterm", "bash", "--norc", "-i"]
    done = run(*shell, input="\n".join([set_up, *keys, ""]), start_new_session=True)
    assert dict(zip(COMPLETIONS, done.stdout.splitlines())) == COMPLETIONS
    assert "bash: " not in done.stderr.split(set_up)[1]
