"""A small TDS 7.4 server for the tests: it answers what FreeTDS's ODBC
driver sends, runs each statement with SQL Server's meaning on an SQLite
file opened read-only, and counts the requests.

usage: tds_server.py --database FILE --schema schema.sql [--stats FILE]
       [--delay-ms N] [--fault KIND [--fault-on TEXT]] [--idle-seconds N]
       [--work-dir DIR]

It reads a copy of the file with indexes on its texts in the server's
collation (in --work-dir), listens on 127.0.0.1 on a free port, prints the
port as its first line, and ends when no request came for --idle-seconds. Faults, each on the first
statement whose text holds --fault-on (any statement without it):
  close-mid-result  sends the columns and one row, then closes the connection
  error             answers the statement with a server error
  stall             answers nothing until the client breaks off (ATTENTION)
  refuse-login      answers the login with "Login failed"
The server never encrypts: a client that demands encryption is told that it
is not supported."""

import argparse
import json
import os
import select
import socket
import socketserver
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tds_wire as wire  # noqa: E402
from tds_statements import Statements, StatementError, indexed_copy  # noqa: E402


class Stats:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.data = {"requests": 0, "logins": 0, "prelogins": 0, "attentions": 0,
                     "batches": 0, "transactions": 0, "calls": {}, "users": [],
                     "work_seconds": 0.0}
        self.last_activity = time.monotonic()
        self.busy = 0
        self.write()

    def working(self, delta):
        """Requests in hand keep the server from ending as idle."""
        with self.lock:
            self.busy += delta
            self.last_activity = time.monotonic()

    def worked(self, seconds):
        """The server's own time for a request, its delay left out."""
        with self.lock:
            self.data["work_seconds"] += seconds
            self.write()

    def idle_for(self):
        with self.lock:
            return 0 if self.busy else time.monotonic() - self.last_activity

    def count(self, key, name=None):
        with self.lock:
            self.last_activity = time.monotonic()
            if key == "calls":
                self.data["calls"][name] = self.data["calls"].get(name, 0) + 1
            elif key == "users":
                self.data["users"].append(name)
            else:
                self.data[key] += 1
            self.write()

    def write(self):
        if not self.path:
            return
        temporary = self.path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump(self.data, out)
        os.replace(temporary, self.path)


class Broken(Exception):
    """The client broke off the request (ATTENTION) or the connection ended."""


