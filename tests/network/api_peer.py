#!/usr/bin/env python3
"""An independent client of the station's local JSON API, driven by the tests.

Reads one JSON command per line on stdin and writes one JSON event per line on stdout. It speaks
TCP as an API client and UDP as the API server (and as a stranger on another loopback address),
and parses every line or datagram it receives with json.loads.

Commands ("op"):
  connect   conn host port          open a TCP connection     -> connected | connect_failed
  send      conn text | hex         write bytes as they are (text is UTF-8)
  flood     conn bytes              write that many bytes without a line feed -> flooded
  close     conn                    close the connection
  udp_bind  sock host [port]        bind a UDP socket         -> udp_bound (port) | udp_failed
  udp_send  sock host port text|hex send one datagram
  echo      tag                     -> echo (all earlier commands are done)
  quit
Events ("ev"): line (conn, msg) | badline (conn, raw) | closed (conn, error?) | dgram (sock, from, msg
or raw) and the replies named above.
"""
import json
import os
import select
import socket
import sys

conns = {}     # name -> socket
buffers = {}   # name -> bytes received, not yet a line
floods = {}    # name -> bytes still to write
flooded = {}   # name -> bytes written
udps = {}      # name -> socket


def emit(**event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def payload(cmd):
    if "hex" in cmd:
        return bytes.fromhex(cmd["hex"])
    return cmd["text"].encode("utf-8")


def drop(name, error=None):
    s = conns.pop(name, None)
    if s is None:
        return
    if name in floods:
        emit(ev="flooded", conn=name, sent=flooded.pop(name, 0), complete=False)
        floods.pop(name, None)
    s.close()
    event = {"ev": "closed", "conn": name, "partial": buffers.pop(name, b"").decode("utf-8", "replace")}
    if error:
        event["error"] = error
    emit(**event)


def on_command(cmd):
    op = cmd["op"]
    if op == "connect":
        try:
            s = socket.create_connection((cmd["host"], cmd["port"]), timeout=30)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            s.setblocking(False)
        except OSError as e:
            emit(ev="connect_failed", conn=cmd["conn"], error=str(e))
            return
        conns[cmd["conn"]] = s
        buffers[cmd["conn"]] = b""
        emit(ev="connected", conn=cmd["conn"])
    elif op == "send":
        s = conns.get(cmd["conn"])
        if s is not None:
            data = payload(cmd)
            s.setblocking(True)
            try:
                s.sendall(data)
            except OSError as e:
                drop(cmd["conn"], str(e))
                return
            s.setblocking(False)
    elif op == "flood":
        floods[cmd["conn"]] = cmd["bytes"]
        flooded[cmd["conn"]] = 0
    elif op == "close":
        drop(cmd["conn"])
    elif op == "udp_bind":
        try:
            family = socket.AF_INET6 if ":" in cmd["host"] else socket.AF_INET
            u = socket.socket(family, socket.SOCK_DGRAM)
            u.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
            u.bind((cmd["host"], cmd.get("port", 0)))
            u.setblocking(False)
        except OSError as e:
            emit(ev="udp_failed", sock=cmd["sock"], error=str(e))
            return
        udps[cmd["sock"]] = u
        emit(ev="udp_bound", sock=cmd["sock"], port=u.getsockname()[1])
    elif op == "udp_send":
        udps[cmd["sock"]].sendto(payload(cmd), (cmd["host"], cmd["port"]))
    elif op == "echo":
        emit(ev="echo", tag=cmd.get("tag"))
    elif op == "quit":
        sys.exit(0)


def on_tcp_readable(name):
    s = conns[name]
    try:
        data = s.recv(65536)
    except BlockingIOError:
        return
    except OSError as e:
        drop(name, str(e))
        return
    if not data:
        drop(name)
        return
    buf = buffers[name] + data
    while b"\n" in buf:
        line, buf = buf.split(b"\n", 1)
        try:
            emit(ev="line", conn=name, msg=json.loads(line.decode("utf-8")))
        except ValueError:
            emit(ev="badline", conn=name, raw=line.decode("utf-8", "replace"))
    buffers[name] = buf


def on_tcp_writable(name):
    chunk = b"x" * min(65536, floods[name])
    try:
        n = conns[name].send(chunk)
    except BlockingIOError:
        return
    except OSError:
        # The server ended the connection; what it sent before is still read.
        emit(ev="flooded", conn=name, sent=flooded.pop(name), complete=False)
        floods.pop(name)
        return
    flooded[name] += n
    floods[name] -= n
    if floods[name] == 0:
        floods.pop(name)
        emit(ev="flooded", conn=name, sent=flooded.pop(name), complete=True)


def on_udp_readable(name):
    while True:
        try:
            data, sender = udps[name].recvfrom(70000)
        except BlockingIOError:
            return
        event = {"ev": "dgram", "sock": name, "from": [sender[0], sender[1]], "size": len(data)}
        try:
            event["msg"] = json.loads(data.decode("utf-8"))
        except ValueError:
            event["raw"] = data.decode("utf-8", "replace")
        emit(**event)


def main():
    pending = b""
    stdin = sys.stdin.fileno()
    while True:
        readers = [stdin] + list(conns.values()) + list(udps.values())
        writers = [conns[n] for n in floods if n in conns]
        readable, writable, _ = select.select(readers, writers, [], 1.0)
        for r in readable:
            if r == stdin:
                data = os.read(stdin, 1 << 20)
                if not data:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if line.strip():
                        on_command(json.loads(line))
                continue
            for name, s in list(conns.items()):
                if s is r:
                    on_tcp_readable(name)
            for name, u in list(udps.items()):
                if u is r:
                    on_udp_readable(name)
        for w in writable:
            for name, s in list(conns.items()):
                if s is w and name in floods:
                    on_tcp_writable(name)


if __name__ == "__main__":
    main()
