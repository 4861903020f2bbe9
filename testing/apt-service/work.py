"""What each kind of transaction does, through python3-apt."""

from pathlib import Path

import apt
import apt_pkg


class Failure(Exception):
    """With the service's error code and details."""


class Installation(apt.progress.base.InstallProgress):
    def __init__(self, transaction):
        super().__init__()
        self.transaction = transaction

    def status_change(self, pkg, percent, status):
        self.transaction.announce("Progress", "i", int(percent))

    def conffile(self, current, new):
        self.transaction.resolve_conflict(current, new)


class Chore:
    """A transaction that changes no package."""

    def __init__(self, action):
        self.action = action

    def simulate(self, transaction):
        pass

    def run(self, transaction):
        self.action()


class PackageChange:
    """`mark` says what is asked for. All else that changes is announced as a dependency."""

    def __init__(self, mark, asked=()):
        self.mark, self.asked = mark, set(asked)

    def simulate(self, transaction):
        cache = open_cache()
        try:
            self.mark(cache)
        except KeyError as error:
            raise Failure("error-no-package", error.args[0]) from error
        except apt_pkg.Error as error:
            raise Failure("error-dep-resolution-failed", str(error)) from error
        transaction.announce("Dependencies", "(asasasasasasas)", self.dependencies(cache))
        transaction.announce("Download", "x", cache.required_download)
        transaction.announce("Space", "x", cache.required_space)
        return cache

    def run(self, transaction):
        cache = self.simulate(transaction)
        try:
            with Installation(transaction) as progress:
                cache.commit(install_progress=progress)
        except apt.cache.FetchFailedException as error:
            raise Failure("error-package-download-failed", str(error)) from error
        except SystemError as error:
            raise Failure("error-package-manager-failed", str(error)) from error

    def dependencies(self, cache):
        changes = [p for p in cache.get_changes() if p.name not in self.asked]

        def listed(chosen):
            versions = (p.candidate or p.installed for p in changes if chosen(p))
            return [f"{version.package.name}={version.version}" for version in versions]

        return (
            listed(lambda p: p.marked_install),
            listed(lambda p: p.marked_reinstall),
            listed(lambda p: p.marked_delete),
            [],
            listed(lambda p: p.marked_upgrade and p.is_installed),
            listed(lambda p: p.marked_downgrade),
            [p.name for p in cache if p.is_upgradable and p.marked_keep],
        )


def open_cache():
    apt_pkg.config.clear("APT")
    apt_pkg.init()
    return apt.Cache()


def update_cache():
    try:
        open_cache().update()
    except apt.cache.FetchFailedException as error:
        raise Failure("error-repo-download-failed", str(error)) from error
    except apt_pkg.Error as error:
        raise Failure("error-no-cache", str(error)) from error


def clean():
    for archive in Path("/var/cache/apt/archives").glob("*.deb"):
        archive.unlink()


def add_repository(kind, uri, dist, components, comment, name):
    line = " ".join([kind, uri, dist, *components, *(["#", comment] if comment else [])])

    def append():
        with open(Path("/etc/apt/sources.list.d", name), "a", encoding="utf-8") as sources:
            print(line, file=sources)

    return Chore(append)


def commit(install=(), reinstall=(), remove=(), purge=(), upgrade=(), downgrade=()):
    wanted, unwanted = [*install, *reinstall, *upgrade, *downgrade], [*remove, *purge]

    def mark(cache):
        resolver = apt.ProblemResolver(cache)
        for name in unwanted:
            cache[name].mark_delete(auto_fix=False, purge=name in purge)
            resolver.remove(cache[name])
        for name in wanted:
            by_hand = name in install or not cache[name].is_auto_installed
            cache[name].mark_install(auto_fix=False, from_user=by_hand)
        for name in wanted + unwanted:
            resolver.protect(cache[name])
        resolver.resolve()

    return PackageChange(mark, wanted + unwanted)


# The methods that create a transaction: their argument types, and what makes the work.
KINDS = {
    "AddRepository": ("s s s as s s", add_repository),
    "Clean": ("", lambda: Chore(clean)),
    "CommitPackages": ("as as as as as as", commit),
    "InstallPackages": ("as", lambda names: commit(install=names)),
    "RemovePackages": ("as", lambda names: commit(remove=names)),
    "UpdateCache": ("", lambda: Chore(update_cache)),
    "UpgradeSystem": ("b", lambda safe: PackageChange(lambda cache: cache.upgrade(not safe))),
}
