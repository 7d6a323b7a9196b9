// Shared pieces of the fuzz targets: the entry points, a Qt application for targets that
// need one, and writing seed files.
#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size);
// Optional in a target: writes its seeds, made by our own encoders and writers, into `folder`.
extern "C" void qv_fuzz_write_seeds(char const *folder) __attribute__((weak));

namespace qvfuzz {

inline QByteArray bytes(std::uint8_t const *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<char const *>(data), static_cast<qsizetype>(size));
}

inline void writeSeed(char const *folder, QString const &name, QByteArray const &content)
{
    QDir{}.mkpath(QString::fromLocal8Bit(folder));
    QFile file{QString::fromLocal8Bit(folder) + '/' + name};
    if (file.open(QFile::WriteOnly | QFile::Truncate))
        file.write(content);
}

} // namespace qvfuzz
