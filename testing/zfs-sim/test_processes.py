"""The simulator between processes: zfs-sim controls it while another uses it through LD_PRELOAD."""

import os
import subprocess

import pytest

SNAPSHOT = """
import ctypes, sys
libzfs = ctypes.CDLL("libzfs.so.4")
libzfs.libzfs_init.restype = ctypes.c_void_p
library = ctypes.c_void_p(libzfs.libzfs_init())
for name in sys.argv[1:]:
    print(libzfs.zfs_snapshot(library, name.encode(), False, None) == 0, flush=True)
"""


def sim(*words, script=None):
    done = subprocess.run(["zfs-sim", *words], input=script, capture_output=True, text=True)
    return (done.stdout + done.stderr).splitlines()


def start_snapshots(*names):
    preload = os.environ["BUILD_DIR"] + "/tools/libzfs_sim_preload.so"
    return subprocess.Popen(["/usr/bin/python3", "-c", SNAPSHOT, *names], text=True,
                            env={"LD_PRELOAD": preload}, stdout=subprocess.PIPE)


@pytest.fixture(autouse=True)
def pool():
    assert sim("-", script='reset\n# A comment.\ncreate p/a "x:y=two words"\n') == []


def test_a_fault_meets_only_the_request_that_it_names():
    sim("fail", "2", "kind=snapshot")
    process = start_snapshots("p@1", "p@2", "p@3")
    assert process.communicate()[0].split() == ["True", "False", "True"]
    assert sim("list") == ["p", "p/a", "p@1", "p@3"]
    assert sim("requests", "snapshot") == ["3"]


def test_a_paused_process_sees_what_was_done_meanwhile():
    sim("pause", "1", "name=p@1")
    process = start_snapshots("p@1", "p/b@1")
    assert sim("wait") == []
    sim("create", "p/b")
    assert sim("list") == ["p", "p/a", "p/b"]
    sim("clear")
    assert process.communicate()[0].split() == ["True", "True"]


def test_the_pools_outlive_a_process_that_is_killed():
    sim("pause", "2", "kind=snapshot")
    process = start_snapshots("p/a@1", "p/a@2")
    assert sim("wait") == []
    process.kill()
    process.communicate()
    assert sim("list") == ["p", "p/a", "p/a@1"]
    assert sim("get", "p/a@1", "x:y") == ["two words\tinherited from p/a"]
    assert sim("destroy", "p/a") == ["zfs-sim: p/a: Device or resource busy"]
