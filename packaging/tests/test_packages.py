"""The Debian packages, made by CPack, judged by lintian and handled by the real apt."""

import shutil
from pathlib import Path

import pytest
from rig import BUILD_DIR, run

INSTALLED = [Path(line) for line in (BUILD_DIR / "install_manifest.txt").read_text().splitlines()]


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    """Each package's file, by the package's name."""
    folder = tmp_path_factory.mktemp("packages")
    run("cpack", "--config", BUILD_DIR / "CPackConfig.cmake", "-B", folder)
    return {package.name.split("_")[0]: package for package in folder.glob("*.deb")}


def packaged(file):
    """Where a file of the install tree lands once its package is installed."""
    return file.with_name(f"{file.name}.gz") if file.match("man/man?/*") else file


def test_lintian_finds_nothing_but_the_missing_copyright(packages):
    # The copyright file waits for the project's licence.
    done = run("lintian", "--fail-on", "error,warning", "--suppress-tags", "no-copyright-file",
               *packages.values(), check=False)
    assert done.returncode == 0 and done.stdout == "", done.stdout


def test_packages_install_and_purge(packages):
    files = [packaged(file) for file in INSTALLED]
    for file in INSTALLED:
        file.unlink()
    # A slimmed-down machine tells dpkg to leave out manual pages.
    shutil.rmtree("/etc/dpkg/dpkg.cfg.d")

    run("apt-get", "install", "--yes", "--no-install-recommends", *packages.values())
    assert [file for file in files if not file.exists()] == []

    for name in packages:
        owned = run("dpkg-query", "--listfiles", name).stdout.splitlines()
        settings = run("dpkg-query", "--show", "--showformat=${Conffiles}", name).stdout.split()
        in_etc = [file for file in owned if file.startswith("/etc/") and Path(file).is_file()]
        assert sorted(settings[::2]) == sorted(in_etc), name
    socket = Path("/etc/systemd/system/sockets.target.wants/veskd.socket")
    assert socket.is_symlink() == ("vesk" in packages)
    restore = Path("/etc/systemd/system/sysinit.target.wants/tirel-os-upgrader-restore.service")
    assert restore.is_symlink() == ("tirel-os-upgrader" in packages)

    run("apt-get", "purge", "--yes", *packages)
    left = [file for file in [*files, socket, restore] if file.exists() or file.is_symlink()]
    assert left == []
