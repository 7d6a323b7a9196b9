/*
 * Checks BWFFile from both sides: headers built from chunks are written to a temporary directory
 * and opened, and files that BWFFile wrote are compared byte by byte and then read back. Writing
 * tests open, write samples, set metadata and close before they look at the disk, because the
 * layout is judged on the finished file. Positions and sizes given by BWFFile count from the first
 * sample byte, whereas offsets into loaded bytes count from the start of the file, where a minimal
 * header takes 44 bytes.
 */
#include "BWFFile.h"
#include "wav_fixtures.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace wavfix;

namespace {

using Id = std::array<char, 4>;
Id id(const char *s) { return {s[0], s[1], s[2], s[3]}; }

struct BWFFileTest : ::testing::Test
{
    QTemporaryDir dir;
    QString path(QString const &name = "t.wav") const { return dir.filePath(name); }

    // Returns the path so that a call can stand directly as a constructor argument. Failure is
    // reported with EXPECT_TRUE because the ASSERT macros do not compile in a function that
    // returns a value.
    QString write(QByteArray const &bytes, QString const &name = "t.wav")
    {
        EXPECT_TRUE(save(path(name), bytes));
        return path(name);
    }
};

// Twelve different bytes in rising order, so a swapped, shifted or shortened read shows up. They
// fill whole frames of 1, 2, 4 or 6 bytes, but one and a half frames of 8.
const QByteArray kSamples = QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);

} // namespace

