"""What `cmake --install` lays down, judged by the platform's own validators."""

import re
import shutil
from pathlib import Path

import pytest
from rig import BUILD_DIR, run

INSTALLED = [Path(line) for line in (BUILD_DIR / "install_manifest.txt").read_text().splitlines()]

POLKIT_DTD = "/usr/share/polkit-1/policyconfig-1.dtd"
VALIDATORS = {
    "systemd/system/*": ["systemd-analyze", "verify"],
    "*.desktop": ["desktop-file-validate"],
    "*.policy": ["xmllint", "--noout", "--nonet", "--nowarning", "--dtdvalid", POLKIT_DTD],
    # D-Bus ships a DTD that lacks its own attributes. The sandbox's bus is the stricter judge.
    "dbus-1/system.d/*": ["xmllint", "--noout", "--nonet"],
    "*.svg": ["xmllint", "--noout"],
    "*.pot": ["msgfmt", "--check-format", "--output-file=/dev/null"],
    "man/man?/*": ["groff", "-man", "-ww", "-z"],
}


def test_validators_have_nothing_to_say():
    for file in INSTALLED:
        for pattern, validator in VALIDATORS.items():
            if file.match(pattern):
                done = run(*validator, file)
                assert done.stdout + done.stderr == "", file


def test_settings_schemas_compile_strictly(tmp_path):
    for file in INSTALLED:
        if file.match("*.gschema.xml"):
            shutil.copy(file, tmp_path)
    assert run("glib-compile-schemas", "--strict", tmp_path).stderr == ""


def test_programs_are_hardened_and_hold_nothing_of_the_build():
    cache = (BUILD_DIR / "CMakeCache.txt").read_bytes()
    checkout = re.search(rb"CMAKE_HOME_DIRECTORY:\w+=(.*)", cache)[1]
    for file in INSTALLED:
        if not file.read_bytes().startswith(b"\x7fELF"):
            continue
        headers = run("readelf", "--wide", "--segments", "--dynamic", "--dyn-syms", file).stdout
        for mark in ["Flags: NOW PIE", "GNU_RELRO", "__stack_chk_fail"]:
            assert mark in headers, (file, mark)
        assert "RWE" not in headers and "RUNPATH" not in headers, file
        assert checkout + b"/" not in file.read_bytes(), file


def test_nothing_of_the_test_rig_is_installed():
    assert INSTALLED
    for script in (BUILD_DIR / "testing").rglob("cmake_install.cmake"):
        assert "file(INSTALL" not in script.read_text(), script


@pytest.mark.parametrize("prefix", ["/usr", "/opt/elsewhere"])
def test_prefix_and_destdir_are_honoured(tmp_path, prefix):
    run("env", f"DESTDIR={tmp_path}", "cmake", "--install", BUILD_DIR, "--prefix", prefix)
    found = {f"/{file.relative_to(tmp_path)}" for file in tmp_path.rglob("*") if not file.is_dir()}
    assert found == {str(file).replace("/usr", prefix, 1) for file in INSTALLED}
