"""The sandbox's promises, checked from outside it."""

import os
import signal
import subprocess
import uuid
from pathlib import Path

import pytest
from rig import BUILD_DIR, SOURCE_DIR, wait_for

ENTER = [SOURCE_DIR / "testing/sandbox/enter", "--build", BUILD_DIR]


def sandbox(script, *options, stdin=""):
    command = [*ENTER, *options, "bash", "-ec", script]
    return subprocess.run(command, input=stdin, capture_output=True, text=True, check=False)


def test_streams_and_status_pass_through():
    done = sandbox("cat; echo complaint >&2; exit 7", stdin="hello\n")
    assert (done.stdout, done.stderr, done.returncode) == ("hello\n", "complaint\n", 7)


def test_only_a_shared_folder_changes_outside(tmp_path):
    name = str(uuid.uuid4())
    folders = ["/etc", "/var", "/usr", "/home", "/tmp", SOURCE_DIR, BUILD_DIR, tmp_path]
    files = [Path(folder, name) for folder in folders]
    done = sandbox("\n".join(f"echo x >'{file}'" for file in files), "--share", tmp_path)
    assert done.returncode == 0, done.stderr
    assert [file for file in files if file.exists()] == [tmp_path / name]


def test_the_checkout_stays_in_sight_of_a_test_that_mounts_over_it():
    done = sandbox(f'mount -t tmpfs none "{SOURCE_DIR}"; ls "$SOURCE_DIR/dev" "$BUILD_DIR/testing"')
    assert done.returncode == 0, done.stderr


def test_polkit_tells_the_users_apart():
    done = sandbox("""
        cat >/usr/share/polkit-1/actions/example.probe.policy <<'XML'
<policyconfig><action id="example.probe">
  <defaults><allow_any>no</allow_any></defaults>
</action></policyconfig>
XML
        echo 'polkit.addRule(function(_, who) { if (who.isInGroup("sudo")) return "yes"; });' \
            >/etc/polkit-1/rules.d/probe.rules
        for user in alice bob; do
            setpriv --reuid $user --regid $user --init-groups \
                sh -c 'pkcheck --action-id example.probe --process $$; echo $?'
        done
    """)
    assert done.stdout.split() == ["0", "1"], done.stderr


def processes_of(namespace):
    def lives_there(process):
        try:
            return os.readlink(process / "ns/mnt") == namespace and b"sleep\0" in (
                (process / "cmdline").read_bytes()
            )
        except OSError:
            return False

    return [process for process in Path("/proc").glob("[0-9]*") if lives_there(process)]


@pytest.mark.parametrize("death", [signal.SIGTERM, signal.SIGKILL])
def test_a_kill_leaves_no_process_or_mount(death):
    script = "mount -t tmpfs left-behind /mnt; setsid sleep 600 & readlink /proc/self/ns/mnt; wait"
    with subprocess.Popen([*ENTER, "bash", "-c", script], stdout=subprocess.PIPE, text=True) as box:
        namespace = box.stdout.readline().strip()
        sleeper = wait_for(lambda: processes_of(namespace), "the process inside")[0]
        box.send_signal(death)
    wait_for(lambda: not sleeper.exists(), "the end of the process inside")
    assert "left-behind" not in Path("/proc/mounts").read_text()


def test_a_sanitizer_report_of_any_process_fails_the_run():
    done = sandbox("echo heap-use-after-free >/run/sandbox/sanitizer-reports/report.9")
    assert (done.returncode, done.stderr) == (1, "heap-use-after-free\n")
