"""Running the installed client."""

import json
import shlex

from rig import run


def veskctl(line, answer="", **options):
    return run("veskctl", *shlex.split(line), input=answer, check=False, **options)


def output_of(line, **options):
    """What a command that must succeed prints."""
    done = veskctl(line, **options)
    assert done.returncode == 0, done.stderr
    return done.stdout


def failure(done):
    """The exit code, and the text of the error that ends standard error."""
    last_line = done.stderr.splitlines()[-1]
    assert last_line.startswith("level=error msg="), done.stderr
    return done.returncode, json.loads(last_line.removeprefix("level=error msg="))
