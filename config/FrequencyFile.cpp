// Reading and writing working-frequency files.
#include "FrequencyFile.h"

#include "qt_helpers.h"

#include <QBuffer>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QtEndian>

Q_LOGGING_CATEGORY(frequencyfile_zel, "frequencyfile.zel", QtWarningMsg)

namespace frequency_file {
namespace {

// Reader and writer both set this version, since a stream otherwise uses the default of the Qt it
// runs on.
constexpr auto stream_version = QDataStream::Qt_6_4;

// The smallest stored item: the 64-bit frequency, two empty enumerator names (a 32-bit length
// each) and, from version 103 on, a null description (its 32-bit length).
constexpr qint64 smallest_v2_item{8 + 4 + 4};
constexpr qint64 smallest_v3_item{8 + 4 + 4 + 4};

// Moves the device's position, which item_fits() restores at its end. The caller makes sure
// beforehand that four bytes are there.
quint32 read_u32(QIODevice &device, qint64 at)
{
    char raw[4];
    device.seek(at);
    device.read(raw, 4);
    return qFromBigEndian<quint32>(raw);
}

// Whether the item starting at the device's position fits in the bytes left, judged from the
// lengths it states; the position is kept.
bool item_fits(QIODevice &device, bool with_description)
{
    qint64 const start = device.pos();
    qint64 const end = device.size();
    qint64 at = start + 8;
    auto counted = [&](bool null_allowed) {
        // Also catches an item with fewer than 8 bytes left for its frequency, as at then already
        // lies past end.
        if (at + 4 > end)
            return false;
        quint32 const length = read_u32(device, at);
        at += 4;
        if (null_allowed && length == 0xFFFFFFFFu)
            return true;
        // The check above keeps end - at from being negative, so the cast is exact. With 10 bytes
        // left, a length of 10 passes and 11 is refused.
        if (length > quint64(end - at))
            return false;
        at += length;
        return true;
    };
    // The calls follow the stored order and each moves at past its field; && stops at the first
    // that does not fit, so no later length is read from a wrong place.
    bool const fits = counted(false) && counted(false) && (!with_description || counted(true));
    device.seek(start);
    return fits;
}

// The list's count in the QList form: 32 bits, or 0xFFFFFFFE followed by a 64-bit count;
// 0xFFFFFFFF is no count. Negative when there is none.
qint64 read_count(QDataStream &stream)
{
    quint32 short_count = 0;
    stream >> short_count;
    if (stream.status() != QDataStream::Ok || short_count == 0xFFFFFFFFu)
        return -1;
    if (short_count < 0xFFFFFFFEu)
        return short_count;
    // The 64-bit count is signed and may itself be negative; read_items() refuses that together
    // with the -1 used here for failure.
    qint64 long_count = 0;
    stream >> long_count;
    return stream.status() == QDataStream::Ok ? long_count : -1;
}

// StoredItem is the layout in the file and convert turns it into the current item. Items read
// before a failure stay in the list, so the caller has to clear it.
template <typename StoredItem, typename Convert>
bool read_items(QDataStream &stream, QIODevice &device, qint64 smallest, bool with_description,
                FrequencyList_v3::FrequencyItems &items, Convert convert)
{
    qint64 const count = read_count(stream);
    // Dividing the bytes left, rather than multiplying the count, cannot overflow. With 100 bytes
    // left and a smallest item of 20, a count of 5 passes and 6 is refused.
    if (count < 0 || count > (device.size() - device.pos()) / smallest) {
        qCWarning(frequencyfile_zel) << "refused item count" << count << "with" << device.size() - device.pos()
                                     << "bytes left";
        return false;
    }
    for (qint64 i = 0; i < count; ++i) {
        // Checked before the stream reads, because extracting a string allocates by its stated
        // length. Seeking beneath the stream works as QDataStream keeps no read buffer of its own.
        if (!item_fits(device, with_description))
            return false;
        StoredItem stored;
        stream >> stored;
        if (stream.status() != QDataStream::Ok)
            return false;
        items.append(convert(std::move(stored)));
    }
    return true;
}

} // namespace

ReadResult read(QIODevice &device)
{
    ReadResult result;
    QDataStream stream{&device};
    stream.setVersion(stream_version);
    quint32 file_magic = 0;
    stream >> file_magic;
    // A device with fewer than four bytes yields 0 here, so an empty file is reported as a wrong
    // magic number, not as corrupt.
    if (file_magic != magic) {
        result.failure = Failure::magic;
        return result;
    }
    qint32 file_version = 0;
    // If the version is cut off, it reads as 0 and passes the next check; the stream status then
    // leads to corrupt.
    stream >> file_version;
    // compared as an unsigned number, so that negative versions count as too new
    if (quint32(file_version) > quint32(version)) {
        result.failure = Failure::version;
        return result;
    }
    bool read_ok = false;
    if (stream.status() == QDataStream::Ok) {
        if (file_version == 102)
            read_ok = read_items<FrequencyList_v2::Item>(
                stream, device, smallest_v2_item, false, result.items, [](FrequencyList_v2::Item const &old) {
                    return FrequencyList_v3::Item{old.frequency_, old.mode_, old.region_, QString{}};
                });
        else
            read_ok = read_items<FrequencyList_v3::Item>(stream, device, smallest_v3_item, true, result.items,
                                                         [](FrequencyList_v3::Item &&item) { return item; });
    }
    // atEnd() refuses bytes after the last item. Clearing the list keeps a partly read file from
    // passing for a shorter one.
    if (!read_ok || stream.status() != QDataStream::Ok || !device.atEnd()) {
        result.items.clear();
        result.failure = Failure::corrupt;
    }
    return result;
}

ReadResult read_file(QString const &path)
{
    QFile file{path};
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(frequencyfile_zel) << "cannot open" << path << file.errorString();
        return {{}, Failure::open};
    }
    return read(file);
}

namespace {
void write_items(QDataStream &stream, FrequencyList_v3::FrequencyItems const &items)
{
    stream.setVersion(stream_version);
    // The constants' types fix the layout: 4 bytes of magic, 4 of version, then the list. An empty
    // list adds just a 4-byte zero count, giving 12 bytes that read() accepts as no items.
    stream << magic << version << items;
}
} // namespace

QByteArray encode(FrequencyList_v3::FrequencyItems const &items)
{
    QByteArray bytes;
    QBuffer buffer{&bytes};
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream{&buffer};
    write_items(stream, items);
    return bytes;
}

WriteResult write(QSaveFile &file, FrequencyList_v3::FrequencyItems const &items)
{
    QString error;
    // All bytes are encoded in memory before the save file is touched.
    if (commitWhole(file, encode(items), &error))
        return {};
    qCWarning(frequencyfile_zel) << "writing" << file.fileName() << "failed:" << error;
    return {Failure::write, error};
}

WriteResult write_file(QString const &path, FrequencyList_v3::FrequencyItems const &items)
{
    QSaveFile file{path};
    // Failing here is reported as open, while failures after this point come back from write() as
    // write.
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(frequencyfile_zel) << "cannot open" << path << "for writing:" << file.errorString();
        return {Failure::open, file.errorString()};
    }
    return write(file, items);
}

} // namespace frequency_file
