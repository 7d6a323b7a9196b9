/*
 * Presents the samples of a RIFF/WAVE file as a device whose position 0 is the first sample byte,
 * and keeps the header values, the "bext" extension and the INFO texts in memory beside them.
 * Opening ends in openCommon(), which walks an existing header or writes a new one and then seeks
 * to the start. Seeks are shifted by data_offset_, which the header code sets. The sizes in the
 * header are not kept current while samples are written; close() stores them and appends the
 * extension and texts behind the samples.
 */
#include "BWFFile.h"

#include <QFile>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {
// Four id characters and a 32-bit content size; that size does not count these 8 bytes.
constexpr qint64 kDescriptorSize = 8;
// Length of the header that write_header() produces: 12 bytes up to "WAVE", 8 + 16 for "fmt " and
// 8 for the "data" descriptor.
constexpr qint64 kMinimalDataOffset = 44;
constexpr int kBextFixedSize = 602;
constexpr qint64 kMoveBlock = 32768;

// Offsets within the "bext" chunk.
enum BextOffset : int {
    // From here to the last loudness field, each offset is the one before plus that field's width,
    // such as 320 + 10 = 330 for the time. The accessors repeat these widths, so both must change
    // together. Bytes 422 to 601 have no accessor and stay as loaded, or zero.
    kDescription = 0,
    kOriginator = 256,
    kOriginatorReference = 288,
    kOriginationDate = 320,
    kOriginationTime = 330,
    kTimeReference = 338,
    kVersion = 346,
    kUmid = 348,
    kLoudnessValue = 412,
    kLoudnessRange = 414,
    kMaxTruePeakLevel = 416,
    kMaxMomentaryLoudness = 418,
    kMaxShortTermLoudness = 420,
    kCodingHistory = 602,
};

using Id = std::array<char, 4>;

// Compares exactly four bytes, so s must include the blank of a short id, as in "fmt ".
bool idIs(Id const &id, char const *s) { return std::memcmp(id.data(), s, 4) == 0; }

// Bytes per sample of a sample type as stored in "fmt " (0 when unknown).
int storedBytes(QAudioFormat::SampleFormat f)
{
    switch (f) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return 4;
    default:
        return 0;
    }
}

// A field filled to its full width has no NUL and comes back whole; "ab" padded with zeros comes
// back as two characters.
QByteArray textUpToNul(QByteArray const &field)
{
    const auto nul = field.indexOf('\0');
    return nul < 0 ? field : field.left(nul);
}
} // namespace

// Holds the file and what was parsed from it or will be written to it. A negative data_offset_
// means there is no usable header and keeps update_header() away from the file. A negative
// data_size_ means the samples run to the end of the file.
class BWFFile::impl
{
public:
    impl(QAudioFormat const &format) : format_{format} {}
    impl(QAudioFormat const &format, QString const &name) : format_{format}, file_{name} {}
    impl(QAudioFormat const &format, QString const &name, InfoDictionary const &dict)
        : format_{format}, file_{name}, info_{dict}
    {}

    bool read_header();
    bool read_header_walk();
    bool write_header();
    bool update_header();
    bool initialize(BWFFile *self, OpenMode mode);

    // Extension helpers: reads go through a zero-padded view, writes create the extension.
    QByteArray &bext();
    QByteArray bextField(int offset, int width) const;
    void setBextField(int offset, QByteArray const &value, int width);
    template <typename T>
    T bextNumber(int offset) const
    {
        const QByteArray b = bextField(offset, int(sizeof(T)));
        return qFromLittleEndian<T>(b.constData());
    }
    template <typename T>
    void setBextNumber(int offset, T value)
    {
        char b[sizeof(T)];
        qToLittleEndian<T>(value, b);
        setBextField(offset, QByteArray(b, sizeof(T)), int(sizeof(T)));
    }

