"""What veskd holds for callers who send HTTP/2 PING frames as fast as it takes them and never read
the answers: no call, no stream, only frames that each make the daemon owe a reply."""

import contextlib
import sys
import time
from pathlib import Path

from rig import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "vesk/tests/daemon"))
import raw_client as raw  # noqa: E402
from harness import Client, daemon_pid  # noqa: E402

CONNECTIONS = 24
SECONDS = 10
PING = raw.frame(raw.PING, 0, 0, bytes(8))


def report(figure, value, limit, unit):
    print(f"figure\t{figure}\t{value:.2f}\t{limit:g}\t{unit}", flush=True)


def resident_mib(field):
    status = Path(f"/proc/{daemon_pid()}/status").read_text().split()
    return int(status[status.index(f"{field}:") + 1]) / 1024


def flood():
    """Returns how many pings were sent in all."""
    sent = 0
    with contextlib.ExitStack() as stack:
        flooding = [stack.enter_context(raw.connect("bob")) for _ in range(CONNECTIONS)]
        for connection in flooding:
            connection.sendall(raw.GREETING)
            connection.setblocking(False)
        deadline = time.monotonic() + SECONDS
        while time.monotonic() < deadline and flooding:
            for connection in list(flooding):
                try:
                    sent += connection.send(PING * 4096) // len(PING)
                except BlockingIOError:
                    pass
                except OSError:
                    flooding.remove(connection)  # The daemon hung up on it.
    return sent


with Client("root") as root:
    root.call("Version")
    before = resident_mib("VmRSS")
    pings = flood()
    root.call("Version")
    grown = resident_mib("VmHWM") - before
print(f"{pings} pings sent, veskd grew by {grown:.1f} MiB", file=sys.stderr)
report("veskd's growth a connection that floods it with pings", grown / CONNECTIONS, 4, "MiB")
