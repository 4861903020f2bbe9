"""The tour stops at the first command that goes wrong; this also checks that its story is true."""

import re

from rig import SOURCE_DIR, run


def test_the_tour_reverts_a_system_and_collects_states():
    told = run(SOURCE_DIR / "vesk/demo/tour").stdout
    assert told.count("vesk-meta:modified-boot") == 2 and "Would you like to proceed" in told
    before, after = map(int, re.findall(r"^  (\d+)$", told, re.MULTILINE))
    assert before == 720 and 20 <= after < 100
