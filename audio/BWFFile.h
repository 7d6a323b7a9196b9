#pragma once
// A QIODevice over the sample data of a RIFF/RIFX WAVE file: position 0 is the first byte of
// the "data" chunk and size() is the length of the sample data. The header is read at open
// and, for a file open for writing, rewritten at close (little-endian RIFF, with a Broadcast
// WAVE "bext" chunk and a LIST/INFO dictionary after the sample data).
#include "pimpl.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>
#include <QMap>
#include <QString>

#include <array>
#include <cstdio>

class BWFFile : public QIODevice
{
    Q_OBJECT
public:
    using FileHandleFlags = QFileDevice::FileHandleFlags;
    using Permissions = QFileDevice::Permissions;
    using FileError = QFileDevice::FileError;
    using MemoryMapFlags = QFileDevice::MemoryMapFlags;
    using InfoDictionary = QMap<std::array<char, 4>, QByteArray>;
    using UMID = std::array<unsigned char, 64>;
    enum class BextVersion : quint16 { v_0, v_1, v_2 };

    explicit BWFFile(QAudioFormat const &, QObject *parent = nullptr);
    BWFFile(QAudioFormat const &, QString const &name, QObject *parent = nullptr);
    BWFFile(QAudioFormat const &, QString const &name, InfoDictionary const &, QObject *parent = nullptr);
    ~BWFFile() override;

    // QIODevice
    bool open(OpenMode) override;
    bool open(FILE *, OpenMode, FileHandleFlags = QFileDevice::DontCloseHandle);
    bool open(int fd, OpenMode, FileHandleFlags = QFileDevice::DontCloseHandle);
    bool isSequential() const override;
    void close() override;
    qint64 size() const override;
    bool seek(qint64) override;
    bool reset() override;
    bool resize(qint64);

    QAudioFormat const &format() const;
    InfoDictionary &list_info();
    quint16 bitsPerSample() const;
    quint16 blockAlign() const;
    // True when the header read was big-endian (RIFX); the sample bytes are as stored.
    bool bigEndian() const;

    // Broadcast WAVE extension
    QByteArray bext_description() const;
    void bext_description(QByteArray const &);
    QByteArray bext_originator() const;
    void bext_originator(QByteArray const &);
    QByteArray bext_originator_reference() const;
    void bext_originator_reference(QByteArray const &);
    QDateTime bext_origination_date_time() const;
    void bext_origination_date_time(QDateTime const &);
    quint64 bext_time_reference() const;
    void bext_time_reference(quint64);
    BextVersion bext_version() const;
    void bext_version(BextVersion);
    UMID bext_umid() const;
    void bext_umid(UMID const &);
    quint16 bext_loudness_value() const;
    void bext_loudness_value(quint16);
    quint16 bext_loudness_range() const;
    void bext_loudness_range(quint16);
    quint16 bext_max_true_peak_level() const;
    void bext_max_true_peak_level(quint16);
    quint16 bext_max_momentary_loudness() const;
    void bext_max_momentary_loudness(quint16);
    quint16 bext_max_short_term_loudness() const;
    void bext_max_short_term_loudness(quint16);
    QByteArray bext_coding_history() const;
    void bext_coding_history(QByteArray const &);

    // QFile forwarders
    FileError error() const;
    void unsetError();
    bool copy(QString const &newName);
    bool exists() const;
    bool link(QString const &linkName);
    bool remove();
    bool rename(QString const &newName);
    void setFileName(QString const &name);
    QString fileName() const;
    QString symLinkTarget() const;
    Permissions permissions() const;
    bool setPermissions(Permissions);
    bool flush();
    int handle() const;
    uchar *map(qint64 offset, qint64 size, MemoryMapFlags = QFileDevice::NoOptions);
    bool unmap(uchar *address);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(char const *data, qint64 maxSize) override;

private:
    bool openCommon(bool fileOpened, OpenMode mode);

    class impl;
    pimpl<impl> m_;
};
