"""The Debian packages, made by CPack and handled by the real apt."""

import shutil
from pathlib import Path

from rig import BUILD_DIR, run


def test_packages_install_and_purge(tmp_path):
    files = [Path(line) for line in (BUILD_DIR / "install_manifest.txt").read_text().splitlines()]
    for file in files:
        file.unlink()
    # A slimmed-down machine tells dpkg to leave out manual pages.
    shutil.rmtree("/etc/dpkg/dpkg.cfg.d")

    run("cpack", "--config", BUILD_DIR / "CPackConfig.cmake", "-B", tmp_path)
    packages = {package.name.split("_")[0]: package for package in tmp_path.glob("*.deb")}
    run("apt-get", "install", "--yes", "--no-install-recommends", *packages.values())
    assert [file for file in files if not file.exists()] == []

    for name in packages:
        owned = run("dpkg-query", "--listfiles", name).stdout.splitlines()
        settings = run("dpkg-query", "--show", "--showformat=${Conffiles}", name).stdout.split()
        in_etc = [file for file in owned if file.startswith("/etc/") and Path(file).is_file()]
        assert sorted(settings[::2]) == sorted(in_etc), name
    socket = Path("/etc/systemd/system/sockets.target.wants/veskd.socket")
    assert socket.is_symlink() == ("vesk" in packages)

    run("apt-get", "purge", "--yes", *packages)
    assert [file for file in [*files, socket] if file.exists() or file.is_symlink()] == []
