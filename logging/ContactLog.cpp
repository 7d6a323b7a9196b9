/*
 * Queues each record in memory before any file is touched, then tries to write everything queued.
 * Each path and log kind has one queue: log() adds to two of them, writeAll() empties those whose
 * append succeeds, and retry(), hasKept() and keptText() work on whatever remains.
 */
#include "ContactLog.h"

#include "ADIF.h"
#include "CheckedAppend.h"

namespace {
#ifdef Q_OS_WIN
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif
} // namespace

// The reference points into kept_, so a later append may invalidate it; log() finishes with one
// before asking for the next.
ContactLogWriter::Kept &ContactLogWriter::keptFor(QString const &path, bool adif)
{
    for (auto &k : kept_)
        if (k.path == path && k.adif == adif)
            return k;
    kept_.append(Kept{path, adif, {}});
    return kept_.last();
}

QList<ContactLogWriter::Failure> ContactLogWriter::log(QString const &adifPath, QByteArray const &adifRecord,
                                                       QString const &textLogPath, QByteArray const &textLine)
{
    // After a failed write the next contact makes this queue two records long, older first, and
    // both go out in one append. If the path has changed meanwhile, the old record still goes to
    // its old file.
    keptFor(adifPath, true).items.append(adifRecord);
    keptFor(textLogPath, false).items.append(textLine);
    return writeAll();
}

QList<ContactLogWriter::Failure> ContactLogWriter::retry() { return writeAll(); }

QList<ContactLogWriter::Failure> ContactLogWriter::writeAll()
{
    QList<Failure> failures;
    // The ADIF logs first, as a contact is logged.
    for (bool adif : {true, false}) {
        for (auto &k : kept_) {
            if (k.adif != adif || k.items.isEmpty())
                continue;
            QByteArray header, body;
            if (adif) {
                header = ADIF::fileBytes({}, true);
                body = ADIF::fileBytes(k.items, false);
            } else {
                for (auto const &line : k.items)
                    body += line + kLineEnd;
            }
            QString error;
            if (qvlog::appendWhole(k.path, header, body, &error))
                k.items.clear();
            else
                failures.append(Failure{k.path, error, adif});
        }
    }
    // Removing a queue inside the loops above would upset the iteration over kept_.
    kept_.removeIf([](Kept const &k) { return k.items.isEmpty(); });
    return failures;
}

bool ContactLogWriter::hasKept() const
{
    for (auto const &k : kept_)
        if (!k.items.isEmpty())
            return true;
    return false;
}

QString ContactLogWriter::keptText() const
{
    QStringList lines;
    for (auto const &k : kept_) {
        for (auto const &item : k.items)
            lines << (k.adif ? QString::fromUtf8(item) + QStringLiteral(" <eor>") : QString::fromUtf8(item));
    }
    return lines.join(u'\n');
}
