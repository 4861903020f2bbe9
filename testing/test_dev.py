"""`./dev` on a machine where things go wrong, in a copy with a tiny project of its own."""

import hashlib
import shutil
from pathlib import Path

import pytest
from rig import SOURCE_DIR, run

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(tiny NONE)
enable_testing()
add_test(NAME passes COMMAND true)
"""


@pytest.fixture
def dev(tmp_path):
    for name in "dev", "CMakePresets.json":
        shutil.copy(SOURCE_DIR / name, tmp_path)
    shutil.copytree(SOURCE_DIR / "testing/sandbox", tmp_path / "testing/sandbox")
    (tmp_path / "CMakeLists.txt").write_text(PROJECT)
    (tmp_path / "packages.txt").write_text("cmake\n")
    return lambda *arguments: run(tmp_path / "dev", *arguments, check=False, timeout=120)


def test_a_failed_configuration_is_made_again(dev, tmp_path):
    (tmp_path / "CMakeLists.txt").write_text(PROJECT + "message(FATAL_ERROR unready)")
    assert dev("test").returncode != 0
    (tmp_path / "CMakeLists.txt").write_text(PROJECT)
    assert "100% tests passed" in dev("test").stdout


def test_a_misspelt_product_is_refused(dev):
    assert dev("--only", "vesk,drivers", "test").returncode == 0
    assert dev("--only", "vesk,driver", "test").returncode == 2


# Each command, and the words that its usage must show.
COMMANDS = {
    "setup": "usage: ./dev [OPTION...] setup\n",
    "build": "usage: ./dev [OPTION...] build [TARGET...]\n",
    "test": "usage: ./dev [OPTION...] test [CTEST ARGUMENT...]\n",
    "demo": "usage: ./dev [OPTION...] demo [upgrader]\n",
    "sandbox": "usage: ./dev sandbox [OPTION...] [COMMAND [ARGUMENT...]]\n",
    "bench": "usage: ./dev [OPTION...] bench [PATTERN]\n",
    "fuzz": "usage: ./dev [OPTION...] fuzz [SECONDS [PATTERN]]\n",
    "lint": "usage: ./dev [OPTION...] lint [--fix]\n",
    "package": "usage: ./dev [OPTION...] package\n",
}


@pytest.mark.parametrize("command, usage", COMMANDS.items(), ids=COMMANDS)
def test_each_command_gives_its_own_usage_and_does_nothing_else(dev, tmp_path, command, usage):
    # Set-up would install this, and every other command builds first.
    (tmp_path / "packages.txt").write_text("in-no-archive\n")
    for word in "--help", "-h":
        done = dev(command, word)
        assert (done.returncode, done.stderr) == (0, ""), word
        assert done.stdout.startswith(usage) and "\n\n" in done.stdout, word
    assert not (tmp_path / "build").exists()


WHOLE = "fuzz: SECONDS must be a whole number from 1 to 999999999, not '{}'"


REFUSALS = [
    *([["fuzz", seconds, "idpatcher"], WHOLE.format(seconds)]
      for seconds in ["--time", "1.5", "0", "", "10000000000"]),
    (["fuzz", "5", "idpatcher", "more"], "usage: ./dev [OPTION...] fuzz [SECONDS [PATTERN]]"),
    (["setup", "now"], "usage: ./dev [OPTION...] setup"),
    (["build", "--target"], "usage: ./dev [OPTION...] build [TARGET...]"),
    (["demo", "vesk", "again"], "usage: ./dev [OPTION...] demo [upgrader]"),
    (["demo", "tour"], "usage: ./dev [OPTION...] demo [upgrader]"),
    (["bench", "a", "b"], "usage: ./dev [OPTION...] bench [PATTERN]"),
    (["lint", "--fx"], "usage: ./dev [OPTION...] lint [--fix]"),
    (["package", "vesk"], "usage: ./dev [OPTION...] package"),
    (["unknown"], "usage: ./dev [OPTION...] COMMAND [ARGUMENT...]"),
]


@pytest.mark.parametrize("arguments, line", REFUSALS, ids=[repr(" ".join(a)) for a, _ in REFUSALS])
def test_a_wrong_command_line_is_refused_before_any_work(dev, tmp_path, arguments, line):
    (tmp_path / "packages.txt").write_text("in-no-archive\n")
    done = dev(*arguments)
    assert (done.returncode, done.stdout) == (2, "")
    assert done.stderr.startswith(line + "\n")
    assert not (tmp_path / "build").exists()


def make_package(archive, name):
    """A package in the archive's pool that installs nothing. Returns its entry for the index."""
    root = archive / "build" / name
    (root / "DEBIAN").mkdir(parents=True)
    control = f"Package: {name}\nVersion: 1\nArchitecture: all\n"
    (root / "DEBIAN/control").write_text(
        control + "Maintainer: Nobody <nobody@tirel.example>\nDescription: empty\n")
    deb = archive / "pool" / f"{name}.deb"
    deb.parent.mkdir(exist_ok=True)
    run("dpkg-deb", "--root-owner-group", "--build", root, deb)
    digest = hashlib.sha256(deb.read_bytes()).hexdigest()
    return f"{control}Filename: pool/{deb.name}\nSize: {deb.stat().st_size}\nSHA256: {digest}\n"


