"""A stand-in for the upgrade web service, over real HTTPS. Needs the upgrader-desktop fixture."""

import json
import ssl
import threading
from collections.abc import Iterable
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl

FORM_TYPE = "application/x-www-form-urlencoded"


@dataclass
class Reply:
    """A reply byte for byte. With `missing`, the connection ends that many bytes early.

    `headers` add to the Content-Length, or replace it; None leaves a header out. `chunks` follow
    the body one by one, as they come.
    """

    body: bytes = b""
    status: int = 200
    missing: int = 0
    headers: dict = field(default_factory=dict)
    chunks: Iterable[bytes] = ()


class UpgradeWebService(ThreadingHTTPServer):
    """Offers `options`, and answers each with `instructions` and a new attempt: "attempt-1", ...

    `replies` overrides an endpoint, by its name, with a Reply or a JSON value. `requests` records
    (method, path, form fields). No reply leaves while `answering` is clear. With `port`, it speaks
    plain HTTP there.
    """

    def __init__(self, options, instructions, port=None):
        super().__init__(("127.0.0.1", port or 443), _Handler)
        self.encrypted = port is None
        self.options = options
        self.instructions = instructions
        self.certificate = "good"
        self.replies = {}
        self.requests = []
        self.answering = threading.Event()
        self.answering.set()
        self._attempts = 0
        threading.Thread(target=self.serve_forever, args=(0.02,), daemon=True).start()

    def __exit__(self, *_):
        self.answering.set()
        self.shutdown()
        self.server_close()

    @property
    def reports(self):
        """(attempt, status, error information) of each report so far."""
        fields = ("upgrade-attempt-id", "status", "error-information")
        return [tuple(form[field] for field in fields)
                for _, path, form in self.requests if path == "/client/1.0/report-upgrade"]

    def answer(self, method, path):
        endpoint = path.removeprefix("/client/1.0/").partition("/")[0]
        if endpoint in self.replies:
            return self.replies[endpoint]
        match method, endpoint:
            case "GET", "upgrade-options":
                return {"success": True, "upgrades": self.options}
            case "POST", "upgrade-instructions":
                self._attempts += 1
                return {"success": True, "upgradeAttemptID": f"attempt-{self._attempts}",
                        "instructions": self.instructions}
            case "POST", "report-upgrade":
                return {"success": True}
        return Reply(b"<html>Not found</html>", status=404)

    def finish_request(self, request, client_address):
        try:
            with self._secured(request) as connection:
                super().finish_request(connection, client_address)
        except OSError:
            pass  # The client refused the certificate, or has gone.

    def _secured(self, request):
        if not self.encrypted:
            return request
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        stem = f"/run/sandbox/certificates/{self.certificate}"
        context.load_cert_chain(f"{stem}.crt", f"{stem}.key")
        return context.wrap_socket(request, server_side=True)


class _Handler(BaseHTTPRequestHandler):
    def do_GET(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode()
        is_form = self.headers.get("Content-Type") == FORM_TYPE
        form = dict(parse_qsl(body, keep_blank_values=True)) if is_form else {}
        self.server.requests.append((self.command, self.path, form))
        self.server.answering.wait()

        reply = self.server.answer(self.command, self.path)
        if not isinstance(reply, Reply):
            reply = Reply(json.dumps(reply).encode())
        self.send_response(reply.status)
        headers = {"Content-Length": len(reply.body) + reply.missing} | reply.headers
        for name, value in headers.items():
            if value is not None:
                self.send_header(name, value)
        self.end_headers()
        self.wfile.write(reply.body)
        for chunk in reply.chunks:
            self.wfile.write(chunk)

    do_POST = do_GET

    def log_message(self, *_):
        pass
