#!/usr/bin/env python3
"""Stand-in spot server: a UDP listener on 127.0.0.1 (free port, printed first as {"port": N})
that parses every datagram with the json module and prints it as one JSON line, with the Python
type of each parameter so that the test sees integers as integers."""
import json
import socket
import sys


def types_of(value):
    if isinstance(value, dict):
        return {k: types_of(v) for k, v in value.items()}
    return type(value).__name__


def main():
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    print(json.dumps({"port": sock.getsockname()[1]}), flush=True)
    while True:
        data, _ = sock.recvfrom(65536)
        if data == b"quit":
            return
        try:
            obj = json.loads(data.decode("utf-8"))
            out = {"datagram": obj, "types": types_of(obj.get("params", {}))}
        except ValueError as e:
            out = {"bad": data.decode("utf-8", "replace"), "error": str(e)}
        print(json.dumps(out), flush=True)


if __name__ == "__main__":
    main()
