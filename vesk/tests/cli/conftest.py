"""A daemon that says what a test tells it to, so that the client can be seen on its own."""

import importlib
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import grpc
import pytest
from google.protobuf.json_format import MessageToDict
from rig import SOURCE_DIR, run


class ScriptedDaemon(grpc.GenericRpcHandler):
    """Answers each call with what script(request, context) gives: one dict of fields a reply."""

    def __init__(self, messages, details):
        self.messages, self.details = messages, details
        self.script = lambda request, context: []
        self.before_header = lambda request: None
        self.calls, self.metadata = [], []

    def reply(self, *replies):
        self.script = lambda request, context: replies

    def ask_for_confirmation(self, context, text):
        info = self.details.ErrorInfo(type="UserConfirmationNeeded", metadata={"msg": text})
        status = self.details.Status(code=9, message=info.type)
        status.details.add().Pack(info)
        context.set_trailing_metadata([("grpc-status-details-bin", status.SerializeToString())])
        context.abort(grpc.StatusCode.FAILED_PRECONDITION, info.type)

    def service(self, handler_call_details):
        name = handler_call_details.method.removeprefix("/vesk.Vesk/")
        method = self.messages.DESCRIPTOR.services_by_name["Vesk"].methods_by_name[name]
        request_type = getattr(self.messages, method.input_type.name)
        reply_type = getattr(self.messages, method.output_type.name)

        def handle(message, context):
            request = MessageToDict(message)
            self.calls.append((name, request))
            self.metadata.append(dict(context.invocation_metadata()))
            self.before_header(request)
            context.send_initial_metadata([("requestid", "a:b")])
            for fields in self.script(request, context):
                yield reply_type(**fields).SerializeToString()

        return grpc.unary_stream_rpc_method_handler(handle, request_type.FromString)


@pytest.fixture(scope="session")
def protocol(tmp_path_factory):
    folder = tmp_path_factory.mktemp("protocol")
    names = ["vesk", "status_details"]
    sources = [f"{name}.proto" for name in names]
    run("protoc", "-I", SOURCE_DIR / "vesk/rpc", f"--python_out={folder}", *sources)
    sys.path.append(str(folder))
    return [importlib.import_module(f"{name}_pb2") for name in names]


@pytest.fixture
def daemon(protocol, monkeypatch):
    socket = Path("/run/scripted.sock")
    scripted = ScriptedDaemon(*protocol)
    server = grpc.server(ThreadPoolExecutor(8), [scripted])
    server.add_insecure_port(f"unix:{socket}")
    server.start()
    socket.chmod(0o666)
    monkeypatch.setenv("VESKD_SOCKET", str(socket))
    yield scripted
    server.stop(0).wait()


@pytest.fixture
def translate(monkeypatch):
    """Installs a catalogue made from the shipped template, and makes it the user's language."""

    def install(translations):
        entries = {"": r"Content-Type: text/plain; charset=UTF-8\n", **translations}
        text = "".join(f'msgid "{key}"\nmsgstr "{value}"\n\n' for key, value in entries.items())
        # Merging drops every text that xgettext did not find in the sources.
        template = "/usr/share/vesk/vesk.pot"
        merged = run("msgmerge", "--no-fuzzy-matching", "-", template, input=text).stdout
        catalogue = Path("/usr/share/locale/xx/LC_MESSAGES/vesk.mo")
        catalogue.parent.mkdir(parents=True, exist_ok=True)
        run("msgfmt", "--use-fuzzy", "-o", catalogue, "-", input=merged)
        monkeypatch.setenv("LC_MESSAGES", "")
        monkeypatch.setenv("LANG", "xx_YY.UTF-8")

    return install
