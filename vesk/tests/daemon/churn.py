"""Connects to veskd and hangs up, as fast as it can, for so many seconds: with the client's
greeting or with nothing. Prints how many connections it made."""

import contextlib
import socket
import sys
import time

from raw_client import GREETING

[seconds, say] = sys.argv[1:]
words = GREETING if say == "greeting" else b""
deadline = time.monotonic() + float(seconds)
made = 0
while time.monotonic() < deadline:
    with socket.socket(socket.AF_UNIX) as connection:
        # A daemon that accepts no more leaves the connection in the backlog, and then refuses it.
        connection.settimeout(1)
        with contextlib.suppress(OSError):
            connection.connect("/run/veskd.sock")
            connection.sendall(words)
            made += 1
print(made)
