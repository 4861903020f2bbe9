"""A client of veskd that shares nothing with veskctl but vesk.proto, and a hand on the machine."""

import contextlib
import json
import os
import pwd
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

import grpc
from google.protobuf import descriptor_pb2, descriptor_pool, message_factory
from rig import SOURCE_DIR, run

SOCKET = "/run/veskd.sock"
SYSTEM = "rpool/ROOT/os_a1b2c3"
HOMES = {"alice": "rpool/USERDATA/alice_d4e5f6", "bob": "rpool/USERDATA/bob_g7h8i9"}
DATASETS_IN_A_STATE = 7
METADATA = (("requesterid", "0badcafe"), ("loglevel", "warning"))


def load_protocol():
    protoc = ["protoc", f"-I{SOURCE_DIR}/vesk/rpc", "--include_imports", "-o/dev/stdout"]
    files = subprocess.check_output([*protoc, "vesk.proto", "status_details.proto"])
    pool = descriptor_pool.DescriptorPool()
    for file in descriptor_pb2.FileDescriptorSet.FromString(files).file:
        pool.Add(file)
    return pool


PROTOCOL = load_protocol()
METHODS = PROTOCOL.FindServiceByName("vesk.Vesk").methods_by_name
FACTORY = message_factory.MessageFactory(PROTOCOL)


def message_type(name):
    return FACTORY.GetPrototype(PROTOCOL.FindMessageTypeByName(name))


def encode_request(method, **fields):
    return message_type(METHODS[method].input_type.full_name)(**fields).SerializeToString()


@contextlib.contextmanager
def connecting_as(user):
    """Sockets connected meanwhile carry that user's credentials, though this process is root."""
    os.seteuid(pwd.getpwnam(user).pw_uid)
    try:
        yield
    finally:
        os.seteuid(0)


@dataclass
class Outcome:
    code: grpc.StatusCode = grpc.StatusCode.OK
    error: str = ""
    replies: list = field(default_factory=list)  # Of (member, value).
    header: dict = field(default_factory=dict)
    trailer: dict = field(default_factory=dict)

    @property
    def log(self):
        return "".join(value for member, value in self.replies if member == "log" and value != ".")

    @property
    def results(self):
        return [value for member, value in self.replies if member != "log"]


def finish(stream):
    outcome = Outcome()
    with contextlib.suppress(grpc.RpcError):
        for reply in stream:
            [(member, value)] = reply.ListFields()
            outcome.replies.append((member.name, value))
    outcome.code, outcome.error = stream.code(), stream.details() or ""
    outcome.header = dict(stream.initial_metadata() or ())
    outcome.trailer = dict(stream.trailing_metadata() or ())
    return outcome


class Client(contextlib.AbstractContextManager):
    """One connection."""

    def __init__(self, user, socket=SOCKET):
        options = [("grpc.use_local_subchannel_pool", 1), ("grpc.max_receive_message_length", -1)]
        with connecting_as(user):
            self.channel = grpc.insecure_channel(f"unix:{socket}", options)
            grpc.channel_ready_future(self.channel).result(timeout=120)

    def __exit__(self, *_):
        self.channel.close()

    def start(self, method, level="warning", metadata=None, **fields):
        reply = message_type(METHODS[method].output_type.full_name)
        call = self.channel.unary_stream(f"/vesk.Vesk/{method}", None, reply.FromString)
        if metadata is None:
            metadata = (METADATA[0], ("loglevel", level))
        return call(encode_request(method, **fields), metadata=metadata, timeout=240)

    def attempt(self, method, **arguments):
        return finish(self.start(method, **arguments))

    def call(self, method, **arguments):
        outcome = self.attempt(method, **arguments)
        assert outcome.code == grpc.StatusCode.OK, f"{method}: {outcome.error}"
        return outcome

    def dump(self):
        return json.loads(*self.call("DumpStates").results)

    def system_states(self):
        return {name.partition("@")[2] for name in self.dump()["Current"].get("History", {})}


def install(states=0):
    run("vesk-machine", "install", states)


def sim(*words):
    return run("zfs-sim", *words).stdout


def snapshots(state):
    return [name for name in sim("list").split() if name.endswith(f"@{state}")]


def grub_runs():
    return len(Path("/run/update-grub.runs").read_text().split())


def set_update_grub(script):
    Path("/usr/local/sbin/update-grub").write_text(f"#!/bin/sh\n{script}\n")


def daemon_pid():
    """Of the socket-activated daemon; None while there is none."""
    with contextlib.suppress(FileNotFoundError):
        return int(Path("/run/veskd.pid").read_text())
    return None
