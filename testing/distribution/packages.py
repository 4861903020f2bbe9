"""The packages of the fixture distribution, by repository and release."""

OLD, NEW, THIRD = "ulmar", "vendal", "wessel"


def package(name, version, files=None, **fields):
    return {"name": name, "version": version, "files": files or {}, "fields": fields}


def release(number, codename):
    text = f'NAME="Tirel OS"\nID=tirel\nVERSION_ID="{number}"\nVERSION_CODENAME={codename}\n'
    return package("tirel-release", number, {"usr/lib/os-release": text})


def notepad(version):
    settings = f"theme={version}\n"
    files = {"etc/notepad.conf": settings, "usr/share/notepad/user.conf": settings}
    return package("notepad", version, files)


IN_ALL = [package("flatpak", "1"), package("old-backup", "1"), package("tirel-os-upgrader", "1")]


def later_release(number, codename, version):
    """What an upgrade from 8 moves to."""
    return [
        *IN_ALL,
        release(number, codename),
        notepad(version),  # The administrator has changed its configuration file.
        package(
            "tirel-desktop",
            version,
            Depends="libcanvas2, notepad",
            Recommends="tirel-tour, tirel-games",
            Conflicts="old-panel",
        ),
        package("libcanvas2", version),
        package("tirel-tour", version),
        package("tirel-games", version),  # The instructions blacklist it.
    ]


REPOSITORIES = {
    "packages.tirel.example/stable": {
        OLD: [
            *IN_ALL,
            release("8", OLD),
            notepad("1"),
            package("tirel-desktop", "1", Depends="libcanvas1, notepad"),
            package("libcanvas1", "1"),  # Nothing needs it after the upgrade.
            package("old-panel", "1"),  # The upgrade has to remove it.
        ],
        f"{OLD}-updates": [package("tirel-os-upgrader", "1.1")],  # In no source list at first.
        NEW: [
            *later_release("9", NEW, "2"),
            package("tirel-atlas", "2", **{"Installed-Size": str(2**40)}),  # Fits on no disk.
        ],
        # The release after, which a run cut short on its way to 9 may be tried again towards.
        THIRD: later_release("10", THIRD, "3"),
    },
    "packages.tirel.example/patches": {
        OLD: [package("tirel-firmware", "1")],
        NEW: [package("tirel-firmware", "2")],
        THIRD: [package("tirel-firmware", "3")],
    },
    # The instructions add this one.
    "packages.tirel.example/apps": {
        NEW: [package("photos", "2", Recommends="photos-filters"), package("photos-filters", "2")],
        THIRD: [
            package("photos", "3", Recommends="photos-filters"),
            package("photos-filters", "3"),
        ],
    },
    # A third party, which the upgrade switches off. It has nothing for the new release.
    "deb.vendor.example/apt": {OLD: [package("vendor-tool", "1")]},
}
