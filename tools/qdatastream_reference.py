#!/usr/bin/python3
"""Independent writer of the stored forms of working-frequency items, schedule rows, regions,
modes and drag payloads, made with Qt's own QDataStream primitives (through the Python bindings)
rather than with the program's code. Prints one line per form and stream version:
"<name> <version> <hex bytes>". The byte tests compare the program's output with these lines."""
from PyQt6.QtCore import QByteArray, QDataStream, QDate, QDateTime, QIODevice, QTime, Qt


def cstring(s, text):
    s.writeBytes(text.encode("ascii") + b"\0")  # 32-bit length counting the zero, then the bytes


def item_v1(s, f, mode):
    s.writeInt64(f)
    cstring(s, mode)


def item_v2(s, f, mode, region):
    item_v1(s, f, mode)
    cstring(s, region)


def item_v3(s, f, mode, region, description):
    item_v2(s, f, mode, region)
    s.writeQString(description)


def utc(h, m, sec=0):
    return QDateTime(QDate(2000, 1, 1), QTime(h, m, sec), Qt.TimeSpec.UTC)


def station(s):
    s.writeQString("20m")
    s.writeInt64(14078000)
    s << utc(9, 30)
    s << utc(10, 45, 30)
    s.writeQString("beam")


FORMS = {
    "item_v3_default": lambda s: item_v3(s, 14078000, "ZEL", "ALL", ""),
    "item_v3_described": lambda s: item_v3(s, 7078000, "ALL", "R1", "Dipole \u00e9t\u00e9"),
    "item_v2": lambda s: item_v2(s, 14078000, "ZEL", "R2"),
    "item_v1": lambda s: item_v1(s, 14078000, "ZEL"),
    "item_list": lambda s: (s.writeUInt32(2), item_v3(s, 14078000, "ZEL", "ALL", ""),
                            item_v3(s, 7078000, "ALL", "R1", "Dipole \u00e9t\u00e9")),
    "region_R2": lambda s: cstring(s, "R2"),
    "mode_ZEL": lambda s: cstring(s, "ZEL"),
    "station": station,
    "mime_frequencies": lambda s: (item_v3(s, 14078000, "ZEL", "ALL", ""),
                                   item_v3(s, 7078000, "ALL", "R1", "Dipole \u00e9t\u00e9")),
    "mime_descriptions": lambda s: (s.writeQString("yagi"), s.writeQString("40m")),
}

VERSIONS = {"4.0": QDataStream.Version.Qt_4_0, "default": None}

for name, write in FORMS.items():
    for label, version in VERSIONS.items():
        data = QByteArray()
        stream = QDataStream(data, QIODevice.OpenModeFlag.WriteOnly)
        if version is not None:
            stream.setVersion(version)
        write(stream)
        print(name, label, bytes(data).hex())