TEST_F(BWFFileTest, FormatsThatAreRead)
{
    struct Case
    {
        quint16 tag, channels, bits;
        bool big;
        QAudioFormat::SampleFormat sample;
        // Bytes of one frame over all channels: two channels of 24 bits give 2 * 3 = 6, although
        // the samples are reported as Int32.
        quint16 align;
    };
    for (Case c : {
             Case{1, 1, 8, false, QAudioFormat::UInt8, 1}, Case{1, 2, 16, false, QAudioFormat::Int16, 4},
             Case{0, 1, 16, false, QAudioFormat::Int16, 2}, // tag 0 reads like 1
             Case{1, 2, 24, false, QAudioFormat::Int32, 6}, // 24 bits stay 3 bytes wide
             Case{1, 1, 32, false, QAudioFormat::Int32, 4}, Case{3, 2, 32, false, QAudioFormat::Float, 8},
             Case{1, 2, 16, true, QAudioFormat::Int16, 4}, // RIFX: fields swapped
         }) {
        const QString file = write(simple(c.tag, c.channels, 44100, c.bits, kSamples, c.big));
        BWFFile f(QAudioFormat{}, file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.bits << " " << f.errorString().toStdString();
        EXPECT_EQ(f.format().sampleFormat(), c.sample) << c.bits;
        EXPECT_EQ(f.format().channelCount(), c.channels);
        EXPECT_EQ(f.format().sampleRate(), 44100);
        EXPECT_EQ(f.format().channelConfig(), QAudioFormat::ChannelConfigUnknown);
        EXPECT_EQ(f.bitsPerSample(), c.bits);
        EXPECT_EQ(f.blockAlign(), c.align);
        EXPECT_EQ(f.bigEndian(), c.big);
        // The size is the stored byte count, not rounded to frames: the float case has 8-byte
        // frames and still reports all 12 bytes.
        EXPECT_EQ(f.size(), kSamples.size());
        EXPECT_EQ(f.pos(), 0);
        EXPECT_EQ(f.readAll(), kSamples) << "sample bytes as stored";
        EXPECT_TRUE(f.atEnd());
    }
}

// A header that is refused must fail the open with one fixed message, leave the device closed and
// change nothing on disk. A missing data chunk is refused, whereas a missing fmt chunk is accepted
// in a later test.
TEST_F(BWFFileTest, RejectedHeaders)
{
    const QByteArray fmt16 = chunk("fmt ", fmtContent(1, 1, 8000, 16));
    const QByteArray data = chunk("data", kSamples);
    auto wav = [](std::vector<QByteArray> chunks, qint64 top = -1) {
        Wav w;
        w.chunks = std::move(chunks);
        w.topSize = top;
        return w.bytes();
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Some values are wrong only in combination: two channels of 16 bits need an align of 4 and
    // get 2, one channel of 24 bits needs 3 and gets 4. The size cases claim more than is there,
    // such as 13 for 12 data bytes. The huge ones lie near the limits of 32-bit numbers, where
    // adding an offset could wrap round and slip past a bounds check.
    const std::vector<Case> cases = {
        {"extensible tag", wav({chunk("fmt ", fmtContent(65534, 1, 8000, 16)), data})},
        {"tag 2", wav({chunk("fmt ", fmtContent(2, 1, 8000, 16)), data})},
        {"tag 4", wav({chunk("fmt ", fmtContent(4, 1, 8000, 16)), data})},
        {"12 bits", wav({chunk("fmt ", fmtContent(1, 1, 8000, 12)), data})},
        {"20 bits", wav({chunk("fmt ", fmtContent(1, 1, 8000, 20, false, 3)), data})},
        {"float of 16 bits", wav({chunk("fmt ", fmtContent(3, 1, 8000, 16)), data})},
        {"block align", wav({chunk("fmt ", fmtContent(1, 2, 8000, 16, false, 2)), data})},
        {"24-bit align of 4", wav({chunk("fmt ", fmtContent(1, 1, 8000, 24, false, 4)), data})},
        {"short fmt", wav({chunk("fmt ", fmtContent(1, 1, 8000, 16).left(14)), data})},
        {"no data", wav({fmt16})},
        {"top size past the end", wav({fmt16, data}, 4000)},
        {"data size past the end", wav({fmt16, chunk("data", kSamples, false, 13)})},
        {"huge data size", wav({fmt16, chunk("data", kSamples, false, 0xfffffff0)})},
        {"huge bext", wav({chunk("bext", QByteArray(16, 'x'), false, 0x7fffffff), fmt16, data})},
        {"huge INFO entry", wav({chunk("LIST", "INFO" + chunk("INAM", "abc", false, 0x7ffffff0)), fmt16, data})},
        {"not WAVE", QByteArray("RIFF") + u32(4, false) + "AVI "},
        {"not RIFF", QByteArray("FORM") + u32(4, false) + "WAVE"},
        {"empty", QByteArray()},
        {"truncated", simple(1, 1, 8000, 16, kSamples).left(30)},
    };
    for (auto const &c : cases) {
        const QString file = write(c.bytes);
        BWFFile f(QAudioFormat{}, file);
        EXPECT_FALSE(f.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(f.errorString(), "Unable to read file header") << c.what;
        EXPECT_EQ(f.error(), QFileDevice::ReadError) << c.what;
        EXPECT_FALSE(f.isOpen());
        EXPECT_EQ(load(file), c.bytes) << "file untouched: " << c.what;
    }
}

// The samples come before the fmt chunk, so the reader cannot stop at the data: it has to walk on
// through the other chunks and then return to the first sample.
TEST_F(BWFFileTest, ChunksInAnyOrderAndUnknownOnesSkipped)
{
    // 602 bytes is the fixed part of a bext chunk. The replacements put in as many bytes as they
    // take out, so the length stays 602: the originator sits at 256, behind the description, and
    // the appended coding history starts at 602.
    QByteArray ext(602, '\0');
    ext.replace(0, 5, "Hello");
    ext.replace(256, 4, "ZELX");
    ext.append("A=PCM\r\n");
    Wav w;
    // The adtl list shares the outer id LIST with the INFO list but must add no entries. If the
    // pad byte after the 7 bytes of junk were not stepped over, the next chunk id would be read
    // one byte early and the walk would lose its place.
    w.chunks = {
        chunk("junk", QByteArray(7, 'j')), // odd size: padded
        chunk("data", kSamples.left(11)),  // odd size: padded
        chunk("LIST", QByteArray("adtl") + chunk("labl", "zzz")),
        chunk("LIST", QByteArray("INFO") + chunk("INAM", QByteArray("Name\0", 5)) + chunk("ICMT", "odd")),
        chunk("bext", ext),
        chunk("fmt ", fmtContent(1, 1, 12000, 8, false, -1, QByteArray(4, 'e'))), // longer fmt
    };
    const QString file = write(w.bytes());
    BWFFile f(QAudioFormat{}, file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.errorString().toStdString();
    EXPECT_EQ(f.format().sampleFormat(), QAudioFormat::UInt8);
    EXPECT_EQ(f.format().sampleRate(), 12000);
    EXPECT_EQ(f.size(), 11);
    EXPECT_EQ(f.readAll(), kSamples.left(11));
    EXPECT_EQ(f.bext_description(), "Hello");
    EXPECT_EQ(f.bext_originator(), "ZELX");
    EXPECT_EQ(f.bext_coding_history(), "A=PCM\r\n");
    EXPECT_EQ(f.bext_version(), BWFFile::BextVersion::v_0);
    ASSERT_EQ(f.list_info().size(), 2);
    EXPECT_EQ(f.list_info()[id("INAM")], QByteArray("Name\0", 5));
    EXPECT_EQ(f.list_info()[id("ICMT")], "odd");
}

// Without a fmt chunk the format handed to the constructor stays in force, but bitsPerSample() is
// 0 and not 16, as no header supplied it. The bext chunk has 5 bytes instead of 602; fields beyond
// its end read as zero or empty, which makes the date invalid.
TEST_F(BWFFileTest, MissingFmtKeepsTheGivenFormatAndShortBextReadsAsZeros)
{
    QAudioFormat given;
    given.setSampleRate(48000);
    given.setChannelCount(2);
    given.setSampleFormat(QAudioFormat::Int16);
    Wav w;
    w.chunks = {chunk("bext", "Short"), chunk("data", kSamples)};
    BWFFile f(given, write(w.bytes()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.format(), given);
    EXPECT_EQ(f.bitsPerSample(), 0);
    EXPECT_EQ(f.bext_description(), "Short");
    EXPECT_EQ(f.bext_originator(), "");
    EXPECT_EQ(f.bext_time_reference(), 0u);
    EXPECT_EQ(f.bext_coding_history(), "");
    EXPECT_FALSE(f.bext_origination_date_time().isValid());
}

// The dictionary can be changed in memory even on a file opened for reading. Neither close() nor
// the destructor, which has also run before the comparison, may write that change out.
TEST_F(BWFFileTest, ReadOnlyOpenAndCloseLeavesTheFileAlone)
{
    Wav w;
    w.chunks = {chunk("fmt ", fmtContent(1, 1, 8000, 16)), chunk("data", kSamples),
                chunk("LIST", QByteArray("INFO") + chunk("INAM", "x"))};
    const QByteArray bytes = w.bytes();
    const QString file = write(bytes);
    {
        BWFFile f(QAudioFormat{}, file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.list_info()[id("ICMT")] = "changed";
        f.close();
    }
    EXPECT_EQ(load(file), bytes);
}

TEST_F(BWFFileTest, SeekAndHandleErrors)
{
    BWFFile f(QAudioFormat{}, write(simple(1, 1, 8000, 16, kSamples)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.seek(-1));
    EXPECT_EQ(f.errorString(), "Attempt to seek before beginning of data");
    EXPECT_EQ(f.error(), QFileDevice::PositionError);
    f.unsetError();
    EXPECT_EQ(f.error(), QFileDevice::NoError);
    ASSERT_TRUE(f.seek(4));
    char b[4];
    EXPECT_EQ(f.read(b, 4), 4);
    EXPECT_EQ(QByteArray(b, 4), kSamples.mid(4, 4));
    f.close();

    std::FILE *fh = std::fopen(path().toLocal8Bit().constData(), "rb");
    ASSERT_NE(fh, nullptr);
    BWFFile g(QAudioFormat{});
    // Write-only access is refused for a handle. The failed call leaves both usable, as the same
    // object then opens the same handle for reading.
    EXPECT_FALSE(g.open(fh, QIODevice::WriteOnly));
    EXPECT_EQ(g.errorString(), "Read or read/write access must be specified");
    EXPECT_EQ(g.error(), QFileDevice::OpenError);
    ASSERT_TRUE(g.open(fh, QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), kSamples);
    // Closing g leaves the C handle open, as QFile does with a FILE pointer it was given, so the
    // caller still has to call fclose.
    g.close();
    std::fclose(fh);

    BWFFile closed(QAudioFormat{}, path());
    EXPECT_FALSE(closed.reset());
    EXPECT_EQ(closed.errorString(), "File not open");
    EXPECT_EQ(closed.error(), QFileDevice::WriteError);
}

// The expected layout in numbers: 10 bytes of samples end at 54, bext takes 8 + 615 bytes and a
// pad byte, LIST starts at 678 and its last text ends at 719. With the final pad byte the file has
// 720 bytes, and the top size is 711.
TEST_F(BWFFileTest, WrittenFileHasDataThenExtensionThenInfo)
{
    QAudioFormat fmt;
    fmt.setSampleRate(12000);
    fmt.setChannelCount(1);
    fmt.setSampleFormat(QAudioFormat::Int16);
    const QByteArray samples = int16Samples({1, -2, 300, -32768, 32767});
    const QDateTime when(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
    BWFFile::UMID umid{};
    umid[0] = 0x06;
    umid[63] = 0xff;
    {
        BWFFile::InfoDictionary info;
        info[id("ICMT")] = "abc"; // three characters: size 4 with its NUL
        // Zero bytes in a key are written as blanks, which gives the id \"IX  \" checked below.
        // The text has 8 characters and so a size of 9 with its NUL, the odd size that calls for
        // the final pad byte.
        info[std::array<char, 4>{'I', 'X', 0, 0}] = "short id";
        BWFFile f(fmt, path("w.wav"), info);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
        EXPECT_EQ(f.write(samples), samples.size());
        f.bext_description("A description");
        f.bext_originator(QByteArray(40, 'o')); // cut at 32
        f.bext_origination_date_time(when);
        f.bext_time_reference(0x0123456789abcdefULL);
        f.bext_version(BWFFile::BextVersion::v_2);
        f.bext_umid(umid);
        f.bext_loudness_value(0xfff1);
        f.bext_max_short_term_loudness(7);
        // 21 bytes: 13 of text, the NUL and 7 after it. The history ends at the NUL, hence the 13
        // in the chunk size.
        f.bext_coding_history(QByteArray("A=PCM,F=12000\0ignored", 21));
        f.close();
    }
    const QByteArray bytes = load(path("w.wav"));
    ASSERT_GE(bytes.size(), 44);
    EXPECT_EQ(bytes.left(4), "RIFF");
    // The last INFO text is odd: the file ends with a pad byte that the top size leaves out.
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 9));
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.mid(20, 16), fmtContent(1, 1, 12000, 16));
    EXPECT_EQ(bytes.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(samples.size()));
    EXPECT_EQ(bytes.mid(44, samples.size()), samples);
    EXPECT_EQ(bytes.mid(44 + samples.size(), 4), "bext");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 48 + samples.size()), 602u + 13u);
    EXPECT_EQ(bytes.size() % 2, 0);
    const qsizetype list = bytes.lastIndexOf("LIST");
    ASSERT_GT(list, 44);
    EXPECT_EQ(bytes.mid(list + 8, 4), "INFO");
    EXPECT_EQ(bytes.mid(list + 12, 12), QByteArray("ICMT\x04\0\0\0abc\0", 12));
    EXPECT_EQ(bytes.mid(list + 24, 4), "IX  ");

    BWFFile r(QAudioFormat{}, path("w.wav"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly)) << r.errorString().toStdString();
    EXPECT_EQ(r.readAll(), samples);
    EXPECT_EQ(r.bext_description(), "A description");
    EXPECT_EQ(r.bext_originator(), QByteArray(32, 'o'));
    EXPECT_EQ(r.bext_origination_date_time(), when);
    EXPECT_EQ(r.bext_time_reference(), 0x0123456789abcdefULL);
    EXPECT_EQ(r.bext_version(), BWFFile::BextVersion::v_2);
    EXPECT_EQ(r.bext_umid(), umid);
    EXPECT_EQ(r.bext_loudness_value(), 0xfff1);
    EXPECT_EQ(r.bext_loudness_range(), 0);
    EXPECT_EQ(r.bext_max_short_term_loudness(), 7);
    EXPECT_EQ(r.bext_coding_history(), "A=PCM,F=12000");
    EXPECT_EQ(r.list_info()[id("ICMT")], QByteArray("abc\0", 4)) << "stored bytes kept";
    EXPECT_EQ(r.list_info()[id("IX  ")], QByteArray("short id\0", 9));
}

// The first setter on an object without an extension creates the whole fixed part, filled with the
// current date and a fresh UMID beside the one value given. A getter creates nothing.
TEST_F(BWFFileTest, FirstExtensionSetterCreatesTheStandardFixedPart)
{
    QAudioFormat fmt;
    fmt.setSampleRate(8000);
    fmt.setChannelCount(1);
    fmt.setSampleFormat(QAudioFormat::UInt8);
    // Taken before the file is made. A run across midnight may store the following day, so a
    // distance of one day passes below.
    const QDate today = QDateTime::currentDateTimeUtc().date();
    {
        BWFFile f(fmt, path("e.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abcd");
        EXPECT_FALSE(f.bext_origination_date_time().isValid()) << "no extension yet";
        f.bext_loudness_range(5);
        f.close();
    }
    const QByteArray bytes = load(path("e.wav"));
    EXPECT_EQ(bytes.mid(48, 4), "bext");
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 52), 602u);
    BWFFile r(QAudioFormat{}, path("e.wav"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.bext_loudness_range(), 5);
    EXPECT_EQ(r.bext_version(), BWFFile::BextVersion::v_0);
    EXPECT_LE(std::abs(r.bext_origination_date_time().date().daysTo(today)), 1);
    const auto umid = r.bext_umid();
    EXPECT_TRUE(std::all_of(umid.begin(), umid.begin() + 16, [](unsigned char c) { return c == 0; }));
    EXPECT_FALSE(std::all_of(umid.begin() + 16, umid.begin() + 32, [](unsigned char c) { return c == 0; }))
        << "material number from a fresh UUID";
    EXPECT_EQ(r.bext_description(), "");
}

// Here the INFO list stands before the data. Opening keeps the chunks in front of the data and
// loads the dictionary, and closing writes the dictionary again behind the new samples.
TEST_F(BWFFileTest, RewritingKeepsEarlierChunksAndAppendsTheDictionaryAgain)
{
    // An INFO entry read back with its NUL grows by one at every rewrite.
    Wav w;
    w.chunks = {chunk("fmt ", fmtContent(1, 1, 8000, 16)),
                chunk("LIST", QByteArray("INFO") + chunk("ICMT", QByteArray("abc\0", 4))), chunk("data", kSamples)};
    const QString file = write(w.bytes());
    {
        BWFFile f(QAudioFormat{}, file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << f.errorString().toStdString();
        EXPECT_EQ(f.size(), 0) << "opening for writing discards the sample data";
        EXPECT_EQ(f.list_info()[id("ICMT")], QByteArray("abc\0", 4));
        f.write(int16Samples({5, 6}));
        f.close();
    }
    const QByteArray bytes = load(file);
    EXPECT_EQ(bytes.count("LIST"), 2) << "the copy before the data stays, another follows it";
    EXPECT_NE(bytes.indexOf(QByteArray("ICMT\x05\0\0\0abc\0\0", 13)), -1);
    BWFFile r(QAudioFormat{}, file);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll(), int16Samples({5, 6}));
    EXPECT_EQ(r.list_info()[id("ICMT")], QByteArray("abc\0\0", 5)) << "the last copy wins";
}

// A RIFX file can be read but not opened for writing. The refusal has to come before the old
// samples are discarded, or the final comparison would fail.
TEST_F(BWFFileTest, BigEndianFileIsNotRewritten)
{
    const QByteArray bytes = simple(1, 1, 8000, 16, kSamples, true);
    const QString file = write(bytes);
    BWFFile f(QAudioFormat{}, file);
    EXPECT_FALSE(f.open(QIODevice::ReadWrite));
    EXPECT_EQ(f.errorString(), "Unable to update file header");
    EXPECT_EQ(f.error(), QFileDevice::WriteError);
    EXPECT_EQ(load(file), bytes);
}

// reset() leaves the 44-byte header with the samples directly behind it. Samples that start later
// have to be copied down and the file shortened, which needs write access.
TEST_F(BWFFileTest, ResetMovesTheDataToTheMinimalHeader)
{
    // Data at 100: 36 bytes of other chunks before it.
    Wav w;
    w.chunks = {chunk("fmt ", fmtContent(1, 1, 8000, 16)), chunk("junk", QByteArray(48, 'j')), chunk("data", kSamples),
                chunk("LIST", QByteArray("INFO") + chunk("INAM", "n"))};
    const QByteArray bytes = w.bytes();
    // Confirms the layout the test relies on: 12 bytes of RIFF header, 24 of fmt, 56 of junk and 8
    // of data header make 100.
    ASSERT_EQ(bytes.indexOf("data") + 8, 100);
    const QString file = write(bytes);
    {
        BWFFile ro(QAudioFormat{}, file);
        ASSERT_TRUE(ro.open(QIODevice::ReadOnly));
        EXPECT_FALSE(ro.reset());
        EXPECT_EQ(ro.errorString(), "Unable to update file header");
    }
    EXPECT_EQ(load(file), bytes);

    // Read-write: the open cuts the old samples, the new ones follow the chunks at 100, and
    // reset moves them to 44 and drops everything else.
    const QByteArray fresh = int16Samples({11, 22, 33, 44, 55, 66, 77, 88, 99, -1, -2, -3, -4, -5, -6});
    {
        BWFFile f(QAudioFormat{}, file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << f.errorString().toStdString();
        // The entry comes from the LIST behind the data, so it must have been read before the open
        // cut the file.
        EXPECT_EQ(f.list_info().size(), 1);
        ASSERT_EQ(f.write(fresh), fresh.size());
        ASSERT_TRUE(f.reset()) << f.errorString().toStdString();
        EXPECT_EQ(f.pos(), 0);
        EXPECT_EQ(f.size(), fresh.size());
        EXPECT_TRUE(f.list_info().isEmpty());
        EXPECT_EQ(f.readAll(), fresh);
        f.close();
    }
    const QByteArray after = load(file);
    EXPECT_EQ(after.size(), 44 + fresh.size());
    EXPECT_EQ(after.mid(36, 4), "data");
    EXPECT_EQ(after.mid(44), fresh);
    EXPECT_EQ(after.indexOf("junk"), -1);
    EXPECT_EQ(after.indexOf("LIST"), -1);
}

// The data already starts at 44, so no samples have to move. What matters is that metadata set
// before reset() is forgotten and does not reappear behind the data at close.
TEST_F(BWFFileTest, ResetOnAWrittenFileDropsEverythingAfterTheData)
{
    QAudioFormat fmt;
    fmt.setSampleRate(8000);
    fmt.setChannelCount(1);
    fmt.setSampleFormat(QAudioFormat::Int16);
    BWFFile f(fmt, path("r.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(kSamples);
    f.bext_description("gone");
    f.list_info()[id("INAM")] = "gone";
    ASSERT_TRUE(f.reset());
    EXPECT_EQ(f.pos(), 0);
    EXPECT_EQ(f.size(), kSamples.size());
    EXPECT_EQ(f.bext_description(), "");
    EXPECT_TRUE(f.list_info().isEmpty());
    f.close();
    const QByteArray bytes = load(path("r.wav"));
    EXPECT_EQ(bytes.size(), 44 + kSamples.size());
    EXPECT_EQ(bytes.mid(44), kSamples);
}

TEST_F(BWFFileTest, ResizeTruncatesAndPadsWithSilence)
{
    QAudioFormat fmt;
    fmt.setSampleRate(8000);
    fmt.setChannelCount(1);
    fmt.setSampleFormat(QAudioFormat::UInt8);
    BWFFile f(fmt, path("z.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(kSamples);
    EXPECT_TRUE(f.resize(4));
    // The position was 12 after the write and is pulled back to the new end instead of pointing
    // past it.
    EXPECT_EQ(f.pos(), 4);
    EXPECT_EQ(f.size(), 4);
    EXPECT_TRUE(f.resize(8));
    EXPECT_EQ(f.size(), 8);
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(f.readAll(), kSamples.left(4) + QByteArray(4, '\0'));
    f.close();
    BWFFile r(QAudioFormat{}, path("z.wav"));
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.size(), 8);
}

// Headers from the outside: random corruptions of valid files never crash, and whatever opens
// hands out no more than the file holds.
TEST_F(BWFFileTest, CorruptHeadersFailCleanly)
{
    // The fixed seed repeats the same corruptions in each run of a build, so the round number
    // printed by a failure is enough to find it again.
    std::mt19937 rng(20251221);
    QByteArray ext(700, 'b');
    Wav w;
    w.chunks = {chunk("fmt ", fmtContent(1, 2, 48000, 16)), chunk("bext", ext),
                chunk("LIST", QByteArray("INFO") + chunk("INAM", "name") + chunk("ICMT", "comment!")),
                chunk("data", QByteArray(400, 's'))};
    const QByteArray valid = w.bytes();
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = valid;
        const int edits = 1 + int(rng() % 4);
        // With more than 8 bytes, n - 4 is at least 5 and the 4-byte store at offset n - 5 or
        // below stays inside the array. A truncation may leave nothing, which ends the edits.
        for (int e = 0; e < edits && bytes.size() > 8; ++e) {
            const auto n = unsigned(bytes.size());
            switch (rng() % 4) {
            case 0: // random byte in the header area
                bytes[int(rng() % std::min(120u, n))] = char(rng());
                break;
            case 1: // random 32-bit value, often where a chunk size stands
                qToLittleEndian<quint32>(quint32(rng()), bytes.data() + rng() % (n - 4));
                break;
            case 2: // truncation
                bytes.truncate(int(rng() % n));
                break;
            default: // random byte anywhere
                bytes[int(rng() % n)] = char(rng());
            }
        }
        const QString file = write(bytes, "fuzz.wav");
        BWFFile f(QAudioFormat{}, file);
        if (f.open(QIODevice::ReadOnly)) {
            ++opened;
            ASSERT_LE(f.size(), bytes.size() - 44) << round;
            // The reported size must be backed by bytes that can really be read, not only by a
            // plausible number in the header.
            ASSERT_EQ(f.readAll().size(), f.size()) << round;
            (void)f.bext_description();
            (void)f.bext_coding_history();
            for (auto const &v : f.list_info())
                ASSERT_LE(v.size(), bytes.size());
        } else {
            ASSERT_FALSE(f.errorString().isEmpty());
        }
    }
    // A reader that refused every file would pass all the checks above, so a minimum of successful
    // opens is required.
    EXPECT_GT(opened, 100) << "the corruptions should leave some files readable";
}