def make_source(folder, origin, packages=None):
    """An archive of these index entries, by default one package that it lacks.

    Returns its address, suite and component."""
    suite = folder / origin / "dists/bookworm"
    architecture = run("dpkg", "--print-architecture").stdout.strip()
    if packages is None:
        packages = f"Package: listed\nVersion: 1\nArchitecture: {architecture}\n"
    digest = hashlib.sha256(packages.encode()).hexdigest()
    release = f"Origin: {origin}\nCodename: bookworm\nComponents: main contrib\nSHA256:\n"
    for component in "main", "contrib":
        index = Path(component, f"binary-{architecture}/Packages")
        (suite / index).parent.mkdir(parents=True)
        (suite / index).write_text(packages)
        release += f" {digest} {len(packages)} {index}\n"
    (suite / "Release").write_text(release)
    return f"copy:{folder / origin}", "bookworm", "main"


@pytest.fixture
def sources():
    """Empties the machine's package sources. Returns the folder of their lists."""
    folder = Path("/etc/apt/sources.list.d")
    shutil.rmtree(folder)
    folder.mkdir()
    Path("/etc/apt/sources.list").write_text("")
    return folder


def test_setup_says_in_one_line_what_it_installs_and_logs_the_rest(dev, tmp_path, sources):
    archive = tmp_path / "Debian"
    archive.mkdir()
    libzfs = "Package: libzfslinux-dev\nVersion: 1\nArchitecture: all\n"
    index = f"{make_package(archive, 'tiny-tool')}\n{libzfs}"
    (sources / "debian.list").write_text(
        "deb [trusted=yes] {} {} {}\n".format(*make_source(tmp_path, "Debian", index)))
    (tmp_path / "packages.txt").write_text("cmake\ntiny-tool\n")

    done = dev("setup")
    assert (done.returncode, done.stdout) == (0, "")
    assert done.stderr.splitlines() == [
        "Installing the missing Debian packages, with the detail in build/setup.log: tiny-tool"]
    assert "Setting up tiny-tool (1)" in (tmp_path / "build/setup.log").read_text()
    again = dev("setup")
    assert (again.returncode, again.stderr) == (0, "")


@pytest.mark.parametrize("name, entry", [
    ("debian.list", "deb [trusted=yes] {} {} {}\n"),
    ("debian.sources", "Types: deb\nTrusted: yes\nURIs: {}\nSuites: {}\nComponents: {}\n"),
], ids=["one line", "stanza"])
def test_setup_adds_contrib_to_debians_source_alone_and_stops_when_it_fails(
        dev, tmp_path, sources, name, entry):
    vendor = "deb [trusted=yes] {} {} {}\n".format(*make_source(tmp_path, "Vendor"))
    Path("/etc/apt/sources.list").write_text(vendor)
    debian = entry.format(*make_source(tmp_path, "Debian"))
    (sources / name).write_text(debian)
    (tmp_path / "packages.txt").write_text("in-no-archive\n")

    done = dev("test")
    assert (sources / name).read_text() == debian.replace(" main\n", " main contrib\n")
    assert Path("/etc/apt/sources.list").read_text() == vendor
    assert f"Enabled Debian's contrib component in {sources / name}" in done.stderr

    # Set-up shows apt's whole account, the tolerated failures of the update included.
    log = (tmp_path / "build/setup.log").read_text()
    assert "Unable to locate package in-no-archive" in log and log in done.stderr
    assert done.returncode != 0 and not (tmp_path / "build/release").exists()
