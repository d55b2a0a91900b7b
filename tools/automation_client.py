#!/usr/bin/env python3
"""A small client of the designer's automation socket: it asks a running ScreenMill (or one
started with "-automated") for its version and whether its window is visible.

    python3 tools/automation_client.py            # the socket of this user's session
    python3 tools/automation_client.py SOCKET     # another socket path

The socket, its frames and its requests are described in the README ("Driving the designer
from a script"). Only the standard library is used.
"""

import json
import os
import socket
import struct
import sys

DISPATCH_METHOD = 1
DISPATCH_PROPERTYGET = 2
DISPATCH_PROPERTYPUT = 4
VT_I4 = 3
VT_BSTR = 8
VT_BOOL = 11


def default_socket_path():
    runtime = os.environ.get("XDG_RUNTIME_DIR") or os.path.join("/tmp", "KELM-ScreenMill-%d" % os.geteuid())
    return os.path.join(runtime, "kelm-automation", "automation.sock")


class AutomationError(Exception):
    def __init__(self, answer):
        super().__init__("call failed with 0x%08X: %s" % (answer["hr"] & 0xFFFFFFFF, answer.get("excepinfo")))
        self.answer = answer


class Designer:
    """One connection; every handle it gets is released when the connection closes."""

    def __init__(self, path=None):
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(path or default_socket_path())
        self._next_id = 1

    def close(self):
        self._socket.close()

    def _receive(self, count):
        data = b""
        while len(data) < count:
            part = self._socket.recv(count - len(data))
            if not part:
                raise ConnectionError("the designer closed the connection")
            data += part
        return data

    def request(self, operation, **fields):
        """Sends one request and returns its answer; raises AutomationError when it failed."""
        message = dict(fields, id=self._next_id, op=operation)
        self._next_id += 1
        body = json.dumps(message).encode("utf-8")
        # A whole frame at once: the designer drops a connection whose frame stops midway.
        self._socket.sendall(struct.pack("<I", len(body)) + body)
        (length,) = struct.unpack("<I", self._receive(4))
        answer = json.loads(self._receive(length).decode("utf-8"))
        if answer["hr"] < 0:
            raise AutomationError(answer)
        return answer

    def create(self, program_id="KelmScreenMill.Application"):
        return self.request("create", **{"class": program_id})["handle"]

    def dispid(self, handle, name):
        return self.request("getIDsOfNames", handle=handle, names=[name])["ids"][0]

    def get(self, handle, name):
        answer = self.request("invoke", handle=handle, dispid=self.dispid(handle, name), flags=DISPATCH_PROPERTYGET)
        return answer["result"]["v"]

    def call(self, handle, name, *arguments):
        # Arguments travel last first, each with its type code.
        args = [argument for argument in reversed(arguments)]
        answer = self.request("invoke", handle=handle, dispid=self.dispid(handle, name), flags=DISPATCH_METHOD,
                              args=args)
        return answer["result"]["v"]

    def release(self, handle):
        """The count left; None when the designer ended at this release (an "-automated" one
        ends at the last release of its object, and may close the connection before it answers)."""
        try:
            return self.request("release", handle=handle)["count"]
        except ConnectionError:
            return None


def main():
    designer = Designer(sys.argv[1] if len(sys.argv) > 1 else None)
    try:
        application = designer.create()
        print("Version:", designer.get(application, "Version"))
        print("Visible:", designer.get(application, "Visible"))
        designer.release(application)
    finally:
        designer.close()


if __name__ == "__main__":
    main()
