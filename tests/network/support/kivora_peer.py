#!/usr/bin/env python3
"""KIVORA peer for the client tests: an independent logger process built on PyQt6.

It listens on 127.0.0.1 (a free port, printed first as {"port": N}), decodes every datagram with
PyQt6's QDataStream at the version its schema selects and, a second time, byte by byte with the
struct module, and prints one JSON line per datagram with its arrival time. Commands arrive as
JSON lines on stdin and send requests back to the port the last datagram came from (or the one set
with "target"). A second socket bound to 127.0.0.2 sends the commands marked "from": "stranger".
"""
import json
import struct
import sys
import time

from PyQt6.QtCore import (QByteArray, QCoreApplication, QDataStream, QIODevice, QSocketNotifier, QTime, Qt)
from PyQt6.QtNetwork import QHostAddress, QUdpSocket

MAGIC = 0xADBCCBDA
VERSIONS = {0: QDataStream.Version.Qt_5_0, 1: QDataStream.Version.Qt_5_0, 2: QDataStream.Version.Qt_5_2,
            3: QDataStream.Version.Qt_5_4}
TYPES = {"heartbeat": 0, "clear": 3, "reply": 4, "close": 6, "replay": 7, "halttx": 8, "freetext": 9,
         "location": 11, "status": 1}

# Body layouts of the messages the program sends: (name, kind) in wire order.
BODIES = {
    0: [("max_schema", "u32"), ("version", "text"), ("revision", "text")],
    1: [("frequency", "u64"), ("mode", "text"), ("dx_call", "text"), ("report", "text"), ("tx_mode", "text"),
        ("tx_enabled", "bool"), ("transmitting", "bool"), ("decoding", "bool"), ("rx_df", "u32"), ("tx_df", "u32"),
        ("de_call", "text"), ("de_grid", "text"), ("dx_grid", "text"), ("watchdog_timeout", "bool"),
        ("sub_mode", "text"), ("fast_mode", "bool"), ("special_op_mode", "u8"), ("frequency_tolerance", "u32"),
        ("tr_period", "u32"), ("configuration_name", "text"), ("tx_message", "text")],
    2: [("is_new", "bool"), ("time", "time"), ("snr", "i32"), ("delta_time", "double"),
        ("delta_frequency", "u32"), ("mode", "text"), ("message", "text"), ("low_confidence", "bool"),
        ("off_air", "bool")],
    3: [],
    5: [("time_off", "datetime"), ("dx_call", "text"), ("dx_grid", "text"), ("dial_frequency", "u64"),
        ("mode", "text"), ("report_sent", "text"), ("report_received", "text"), ("tx_power", "text"),
        ("comments", "text"), ("name", "text"), ("time_on", "datetime"), ("operator_call", "text"),
        ("my_call", "text"), ("my_grid", "text"), ("exchange_sent", "text"), ("exchange_rcvd", "text"),
        ("propmode", "text")],
    6: [],
    12: [("adif", "text")],
}


def text_of(ba):
    return None if ba.isNull() else bytes(ba).decode("utf-8")


def qt_field(stream, kind):
    if kind == "u8":
        return stream.readUInt8()
    if kind == "u32":
        return stream.readUInt32()
    if kind == "i32":
        return stream.readInt32()
    if kind == "u64":
        return stream.readUInt64()
    if kind == "bool":
        return stream.readBool()
    if kind == "double":
        return stream.readDouble()
    if kind == "text":
        ba = QByteArray()
        stream >> ba
        return text_of(ba)
    if kind == "time":
        t = QTime()
        stream >> t
        return t.toString("hh:mm:ss.zzz") if t.isValid() else None
    if kind == "datetime":
        from PyQt6.QtCore import QDateTime
        d = QDateTime()
        stream >> d
        return d.toUTC().toString(Qt.DateFormat.ISODateWithMs) if d.isValid() else None
    raise ValueError(kind)


class StructReader:
    """The same layouts read with the struct module alone."""

    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise ValueError("short")
        value = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return value[0] if len(value) == 1 else value

    def field(self, kind):
        if kind == "u8":
            return self.take(">B")
        if kind == "u32":
            return self.take(">I")
        if kind == "i32":
            return self.take(">i")
        if kind == "u64":
            return self.take(">Q")
        if kind == "bool":
            return self.take(">B") != 0
        if kind == "double":
            return self.take(">d")
        if kind == "text":
            n = self.take(">I")
            if n == 0xFFFFFFFF:
                return None
            raw = self.data[self.pos:self.pos + n]
            if len(raw) != n:
                raise ValueError("short text")
            self.pos += n
            return raw.decode("utf-8")
        if kind == "time":
            ms = self.take(">I")
            if ms == 0xFFFFFFFF:
                return None
            return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)
        if kind == "datetime":
            jd, ms, spec = self.take(">q"), self.take(">I"), self.take(">b")
            if spec == 2:
                self.take(">i")  # offset from UTC
            return (jd, ms, spec)
        raise ValueError(kind)


