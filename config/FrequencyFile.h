#pragma once
// Working-frequency files (".qrg"): a QDataStream (big-endian, stream version Qt_6_4, whose bytes
// for these types are those of every Qt 6) holding a magic number, a version and a counted list
// of items. Version 103 items carry a description, version 102 items do not; older versions
// read as 103. Reading takes nothing on trust from the file: a count or a length that the bytes
// left cannot hold is refused before anything is allocated for it. No message boxes here: the
// settings dialog shows the failures.
#include "FrequencyList.h"

#include <QString>

class QIODevice;
class QSaveFile;

namespace frequency_file {

inline constexpr quint32 magic{0xADBCCBDB};
inline constexpr qint32 version{103};

enum class Failure {
    none,
    open,    // the file cannot be opened (for reading or writing)
    magic,   // not a working-frequency file
    version, // a version of 104 or more, or a negative one
    corrupt, // damaged, truncated or with bytes after the list
    write,   // opened for writing, but the data could not be written in full
};

struct ReadResult
{
    FrequencyList_v3::FrequencyItems items;
    Failure failure{Failure::none};
};

struct WriteResult
{
    Failure failure{Failure::none};
    QString error; // the system's description of a failure
};

// Reads a whole file from a random-access device positioned at its start.
ReadResult read(QIODevice &);
ReadResult read_file(QString const &path);

// The bytes of a file holding the items, in their order.
QByteArray encode(FrequencyList_v3::FrequencyItems const &);
// Writes the items into an opened save file and commits it: the file named replaces the old one
// only when all was written, so a failed save leaves what was there.
WriteResult write(QSaveFile &, FrequencyList_v3::FrequencyItems const &);
// Opens a save file on path and writes the items into it.
WriteResult write_file(QString const &path, FrequencyList_v3::FrequencyItems const &);

} // namespace frequency_file
