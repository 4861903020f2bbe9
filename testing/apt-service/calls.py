"""The record of the calls to the package service and to apt, and the faults that are due."""

import json
from pathlib import Path

CONTROL = Path("/run/apt-service")


def record(call):
    """Notes the call, and returns the fault that is due for it."""
    with open(CONTROL / "calls", "a", encoding="utf-8") as calls:
        print(json.dumps(call), file=calls)
    history = [json.loads(line) for line in (CONTROL / "calls").read_text().splitlines()]
    faults = CONTROL / "faults"
    for rule in json.loads(faults.read_text()) if faults.exists() else []:
        matches = [past[: len(rule["call"])] == rule["call"] for past in history]
        nth = sum(matches) - rule.get("skip", 0)
        if matches[-1] and 1 <= nth <= rule.get("times", nth):
            return rule["fault"]
    return None
