#pragma once
// The two contact logs, the ADIF log and the text log "quorvex.log", written so that a logged
// contact is never lost: a record reaches its file whole or not at all, and one that did not is
// kept and written first with the next contact, on a retry and at shutdown.
#include <QByteArray>
#include <QList>
#include <QString>

class ContactLogWriter
{
public:
    struct Failure
    {
        QString path;
        QString error;
        bool adif; // the ADIF log (else the text log)
    };

    // Appends to each file what is kept for it, then the new record (an ADIF record without its
    // end marker, a text-log line without its line end). What fails stays kept; the failures of
    // this call are returned, the ADIF log's first.
    QList<Failure> log(QString const &adifPath, QByteArray const &adifRecord, QString const &textLogPath,
                       QByteArray const &textLine);
    // Writes what is kept; the failures that remain.
    QList<Failure> retry();

    bool hasKept() const;
    // The kept records and lines, one per line, for the detailed text of a box.
    QString keptText() const;

private:
    struct Kept
    {
        QString path;
        bool adif;
        QList<QByteArray> items;
    };
    QList<Failure> writeAll();
    Kept &keptFor(QString const &path, bool adif);

    QList<Kept> kept_;
};
