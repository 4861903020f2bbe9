"""Just enough HTTP/2 to do what no gRPC library would."""

import fcntl
import socket
import struct
import termios

from harness import METADATA, SOCKET, connecting_as, encode_request

PREFACE = b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
DATA, HEADERS, RESET, SETTINGS, PING, WINDOW_UPDATE = 0, 1, 3, 4, 6, 8
END_STREAM, ACK, END_HEADERS = 1, 1, 4
INITIAL_WINDOW_SIZE = 4
WIDE_OPEN = 2**31 - 1  # The widest flow-control window that HTTP/2 allows.


def connect(user):
    connection = socket.socket(socket.AF_UNIX)
    with connecting_as(user):
        connection.connect(SOCKET)
    connection.settimeout(120)
    return connection


def frame(kind, flags, stream, payload=b""):
    return struct.pack(">I", len(payload))[1:] + struct.pack(">BBI", kind, flags, stream) + payload


GREETING = PREFACE + frame(SETTINGS, 0, 0)


def greeting(window=None):
    """The client's first words. A window is how much the daemon may send it unread, on each call
    and in all; without one, it is HTTP/2's default of 64 KiB."""
    if window is None:
        return GREETING
    settings = frame(SETTINGS, 0, 0, struct.pack(">HI", INITIAL_WINDOW_SIZE, window))
    return PREFACE + settings + frame(WINDOW_UPDATE, 0, 0, struct.pack(">I", window - 65535))


def headers(method, metadata=METADATA, stream=1):
    pairs = [(":method", "POST"), (":scheme", "http"), (":path", f"/vesk.Vesk/{method}")]
    pairs += [(":authority", "veskd"), ("content-type", "application/grpc"), ("te", "trailers")]
    block = b""
    for pair in [*pairs, *metadata]:
        block += b"\0" + b"".join(bytes([len(text)]) + text.encode("latin-1") for text in pair)
    return frame(HEADERS, END_HEADERS, stream, block)


def message(body, stream=1):
    return frame(DATA, END_STREAM, stream, struct.pack(">BI", 0, len(body)) + body)


def call(method, metadata=METADATA, window=None, **fields):
    """All the bytes of a connection that makes one call."""
    return greeting(window) + headers(method, metadata) + message(encode_request(method, **fields))


def unread(connection):
    """How many bytes the daemon has sent that nobody has read yet."""
    return struct.unpack("i", fcntl.ioctl(connection, termios.FIONREAD, bytes(4)))[0]


def unsent(connection):
    """How many bytes sent to the daemon it has not read yet."""
    return struct.unpack("i", fcntl.ioctl(connection, termios.TIOCOUTQ, bytes(4)))[0]


def frames(connection):
    """Yields (kind, flags, payload) until the daemon hangs up."""
    with connection.makefile("rb") as incoming:
        try:
            while len(head := incoming.read(9)) == 9:
                yield head[3], head[4], incoming.read(int.from_bytes(head[:3]))
        except ConnectionError:
            return


def last_words(connection):
    """The trailer of the first call to end, or nothing if the daemon hangs up or resets it."""
    for kind, flags, payload in frames(connection):
        if kind == RESET:
            break
        if kind == HEADERS and flags & END_STREAM:
            return payload
    return b""


def wait_for_header(connection):
    """Reads up to the response header, and hardly further."""
    assert any(kind == HEADERS for kind, _, _ in frames(connection))