    // A short read counts as failure, so a truncated file ends the header walk.
    bool readExact(char *into, qint64 n) { return file_.read(into, n) == n; }
    bool readDescriptor(Id &id, quint32 &size);
    // Depends on big_endian_, which the walk sets from the first four bytes of the file.
    quint32 toHost(char const *p) const
    {
        return big_endian_ ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    quint16 toHost16(char const *p) const
    {
        return big_endian_ ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    bool parseFormat(char const *fmt);
    QByteArray formatBytes() const;
    bool writeDescriptor(char const *id, quint32 size);
    bool writeAll(QByteArray const &bytes) { return file_.write(bytes) == bytes.size(); }
    qint64 remaining() const { return file_.size() - file_.pos(); }
    // Without a recorded size, a file of 144 bytes with its data at 44 holds 100 bytes of samples.
    // This is right only while nothing has been appended behind them.
    qint64 dataSize() const { return data_size_ >= 0 ? data_size_ : file_.size() - data_offset_; }

    QAudioFormat format_;
    QFile file_;
    QByteArray bext_;
    InfoDictionary info_;
    qint64 data_offset_ = -1;
    qint64 data_size_ = -1;
    // Width as stored in the file, which format_ cannot express for 24 bits; zero until a "fmt "
    // chunk has been parsed.
    quint16 bits_per_sample_ = 0;
    quint16 block_align_ = 0;
    bool big_endian_ = false;
    FileError error_ = QFileDevice::NoError;
};

bool BWFFile::impl::readDescriptor(Id &id, quint32 &size)
{
    char d[kDescriptorSize];
    if (!readExact(d, kDescriptorSize))
        return false;
    std::memcpy(id.data(), d, 4);
    size = toHost(d + 4);
    return true;
}

// Needs 16 bytes at fmt. Members change only after every check has passed, so a refused chunk
// leaves format_ as it was. The byte rate at offset 8 is not looked at.
bool BWFFile::impl::parseFormat(char const *fmt)
{
    const quint16 tag = toHost16(fmt);
    const quint16 channels = toHost16(fmt + 2);
    const quint32 rate = toHost(fmt + 4);
    const quint16 align = toHost16(fmt + 12);
    const quint16 bits = toHost16(fmt + 14);
    if (tag != 0 && tag != 1 && tag != 3)
        return false;
    if (tag == 3 && bits != 32)
        return false;
    QAudioFormat::SampleFormat sample;
    switch (bits) {
    case 8:
        sample = QAudioFormat::UInt8;
        break;
    case 16:
        sample = QAudioFormat::Int16;
        break;
    case 24:
        // QAudioFormat has no 24-bit type. The format says Int32 although a sample takes three
        // bytes in the file, so readers must consult bitsPerSample().
        sample = QAudioFormat::Int32;
        break;
    case 32:
        sample = tag == 3 ? QAudioFormat::Float : QAudioFormat::Int32;
        break;
    default:
        return false;
    }
    // storedBytes() would give four bytes for the 24-bit case. Two channels of 24 bits need an
    // align of 6, two of 16 bits an align of 4.
    const int width = bits == 24 ? 3 : storedBytes(sample);
    if (align != channels * width)
        return false;
    format_.setSampleFormat(sample);
    format_.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    format_.setChannelCount(channels);
    format_.setSampleRate(int(rate));
    bits_per_sample_ = bits;
    block_align_ = align;
    return true;
}

// The walk may have set offset and size before it meets a broken chunk further on. Both are
// cleared on failure, because openCommon() takes a non-negative data_offset_ as a header to keep.
bool BWFFile::impl::read_header()
{
    if (read_header_walk())
        return true;
    data_offset_ = -1;
    data_size_ = -1;
    return false;
}

// Goes from chunk to chunk by their sizes and passes over unknown ids. It needs read access, so a
// file opened only for writing fails here and gets a new header.
bool BWFFile::impl::read_header_walk()
{
    data_offset_ = -1;
    data_size_ = -1;
    big_endian_ = false;
    if (!(file_.openMode() & QIODevice::ReadOnly) || !file_.seek(0))
        return false;

    Id id;
    quint32 topSize;
    char d[kDescriptorSize];
    if (!readExact(d, kDescriptorSize))
        return false;
    // The first descriptor is taken apart by hand, because its id decides the byte order in which
    // its own size and the later header numbers are read.
    std::memcpy(id.data(), d, 4);
    big_endian_ = idIs(id, "RIFX");
    topSize = toHost(d + 4);
    if (!idIs(id, "RIFF") && !idIs(id, "RIFX"))
        return false;
    char form[4];
    if (!readExact(form, 4))
        return false;
    if (std::memcmp(form, "WAVE", 4) != 0)
        return false;

    bool sawData = false;
    qint64 pos = 12;
    // The top size leaves out the first 8 bytes, so the content ends at topSize + 8. The bound is
    // one lower, which keeps a single last byte from being taken for a chunk. With a size of 36
    // the walk stops at 44.
    const qint64 topEnd = qint64(topSize) + 7;
    while (pos < topEnd) {
        if (!file_.seek(pos))
            return false;
        quint32 size;
        if (!readDescriptor(id, size))
            return false;
        const qint64 content = pos + kDescriptorSize;
        // Content sizes are checked against what the file holds before anything is read.
        if (idIs(id, "bext")) {
            // remaining() counts from behind the descriptor just read. A damaged size is thus
            // refused before it can cause a huge allocation.
            if (qint64(size) > remaining())
                return false;
            QByteArray ext(qsizetype(size), Qt::Uninitialized);
            if (!readExact(ext.data(), size))
                return false;
            bext_ = ext;
        } else if (idIs(id, "data")) {
            if (qint64(size) > remaining())
                return false;
            // The recorded size keeps chunks that follow the samples from being read as sound.
            data_size_ = size;
            data_offset_ = content;
            sawData = true;
        } else if (idIs(id, "LIST")) {
            char type[4];
            if (!readExact(type, 4))
                return false;
            if (std::memcmp(type, "INFO", 4) == 0) {
                qint64 entry = content + 4;
                // The same kind of bound as for the whole file, one byte short of the end of the
                // list.
                const qint64 listEnd = pos + qint64(size) + 7;
                while (entry < listEnd) {
                    if (!file_.seek(entry))
                        return false;
                    Id key;
                    quint32 len;
                    if (!readDescriptor(key, len))
                        return false;
                    if (qint64(len) > remaining())
                        return false;
                    QByteArray text(qsizetype(len), Qt::Uninitialized);
                    if (!readExact(text.data(), len))
                        return false;
                    // An id that occurs twice keeps its last text.
                    info_[key] = text;
                    // Entries start at even offsets, and the pad byte is not part of the size: a
                    // text of 5 bytes moves on by 8 + 6 = 14.
                    entry += kDescriptorSize + ((qint64(len) + 1) & ~qint64(1));
                }
            }
        } else if (idIs(id, "fmt ")) {
            // A longer chunk is accepted; what follows its first 16 bytes is passed over.
            if (size < 16)
                return false;
            char fmt[16];
            if (!readExact(fmt, 16))
                return false;
            if (!parseFormat(fmt))
                return false;
        }
        // Computed from the chunk's start rather than the file position, so it does not matter how
        // much of the content was read.
        pos = content + ((qint64(size) + 1) & ~qint64(1));
    }
    if (!sawData)
        return false;
    return file_.seek(data_offset_);
}

// Little-endian like writeDescriptor(). Int16 stereo at 48 kHz gives tag 1, 2 channels, rate
// 48000, 192000 bytes per second, align 4 and 16 bits.
QByteArray BWFFile::impl::formatBytes() const
{
    const auto sample = format_.sampleFormat();
    const int width = storedBytes(sample);
    char b[16];
    qToLittleEndian<quint16>(sample == QAudioFormat::Float ? 3 : 1, b);
    qToLittleEndian<quint16>(quint16(format_.channelCount()), b + 2);
    qToLittleEndian<quint32>(quint32(format_.sampleRate()), b + 4);
    // The duration is in microseconds, so this asks for the bytes of one second.
    qToLittleEndian<quint32>(quint32(std::max<qint32>(0, format_.bytesForDuration(1'000'000))), b + 8);
    qToLittleEndian<quint16>(quint16(format_.channelCount() * width), b + 12);
    qToLittleEndian<quint16>(quint16(width * 8), b + 14);
    return QByteArray(b, 16);
}

bool BWFFile::impl::writeDescriptor(char const *id, quint32 size)
{
    char d[kDescriptorSize];
    std::memcpy(d, id, 4);
    qToLittleEndian<quint32>(size, d + 4);
    return file_.write(d, kDescriptorSize) == kDescriptorSize;
}

// Writes both sizes as 0; update_header() fills them in at close. data_offset_ changes only on
// success but data_size_ at once, which is why reset() puts both back after a failure.
bool BWFFile::impl::write_header()
{
    data_size_ = -1;
    if (!(file_.openMode() & QIODevice::WriteOnly) || !file_.seek(0))
        return false;
    if (!writeDescriptor("RIFF", 0) || !writeAll("WAVE") || !writeDescriptor("fmt ", 16) || !writeAll(formatBytes()) ||
        !writeDescriptor("data", 0))
        return false;
    data_offset_ = file_.pos();
    // The flag may still be set from a failed walk over the old content.
    big_endian_ = false;
    return true;
}

// The order matters: the sample size is taken first, then extension and texts are appended, and
// the RIFF size is written last, when the length is known. Without a header or write access the
// file is left alone.
bool BWFFile::impl::update_header()
{
    if (data_offset_ < 0 || !(file_.openMode() & QIODevice::WriteOnly))
        return false;
    const qint64 position = file_.pos();
    // Must be read before anything is appended, since dataSize() may count up to the end of the
    // file.
    const qint64 size = dataSize();
    if (!file_.seek(data_offset_ - kDescriptorSize) || !writeDescriptor("data", quint32(size)))
        return false;

    // Moves to the end of the file and adds a zero if its length is odd. With 3 bytes of samples
    // at 44 the file ends at 47, so the next chunk starts at 48, where the walk will look for it.
    auto padToEven = [this]() {
        if (!file_.seek(file_.size()))
            return false;
        if (file_.size() % 2)
            return file_.write("\0", 1) == 1;
        return true;
    };
    if (!bext_.isEmpty()) {
        if (!padToEven() || !writeDescriptor("bext", quint32(bext_.size())) || !writeAll(bext_))
            return false;
    }
    if (!info_.isEmpty()) {
        if (!padToEven())
            return false;
        // Remembered because the list's size is known only after its entries; until then the
        // descriptor holds 0.
        const qint64 listStart = file_.pos();
        if (!writeDescriptor("LIST", 0) || !writeAll("INFO"))
            return false;
        for (auto it = info_.constBegin(); it != info_.constEnd(); ++it) {
            if (!padToEven())
                return false;
            char id[4];
            // NULs in a short id become blanks, the usual padding of chunk ids.
            for (int i = 0; i < 4; ++i)
                id[i] = it.key()[i] ? it.key()[i] : ' ';
            if (!writeDescriptor(id, quint32(it.value().size() + 1)) || !writeAll(it.value()) ||
                file_.write("\0", 1) != 1)
                return false;
        }
        const qint64 end = file_.pos();
        // A single entry with the text "abc" takes 8 + 3 + 1 bytes; with the 4 of "INFO" the list
        // size becomes 16.
        if (!file_.seek(listStart) || !writeDescriptor("LIST", quint32(end - listStart - kDescriptorSize)))
            return false;
    }
    const qint64 length = file_.size();
    if (length % 2 && file_.seek(length))
        file_.write("\0", 1);
    if (!file_.seek(0) || !writeDescriptor("RIFF", quint32(length - kDescriptorSize)))
        return false;
    return file_.seek(position);
}

// Must run after QIODevice::open(), as the base class refuses to seek a closed device. Using the
// device's own seek() sets its position and that of file_ together.
bool BWFFile::impl::initialize(BWFFile *self, OpenMode mode)
{
    bool ok;
    if (mode & QIODevice::Append)
        ok = self->seek(file_.size() - data_offset_);
    else
        ok = self->seek(0);
    if (!ok) {
        if (file_.error() != QFileDevice::NoError) {
            self->setErrorString(file_.errorString());
        } else {
            error_ = QFileDevice::WriteError;
            self->setErrorString("Unable to initialize file header");
        }
    }
    return ok;
}

// The first call creates the extension with the current UTC date and time and a new UUID at bytes
// 16 to 31 of the UMID field. Setting any one field therefore adds a whole "bext" chunk to the
// file at close.
QByteArray &BWFFile::impl::bext()
{
    if (bext_.isEmpty()) {
        bext_ = QByteArray(kBextFixedSize, '\0');
        const auto now = QDateTime::currentDateTimeUtc();
        const QByteArray date = now.date().toString("yyyy-MM-dd").toLatin1();
        const QByteArray time = now.time().toString("hh-mm-ss").toLatin1();
        std::memcpy(bext_.data() + kOriginationDate, date.constData(), size_t(std::min<qsizetype>(10, date.size())));
        std::memcpy(bext_.data() + kOriginationTime, time.constData(), size_t(std::min<qsizetype>(8, time.size())));
        const QByteArray uuid = QUuid::createUuid().toRfc4122();
        std::memcpy(bext_.data() + kUmid + 16, uuid.constData(), 16);
    } else if (bext_.size() < kBextFixedSize) {
        // A short extension loaded from a file is filled up with zeros, so that setters can write
        // every fixed field within the array.
        bext_.append(QByteArray(kBextFixedSize - bext_.size(), '\0'));
    }
    return bext_;
}

// Does not create or grow the extension, so calling a getter cannot add a chunk to the file.
QByteArray BWFFile::impl::bextField(int offset, int width) const
{
    QByteArray field(width, '\0');
    if (offset < bext_.size())
        std::memcpy(field.data(), bext_.constData() + offset,
                    size_t(std::min<qsizetype>(width, bext_.size() - offset)));
    return field;
}

// Clears the whole field first, so no tail of a longer old value stays behind. A value longer than
// width is cut and then has no closing NUL. offset + width must stay within the 602 fixed bytes.
void BWFFile::impl::setBextField(int offset, QByteArray const &value, int width)
{
    QByteArray &ext = bext();
    std::memset(ext.data() + offset, 0, size_t(width));
    std::memcpy(ext.data() + offset, value.constData(), size_t(std::min<qsizetype>(width, value.size())));
}

// ----------------------------------------------------------------------------------------

BWFFile::BWFFile(QAudioFormat const &format, QObject *parent) : QIODevice(parent), m_{format} {}

BWFFile::BWFFile(QAudioFormat const &format, QString const &name, QObject *parent) : QIODevice(parent), m_{format, name}
{}

BWFFile::BWFFile(QAudioFormat const &format, QString const &name, InfoDictionary const &dict, QObject *parent)
    : QIODevice(parent), m_{format, name, dict}
{}

BWFFile::~BWFFile()
{
    // The final sizes and the appended chunks reach the file only through close().
    if (isOpen())
        close();
}

// Common end of the open() methods, entered with file_ already opened or failed. If a step fails,
// everything is closed again.
bool BWFFile::openCommon(bool fileOpened, OpenMode mode)
{
    bool ok = true;
    // The order of the branches counts: read_header() runs first, a big-endian file stops there, a
    // file without a usable header gets a new one, and the cut behind the header comes last. A
    // little-endian header that was read stays, along with its format, extension and texts.
    if (mode & QIODevice::WriteOnly) {
        if (!fileOpened) {
            setErrorString(m_->file_.errorString());
            ok = false;
        } else if (m_->read_header() && m_->big_endian_) {
            // Headers are only written little-endian: a big-endian file is not rewritten.
            m_->error_ = QFileDevice::WriteError;
            setErrorString("Unable to update file header");
            m_->data_offset_ = -1; // leave the file as it is
            ok = false;
        } else if (m_->data_offset_ < 0 && !m_->write_header()) {
            if (m_->file_.error() != QFileDevice::NoError) {
                setErrorString(m_->file_.errorString());
            } else {
                m_->error_ = QFileDevice::WriteError;
                setErrorString("Unable to update file header");
            }
            ok = false;
        } else if (!m_->file_.resize(m_->data_offset_)) {
            setErrorString(m_->file_.errorString());
            ok = false;
        } else {
            // The file now ends right behind its header, without old samples or trailing chunks.
            // From here on its length alone tells the size of the samples.
            m_->data_size_ = -1;
        }
    } else {
        if (!fileOpened) {
            setErrorString(m_->file_.errorString());
            ok = false;
        } else if (!m_->read_header()) {
            if (m_->file_.error() != QFileDevice::NoError) {
                setErrorString(m_->file_.errorString());
            } else {
                m_->error_ = QFileDevice::ReadError;
                setErrorString("Unable to read file header");
            }
            ok = false;
        }
    }
    // Unbuffered keeps pos() and the position of file_ in step; a buffer would make the base class
    // read ahead.
    if (ok)
        ok = QIODevice::open(mode | QIODevice::Unbuffered);
    if (ok)
        ok = m_->initialize(this, mode);
    if (!ok)
        close();
    return ok;
}

bool BWFFile::open(OpenMode mode)
{
    // The file is opened without Text, since translating line ends there would change sample
    // bytes.
    const bool opened = m_->file_.open(mode & ~QIODevice::Text);
    return openCommon(opened, mode);
}

bool BWFFile::open(FILE *fh, OpenMode mode, FileHandleFlags flags)
{
    // WriteOnly alone is refused before the handle is used; ReadWrite passes.
    if (!(mode & QIODevice::ReadOnly)) {
        m_->error_ = QFileDevice::OpenError;
        setErrorString("Read or read/write access must be specified");
        return false;
    }
    const bool opened = m_->file_.open(fh, mode & ~QIODevice::Text, flags);
    return openCommon(opened, mode);
}

bool BWFFile::open(int fd, OpenMode mode, FileHandleFlags flags)
{
    if (!(mode & QIODevice::ReadOnly)) {
        m_->error_ = QFileDevice::OpenError;
        setErrorString("Read or read/write access must be specified");
        return false;
    }
    const bool opened = m_->file_.open(fd, mode & ~QIODevice::Text, flags);
    return openCommon(opened, mode);
}

bool BWFFile::isSequential() const { return m_->file_.isSequential(); }

// The header is updated while file_ is still open. The two checks are separate because a failed
// open() can leave file_ open while the device itself is not.
void BWFFile::close()
{
    if (isOpen())
        QIODevice::close();
    if (m_->file_.isOpen()) {
        m_->update_header();
        m_->file_.close();
    }
}

qint64 BWFFile::size() const { return m_->dataSize(); }

// Position 0 is byte data_offset_ of the file. The base class is told as well, because readData()
// goes by pos().
bool BWFFile::seek(qint64 pos)
{
    if (pos < 0) {
        m_->error_ = QFileDevice::PositionError;
        setErrorString("Attempt to seek before beginning of data");
        return false;
    }
    QIODevice::seek(pos);
    if (!m_->file_.seek(m_->data_offset_ + pos)) {
        setErrorString(m_->file_.errorString());
        return false;
    }
    return true;
}

// Drops the extension, the texts and other chunks and keeps the samples, moving them down if the
// header is longer than the minimal one.
bool BWFFile::reset()
{
    if (!m_->file_.isOpen()) {
        m_->error_ = QFileDevice::WriteError;
        setErrorString("File not open");
        return false;
    }
    m_->info_.clear();
    m_->bext_.clear();
    // Offset and size are saved here because write_header() overwrites both.
    const qint64 size = m_->dataSize();
    const qint64 oldOffset = m_->data_offset_;
    if (oldOffset > kMinimalDataOffset) {
        if (!m_->write_header()) {
            if (m_->file_.error() != QFileDevice::NoError) {
                setErrorString(m_->file_.errorString());
            } else {
                m_->error_ = QFileDevice::WriteError;
                setErrorString("Unable to update file header");
            }
            m_->data_offset_ = oldOffset;
            m_->data_size_ = size;
            return false;
        }
        QByteArray block;
        // The samples move towards the start, so working upwards never overwrites bytes still to
        // be read. With old data at 900, the first block is read from 900 to 33667 and written
        // from 44 to 32811.
        for (qint64 moved = 0; moved < size;) {
            if (!m_->file_.seek(oldOffset + moved)) {
                setErrorString(m_->file_.errorString());
                return false;
            }
            block = m_->file_.read(std::min(kMoveBlock, size - moved));
            // The file holds less than the expected size; without this exit the loop would not
            // end.
            if (block.isEmpty()) {
                setErrorString(m_->file_.errorString());
                return false;
            }
            if (!m_->file_.seek(m_->data_offset_ + moved) || !m_->writeAll(block)) {
                setErrorString(m_->file_.errorString());
                return false;
            }
            moved += block.size();
        }
    }
    m_->data_size_ = size;
    // Cuts off the remains of the old samples and any chunks behind them.
    if (!m_->file_.resize(m_->data_offset_ + size)) {
        setErrorString(m_->file_.errorString());
        return false;
    }
    // The base class ends in seek(0), which brings both positions to the first sample.
    return QIODevice::reset();
}

// n counts sample bytes without the header. A position beyond the new end is pulled back first.
bool BWFFile::resize(qint64 n)
{
    if (pos() > n)
        seek(n);
    const qint64 oldLength = m_->file_.size();
    const bool ok = m_->file_.resize(m_->data_offset_ + n);
    if (m_->data_size_ >= 0) {
        // Bytes of old trailing chunks that now fall within the samples would be heard as noise,
        // so they are zeroed. With data at 44, 100 recorded bytes, an old length of 200 and n =
        // 120, z is 164 - 44 - 100 = 20.
        const qint64 z = std::min(m_->file_.size(), oldLength) - m_->data_offset_ - m_->data_size_;
        if (z > 0) {
            const qint64 position = m_->file_.pos();
            if (m_->file_.seek(m_->data_offset_ + m_->data_size_))
                m_->file_.write(QByteArray(qsizetype(z), '\0'));
            m_->file_.seek(position);
        }
        // The file was cut or grown to fit, so its length gives the size again.
        m_->data_size_ = -1;
    }
    return ok;
}

qint64 BWFFile::readData(char *data, qint64 maxSize)
{
    // The device's content ends with the sample data, not with the file.
    if (m_->data_size_ >= 0)
        maxSize = std::min(maxSize, std::max<qint64>(0, m_->data_size_ - pos()));
    // With 10 bytes of samples and pos() at 8, a request for 4 is cut to 2, and the next one ends
    // here.
    if (maxSize == 0)
        return 0;
    return m_->file_.read(data, maxSize);
}

qint64 BWFFile::writeData(char const *data, qint64 maxSize)
{
    // Asked before the write, which moves the end. Samples added at the end make a recorded size
    // too small, so it is dropped and the file length counts instead.
    const bool atEndOfData = atEnd();
    const qint64 written = m_->file_.write(data, maxSize);
    if (written > 0 && atEndOfData)
        m_->data_size_ = -1;
    return written;
}

QAudioFormat const &BWFFile::format() const { return m_->format_; }

// Gives access to the dictionary itself: changes made before close() are written with the header,
// and reset() empties it.
BWFFile::InfoDictionary &BWFFile::list_info() { return m_->info_; }

quint16 BWFFile::bitsPerSample() const { return m_->bits_per_sample_; }

quint16 BWFFile::blockAlign() const { return m_->block_align_; }

bool BWFFile::bigEndian() const { return m_->big_endian_; }

// Extension accessors -----------------------------------------------------------------

QByteArray BWFFile::bext_description() const { return textUpToNul(m_->bextField(kDescription, 256)); }

void BWFFile::bext_description(QByteArray const &v) { m_->setBextField(kDescription, v, 256); }

QByteArray BWFFile::bext_originator() const { return textUpToNul(m_->bextField(kOriginator, 32)); }

void BWFFile::bext_originator(QByteArray const &v) { m_->setBextField(kOriginator, v, 32); }

QByteArray BWFFile::bext_originator_reference() const { return textUpToNul(m_->bextField(kOriginatorReference, 32)); }

void BWFFile::bext_originator_reference(QByteArray const &v) { m_->setBextField(kOriginatorReference, v, 32); }

QDateTime BWFFile::bext_origination_date_time() const
{
    // Without an extension the result is a null date; text that does not parse gives an invalid
    // one.
    if (m_->bext_.isEmpty())
        return {};
    const QString date = QString::fromLatin1(textUpToNul(m_->bextField(kOriginationDate, 10)));
    const QString time = QString::fromLatin1(textUpToNul(m_->bextField(kOriginationTime, 8)));
    return QDateTime(QDate::fromString(date, "yyyy-MM-dd"), QTime::fromString(time, "hh-mm-ss"), Qt::UTC);
}

// Stores the clock reading of dt without conversion, while the getter reads it as UTC, so dt
// should be in UTC.
void BWFFile::bext_origination_date_time(QDateTime const &dt)
{
    m_->setBextField(kOriginationDate, dt.date().toString("yyyy-MM-dd").toLatin1(), 10);
    m_->setBextField(kOriginationTime, dt.time().toString("hh-mm-ss").toLatin1(), 8);
}

quint64 BWFFile::bext_time_reference() const
{
    // Stored as two 32-bit halves, the low one first: 2 followed by 1 reads as 0x100000002.
    const quint64 low = m_->bextNumber<quint32>(kTimeReference);
    const quint64 high = m_->bextNumber<quint32>(kTimeReference + 4);
    return (high << 32) | low;
}

void BWFFile::bext_time_reference(quint64 v)
{
    m_->setBextNumber<quint32>(kTimeReference, quint32(v & 0xffffffffu));
    m_->setBextNumber<quint32>(kTimeReference + 4, quint32(v >> 32));
}

BWFFile::BextVersion BWFFile::bext_version() const { return BextVersion(m_->bextNumber<quint16>(kVersion)); }

void BWFFile::bext_version(BextVersion v) { m_->setBextNumber<quint16>(kVersion, quint16(v)); }

BWFFile::UMID BWFFile::bext_umid() const
{
    UMID umid{};
    const QByteArray b = m_->bextField(kUmid, 64);
    // Copies umid.size() bytes out of a 64-byte field, so UMID must not be larger than that.
    std::memcpy(umid.data(), b.constData(), umid.size());
    return umid;
}

void BWFFile::bext_umid(UMID const &umid)
{
    m_->setBextField(kUmid, QByteArray(reinterpret_cast<char const *>(umid.data()), qsizetype(umid.size())), 64);
}

quint16 BWFFile::bext_loudness_value() const { return m_->bextNumber<quint16>(kLoudnessValue); }

void BWFFile::bext_loudness_value(quint16 v) { m_->setBextNumber<quint16>(kLoudnessValue, v); }

quint16 BWFFile::bext_loudness_range() const { return m_->bextNumber<quint16>(kLoudnessRange); }

void BWFFile::bext_loudness_range(quint16 v) { m_->setBextNumber<quint16>(kLoudnessRange, v); }

quint16 BWFFile::bext_max_true_peak_level() const { return m_->bextNumber<quint16>(kMaxTruePeakLevel); }

void BWFFile::bext_max_true_peak_level(quint16 v) { m_->setBextNumber<quint16>(kMaxTruePeakLevel, v); }

quint16 BWFFile::bext_max_momentary_loudness() const { return m_->bextNumber<quint16>(kMaxMomentaryLoudness); }

void BWFFile::bext_max_momentary_loudness(quint16 v) { m_->setBextNumber<quint16>(kMaxMomentaryLoudness, v); }

quint16 BWFFile::bext_max_short_term_loudness() const { return m_->bextNumber<quint16>(kMaxShortTermLoudness); }

void BWFFile::bext_max_short_term_loudness(quint16 v) { m_->setBextNumber<quint16>(kMaxShortTermLoudness, v); }

QByteArray BWFFile::bext_coding_history() const
{
    // An extension of exactly 602 bytes or fewer has no history.
    if (m_->bext_.size() <= kCodingHistory)
        return {};
    return m_->bext_.mid(kCodingHistory);
}

void BWFFile::bext_coding_history(QByteArray const &v)
{
    const QByteArray text = textUpToNul(v);
    // bext() has to come first, so that the fixed bytes exist. The resize then also cuts off an
    // older, longer history.
    QByteArray &ext = m_->bext();
    ext.resize(kCodingHistory + text.size());
    std::memcpy(ext.data() + kCodingHistory, text.constData(), size_t(text.size()));
}

// File forwarders -----------------------------------------------------------------------

BWFFile::FileError BWFFile::error() const
{
    // An error found by this class hides that of the file until unsetError() clears both.
    return m_->error_ != QFileDevice::NoError ? m_->error_ : m_->file_.error();
}

void BWFFile::unsetError()
{
    m_->error_ = QFileDevice::NoError;
    m_->file_.unsetError();
}

bool BWFFile::copy(QString const &newName)
{
    // Closing first puts the final sizes and appended chunks into the file before it is copied.
    // The device stays closed afterwards.
    close();
    return m_->file_.copy(newName);
}

bool BWFFile::exists() const { return m_->file_.exists(); }

bool BWFFile::link(QString const &linkName) { return m_->file_.link(linkName); }

bool BWFFile::remove()
{
    close();
    return m_->file_.remove();
}

bool BWFFile::rename(QString const &newName)
{
    // The device is closed from here on and must be opened again under the new name.
    close();
    return m_->file_.rename(newName);
}

void BWFFile::setFileName(QString const &name) { m_->file_.setFileName(name); }

QString BWFFile::fileName() const { return m_->file_.fileName(); }

QString BWFFile::symLinkTarget() const { return m_->file_.symLinkTarget(); }

BWFFile::Permissions BWFFile::permissions() const { return m_->file_.permissions(); }

bool BWFFile::setPermissions(Permissions p)
{
    const bool ok = m_->file_.setPermissions(p);
    if (!ok)
        setErrorString(m_->file_.errorString());
    return ok;
}

bool BWFFile::flush()
{
    // Only passes on what file_ has buffered; the sizes in the header still wait for close().
    const bool ok = m_->file_.flush();
    if (!ok)
        setErrorString(m_->file_.errorString());
    return ok;
}

int BWFFile::handle() const
{
    const int h = m_->file_.handle();
    // Setting the error string is not const, hence the cast.
    if (h < 0)
        const_cast<BWFFile *>(this)->setErrorString(m_->file_.errorString());
    return h;
}

uchar *BWFFile::map(qint64 offset, qint64 size, MemoryMapFlags flags)
{
    // offset counts from the first sample, as in seek(), so the header is not reachable with
    // offsets from 0 up.
    uchar *p = m_->file_.map(m_->data_offset_ + offset, size, flags);
    if (!p)
        setErrorString(m_->file_.errorString());
    return p;
}

bool BWFFile::unmap(uchar *address)
{
    // address must be the pointer that map() returned.
    const bool ok = m_->file_.unmap(address);
    if (!ok)
        setErrorString(m_->file_.errorString());
    return ok;
}
