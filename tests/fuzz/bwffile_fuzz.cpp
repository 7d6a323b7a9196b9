// Wave files opened for reading (recordings, notification sounds): the RIFF/RIFX header, the
// format, "bext" and LIST/INFO chunks and the sample data. Input: the file's bytes.
#include "BWFFile.h"
#include "fuzz_support.h"

#include <QAudioFormat>
#include <QTemporaryDir>

namespace {
QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath("input.wav");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(reinterpret_cast<char const *>(data), qint64(size));
    }
    BWFFile wav{QAudioFormat{}, scratchFile()};
    if (!wav.open(QIODevice::ReadOnly))
        return 0;
    wav.format();
    wav.list_info();
    wav.bext_description();
    wav.bext_originator();
    QByteArray buffer(4096, '\0');
    while (wav.read(buffer.data(), buffer.size()) > 0) {
    }
    wav.seek(wav.size() / 2);
    wav.read(buffer.data(), 16);
    return 0;
}

// Files written by the writer itself: mono and stereo, 16 and 8 bits, with the info chunks.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QDir{}.mkpath(QString::fromLocal8Bit(folder));
    int n = 0;
    for (int channels : {1, 2})
        for (auto sample : {QAudioFormat::Int16, QAudioFormat::UInt8}) {
            QAudioFormat format;
            format.setSampleRate(12000);
            format.setChannelCount(channels);
            format.setSampleFormat(sample);
            BWFFile::InfoDictionary info;
            info[{{'I', 'S', 'F', 'T'}}] = "QV";
            QString const path = QString::fromLocal8Bit(folder) + QString("/wave%1.wav").arg(++n);
            BWFFile wav{format, path, info};
            if (!wav.open(QIODevice::WriteOnly))
                continue;
            wav.bext_description("seed");
            QByteArray samples(96, '\0');
            for (int i = 0; i < samples.size(); ++i)
                samples[i] = char(i * 7);
            wav.write(samples);
            wav.close();
        }
}