def decode(data):
    out = {"size": len(data), "hex": data.hex()}
    s = StructReader(data)
    magic, schema, mtype = s.take(">I"), s.take(">I"), s.take(">I")
    sid = s.field("text")
    out.update({"magic": magic, "schema": schema, "type": mtype, "id": sid})
    layout = BODIES.get(mtype)
    ba = QByteArray(data)
    stream = QDataStream(ba)
    qt_magic = stream.readUInt32()
    qt_schema = stream.readUInt32()
    if qt_schema in VERSIONS:
        stream.setVersion(VERSIONS[qt_schema])
    qt_type = stream.readUInt32()
    qt_id = qt_field(stream, "text")
    fields = {}
    struct_ok = (qt_magic, qt_schema, qt_type, qt_id) == (magic, schema, mtype, sid)
    if layout is not None:
        for name, kind in layout:
            fields[name] = qt_field(stream, kind)
            raw = s.field(kind)
            if kind == "datetime":
                continue  # compared through the Qt form only
            if kind == "double":
                struct_ok = struct_ok and raw == fields[name]
            elif raw != fields[name]:
                struct_ok = False
        struct_ok = struct_ok and s.pos == len(data) and stream.atEnd()
    out["fields"] = fields
    out["status_ok"] = stream.status() == QDataStream.Status.Ok
    out["struct_ok"] = struct_ok
    return out


def build(cmd):
    """One request datagram from a command."""
    mtype = TYPES[cmd["cmd"]]
    schema = cmd.get("schema", 2)
    ba = QByteArray()
    out = QDataStream(ba, QIODevice.OpenModeFlag.WriteOnly)
    out.writeUInt32(MAGIC)
    out.writeUInt32(schema)
    out.setVersion(VERSIONS.get(schema, QDataStream.Version.Qt_5_4))
    out.writeUInt32(mtype)
    out << QByteArray(cmd.get("id", "LOGGER").encode())
    kind = cmd["cmd"]
    if kind == "heartbeat":
        out.writeUInt32(cmd.get("max_schema", 3))
        out << QByteArray(b"1.0") << QByteArray(b"")
    elif kind == "clear":
        out.writeUInt8(cmd.get("window", 0))
    elif kind == "reply":
        out << QTime(12, 0, 15)
        out.writeInt32(-10)
        out.writeDouble(0.25)
        out.writeUInt32(1500)
        out << QByteArray(b"ZEL") << QByteArray(b"K1ABC SNR?")
        out.writeBool(False)
        out.writeUInt8(0)
    elif kind == "halttx":
        out.writeBool(cmd.get("auto_only", False))
    elif kind in ("freetext", "location"):
        if "text" in cmd:
            out << QByteArray(cmd["text"].encode("utf-8"))
        if kind == "freetext" and "send" in cmd:
            out.writeBool(cmd["send"])
    data = bytes(ba)
    if cmd.get("inflate"):
        # the first text count after the header claims far more bytes than follow
        head = 12 + 4 + len(cmd.get("id", "LOGGER").encode())
        data = data[:head] + struct.pack(">I", 0x7FFFFFF0) + data[head + 4:]
    if "cut" in cmd:
        data = data[:cmd["cut"]]
    return data


class Peer:
    def __init__(self, app):
        self.app = app
        self.sock = QUdpSocket()
        if not self.sock.bind(QHostAddress("127.0.0.1"), 0):
            raise SystemExit("bind failed")
        self.stranger = QUdpSocket()
        self.stranger_ok = self.stranger.bind(QHostAddress("127.0.0.2"), 0)
        self.sock.readyRead.connect(self.read)
        self.target = None
        self.notifier = QSocketNotifier(sys.stdin.fileno(), QSocketNotifier.Type.Read)
        self.notifier.activated.connect(self.command)
        self.emit({"port": self.sock.localPort(), "stranger": self.stranger_ok})

    def emit(self, obj):
        sys.stdout.write(json.dumps(obj) + "\n")
        sys.stdout.flush()

    def read(self):
        while self.sock.hasPendingDatagrams():
            dg = self.sock.receiveDatagram()
            data = bytes(dg.data())
            self.target = (dg.senderAddress(), dg.senderPort())
            try:
                msg = decode(data)
            except Exception as e:  # a datagram the peer cannot read is reported as such
                msg = {"size": len(data), "hex": data.hex(), "undecodable": str(e)}
            msg["from_port"] = dg.senderPort()
            msg["arrived"] = time.monotonic()  # seconds, for printed intervals only
            self.emit({"recv": msg})

    def command(self):
        line = sys.stdin.readline()
        if not line:
            self.app.quit()
            return
        line = line.strip()
        if not line:
            return
        cmd = json.loads(line)
        if cmd["cmd"] == "quit":
            self.app.quit()
            return
        if cmd["cmd"] == "target":
            self.target = (QHostAddress("127.0.0.1"), cmd["port"])
            self.emit({"ack": "target"})
            return
        data = bytes.fromhex(cmd["hex"]) if cmd["cmd"] == "raw" else build(cmd)
        sock = self.stranger if cmd.get("from") == "stranger" else self.sock
        if self.target is None:
            self.emit({"error": "no target"})
            return
        sock.writeDatagram(QByteArray(data), self.target[0], self.target[1])
        self.emit({"sent": cmd["cmd"], "size": len(data), "hex": data.hex()})


def main():
    app = QCoreApplication(sys.argv)
    peer = Peer(app)  # noqa: F841 (kept alive for the event loop)
    sys.exit(app.exec())


if __name__ == "__main__":
    main()