class Connection(socketserver.BaseRequestHandler):
    def setup(self):
        self.pending = b""
        self.config = self.server.config
        self.statements = Statements(self.config.database, self.config.schema)
        self.transaction = 0

    # ------------------------------------------------------------ packets

    def read_message(self, timeout=None):
        """(type, payload) of the next message, or None at the end."""
        kind = None
        payload = b""
        while True:
            while len(self.pending) < wire.HEADER.size or \
                    len(self.pending) < wire.HEADER.unpack_from(self.pending)[2]:
                if timeout is not None and not select.select([self.request], [], [], timeout)[0]:
                    return "timeout"
                data = self.request.recv(65536)
                if not data:
                    return None
                self.pending += data
            kind, status, length, _, _, _ = wire.HEADER.unpack_from(self.pending)
            payload += self.pending[wire.HEADER.size:length]
            self.pending = self.pending[length:]
            if status & 0x01:
                return kind, payload

    def send(self, tokens):
        for packet in wire.packets(wire.REPLY, b"".join(tokens)):
            self.request.sendall(packet)

    def wait(self, seconds):
        """Sleeps, unless the client breaks off the request meanwhile."""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if seconds != float("inf") and left <= 0:
                return
            message = self.read_message(timeout=min(left, 0.5) if left > 0 else 0.5)
            if message == "timeout":
                continue
            if message is None:
                raise Broken()
            if message[0] == wire.ATTENTION:
                self.server.stats.count("attentions")
                self.send([wire.done(wire.DONE_ATTENTION)])
                raise Broken()

    # ------------------------------------------------------------ requests

    def handle(self):
        try:
            while True:
                message = self.read_message()
                if message is None:
                    return
                kind, payload = message
                if kind == wire.PRELOGIN:
                    self.server.stats.count("prelogins")
                    self.send_prelogin()
                elif kind == wire.LOGIN7:
                    if not self.login(payload):
                        return
                elif kind == wire.ATTENTION:
                    self.server.stats.count("attentions")
                    self.send([wire.done(wire.DONE_ATTENTION)])
                else:
                    self.server.stats.count("requests")
                    self.server.stats.working(1)
                    try:
                        if self.config.delay > 0:
                            self.wait(self.config.delay)
                        started = time.monotonic()
                        answered = self.request_message(kind, payload)
                        self.server.stats.worked(time.monotonic() - started)
                        if not answered:
                            return
                    except Broken:
                        pass
                    finally:
                        self.server.stats.working(-1)
        except (ConnectionError, OSError):
            return

    def send_prelogin(self):
        # version, encryption "not supported", no instance, no MARS.
        options = [(0x00, bytes([16, 0, 0x10, 0x5C, 0, 0])), (0x01, b"\x02"), (0x02, b"\x00"),
                   (0x04, b"\x00")]
        offset = 5 * len(options) + 1
        head, body = b"", b""
        for token, data in options:
            head += bytes([token]) + (offset + len(body)).to_bytes(2, "big") + \
                len(data).to_bytes(2, "big")
            body += data
        for packet in wire.packets(wire.REPLY, head + b"\xFF" + body):
            self.request.sendall(packet)

    def login(self, payload):
        user, _, _ = wire.login7(payload)
        self.server.stats.count("logins")
        self.server.stats.count("users", user)
        if self.config.fault == "refuse-login":
            self.send([wire.error(18456, "Login failed for user '%s'." % user, 14),
                       wire.done(wire.DONE_ERROR)])
            return False
        self.send([wire.loginack(),
                   wire.envchange(1, wire.b_varchar("Forst"), wire.b_varchar("master")),
                   wire.envchange(7, bytes([5]) + wire.COLLATION, b"\x00"),
                   wire.envchange(4, wire.b_varchar("4096"), wire.b_varchar("4096")),
                   wire.done()])
        return True

    def request_message(self, kind, payload):
        if kind == wire.SQL_BATCH:
            self.server.stats.count("batches")
            return self.run(wire.sql_batch_text(payload), [], [], rpc=False)
        if kind == wire.TRANSACTION:
            self.server.stats.count("transactions")
            self.send(self.transaction_tokens(payload) + [wire.done()])
            return True
        if kind == wire.RPC:
            for name, params in wire.rpc_calls(payload):
                self.server.stats.count("calls", name)
                if not self.call(name, [value for _, value in params]):
                    return False
            return True
        self.send([wire.error(16, "request type %d is not understood" % kind),
                   wire.done(wire.DONE_ERROR)])
        return True

    def transaction_tokens(self, payload):
        reader = wire.Reader(payload)
        wire.skip_all_headers(reader)
        request = reader.u16()
        old = bytes([8]) + self.transaction.to_bytes(8, "little")
        if request == 5:  # begin
            self.transaction += 1
            return [wire.envchange(8, bytes([8]) + self.transaction.to_bytes(8, "little"),
                                   b"\x00")]
        if request in (7, 8):  # commit, rollback
            kind = 9 if request == 7 else 10
            tokens = [wire.envchange(kind, b"\x00", old)]
            reader.take(reader.u8() * 2)  # transaction name
            flags = reader.u8() if not reader.done() else 0
            if flags & 0x01:  # and begin the next one
                self.transaction += 1
                tokens.append(wire.envchange(
                    8, bytes([8]) + self.transaction.to_bytes(8, "little"), b"\x00"))
            return tokens
        return []

    def call(self, name, values):
        if name == "sp_executesql":
            return self.run(values[0], values[2:], [])
        if name == "sp_prepare":
            handle = self.statements.prepare(values[2])
            self.send([wire.return_status(0), wire.return_int(0, "@handle", handle),
                       wire.done(token=0xFE)])
            return True
        if name == "sp_prepexec":
            handle = self.statements.prepare(values[2])
            return self.run(values[2], values[3:], [wire.return_int(0, "@handle", handle)])
        if name == "sp_execute":
            text = self.statements.prepared(values[0])
            if text is None:
                self.send([wire.error(8179, "Could not find prepared statement with handle %s."
                                      % values[0]), wire.done(wire.DONE_ERROR, token=0xFE)])
                return True
            return self.run(text, values[1:], [])
        if name == "sp_unprepare":
            self.statements.unprepare(values[0])
        elif name == "sp_cursoropen":
            # Only for statements without rows (Qt's "SET QUOTED_IDENTIFIER ON").
            self.send([wire.return_status(0), wire.return_int(0, "@cursor", 0),
                       wire.return_int(2, "@scrollopt", values[2] or 0),
                       wire.return_int(3, "@ccopt", values[3] or 0),
                       wire.return_int(4, "@rowcount", 0), wire.done(token=0xFE)])
            return True
        self.send([wire.return_status(0), wire.done(token=0xFE)])
        return True

    def run(self, text, values, outputs, rpc=True):
        """Answers one statement; False when the connection was closed."""
        final = 0xFE if rpc else 0xFD
        config = self.config
        faulty = config.fault in ("close-mid-result", "error", "stall") and \
            config.fault_on.lower() in text.lower() and not self.server.fault_used
        if faulty:
            self.server.fault_used = True
            if config.fault == "stall":
                self.wait(float("inf"))
            if config.fault == "error":
                self.send([wire.error(208, "Invalid object name 'kl_missing'."),
                           wire.done(wire.DONE_ERROR, token=final)])
                return True
        try:
            columns, rows = self.statements.run(text, values)
        except StatementError as error:
            self.send([wire.error(error.number, str(error)),
                       wire.done(wire.DONE_ERROR, token=final)])
            return True
        tokens = []
        if columns is not None:
            kinds = [kind for _, kind in columns]
            tokens.append(wire.colmetadata(columns))
            tokens += [wire.row(kinds, row) for row in rows]
            if faulty and config.fault == "close-mid-result":
                self.send(tokens[:2])
                self.request.shutdown(socket.SHUT_RDWR)
                self.request.close()
                return False
            tokens.append(wire.done(wire.DONE_MORE if rpc else 0, len(rows),
                                    token=0xFF if rpc else 0xFD))
        elif not rpc:
            tokens.append(wire.done())
        if rpc:
            tokens += [wire.return_status(0)] + outputs + [wire.done(token=0xFE)]
        self.send(tokens)
        return True


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--database", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--stats")
    parser.add_argument("--delay-ms", type=float, default=0)
    parser.add_argument("--fault", choices=["close-mid-result", "error", "stall", "refuse-login"])
    parser.add_argument("--fault-on", default="")
    parser.add_argument("--idle-seconds", type=float, default=120)
    parser.add_argument("--work-dir", help="for the indexed copy (default: a new temporary one)")
    config = parser.parse_args()
    config.delay = config.delay_ms / 1000.0
    config.database = indexed_copy(config.database, config.schema,
                                   config.work_dir or tempfile.mkdtemp(prefix="kl-tds-"))

    server = Server(("127.0.0.1", 0), Connection)
    server.config = config
    server.fault_used = False
    server.stats = Stats(config.stats)
    print(server.server_address[1], flush=True)

    def watch():
        while server.stats.idle_for() < config.idle_seconds:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
