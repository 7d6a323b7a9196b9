#!/usr/bin/env python3
"""An independent reader and writer of working-frequency files (".qrg") on PyQt6's QDataStream.

  qrg_peer.py write DIR   writes the fixture files into DIR
  qrg_peer.py read FILE   prints the file as JSON: magic, version, items (frequency, mode,
                          region, description or null), and the bytes left after the list
"""
import json
import sys

from PyQt6.QtCore import QByteArray, QDataStream, QFile, QIODeviceBase

MAGIC = 0xADBCCBDB


def stream_on(array):
    stream = QDataStream(array, QIODeviceBase.OpenModeFlag.WriteOnly)
    stream.setVersion(QDataStream.Version.Qt_6_4)
    return stream


def name(s, text):
    # an enumerator name: a counted byte string that includes its terminating zero
    s.writeBytes(text.encode('ascii') + b'\0')


def description(s, text):
    if text is None:
        s.writeUInt32(0xFFFFFFFF)  # the null text
    else:
        s.writeQString(text)


def item(s, frequency, mode, region, desc, with_description=True):
    s.writeInt64(frequency)
    name(s, mode)
    name(s, region)
    if with_description:
        description(s, desc)


V103_ITEMS = [
    (14078000, 'ZEL', 'ALL', '20m calling'),
    (7078000, 'ZEL', 'R1', None),
    (3578000, 'ALL', 'R2', 'Dipôle \u00e9t\u00e9 \u2191'),
    (28078000, 'FT99', 'R9', ''),  # names the enumerations lack read as ALL
]
V102_ITEMS = [(10130000, 'ZEL', 'R3'), (1843500, 'ALL', 'ALL')]


def file_with(version, items, with_description=True, count=None, extra=b''):
    array = QByteArray()
    s = stream_on(array)
    s.writeUInt32(MAGIC)
    s.writeInt32(version)
    s.writeUInt32(len(items) if count is None else count)
    for it in items:
        if with_description:
            item(s, *it)
        else:
            item(s, *it, None, with_description=False)
    return bytes(array) + extra


def write_fixtures(directory):
    files = {
        'v103.qrg': file_with(103, V103_ITEMS),
        'v102.qrg': file_with(102, V102_ITEMS, with_description=False),
        'v101.qrg': file_with(101, V103_ITEMS[:2]),
        'empty.qrg': file_with(103, []),
        'v104.qrg': file_with(104, V103_ITEMS),
        'vminus1.qrg': file_with(-1, V103_ITEMS),
        'magic.qrg': b'\xAD\xBC\xCB\xDC' + file_with(103, V103_ITEMS)[4:],
        'trailing.qrg': file_with(103, V103_ITEMS, extra=b'\0'),
        'truncated.qrg': file_with(103, V103_ITEMS)[:-3],
        'huge.qrg': file_with(103, V103_ITEMS[:1], count=0xFFFFFFF0),
        'huge102.qrg': file_with(102, V102_ITEMS, with_description=False, count=0x7FFFFFFF),
        'huge64.qrg': file_with(103, [], count=0xFFFFFFFE, extra=(1 << 62).to_bytes(8, 'big')),
        'badcount.qrg': file_with(103, [], count=0xFFFFFFFF),
        'longname.qrg': file_with(103, [], count=1, extra=(14078000).to_bytes(8, 'big') + b'\x7f\xff\xff\xff' + b'ZEL\0'),
    }
    for file_name, data in files.items():
        with open(f'{directory}/{file_name}', 'wb') as out:
            out.write(data)


def read_file(path):
    f = QFile(path)
    if not f.open(QIODeviceBase.OpenModeFlag.ReadOnly):
        raise SystemExit(f'cannot open {path}')
    data = f.readAll()
    s = QDataStream(data, QIODeviceBase.OpenModeFlag.ReadOnly)
    s.setVersion(QDataStream.Version.Qt_6_4)
    magic = s.readUInt32()
    version = s.readInt32()
    count = s.readUInt32()
    items = []
    for _ in range(count):
        frequency = s.readInt64()
        mode = s.readBytes().rstrip(b'\0').decode('ascii')
        region = s.readBytes().rstrip(b'\0').decode('ascii')
        entry = {'frequency': frequency, 'mode': mode, 'region': region}
        if version != 102:
            length = s.readUInt32()
            entry['description'] = None if length == 0xFFFFFFFF else s.readRawData(length).decode('utf-16-be')
        items.append(entry)
    left = 0
    while not s.atEnd():
        s.readUInt8()
        left += 1
    ok = s.status() == QDataStream.Status.Ok
    print(json.dumps({'magic': magic, 'version': version, 'items': items, 'left': left, 'ok': ok}))


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('write', 'read'):
        raise SystemExit(__doc__)
    if sys.argv[1] == 'write':
        write_fixtures(sys.argv[2])
    else:
        read_file(sys.argv[2])
