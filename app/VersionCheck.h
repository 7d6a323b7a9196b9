#pragma once
// The pure part of the update check: the remote version file's text and how it compares with
// the program's own version.
#include <QByteArray>
#include <QString>

namespace qv::update {

enum class Comparison {
    Newer,      // the remote version is higher than the local one
    NotNewer,   // equal or lower
    Unreadable, // the remote text does not begin with a version number
};

// At most this much of the version file is read.
constexpr int kMaxVersionBytes = 256;

// The version file's body as text: its first line (of at most kMaxVersionBytes bytes), trimmed
// at both ends, decoded as UTF-8.
QString remoteVersionText(QByteArray const &body);

// Dot-separated non-negative integers, compared segment by segment and numerically; a missing
// segment counts as lower than a present one (1.0 < 1.0.8). Parsing stops at the first character
// that does not continue the number.
Comparison compareVersions(QString const &local, QString const &remote);

} // namespace qv::update
