#pragma once
// The ADIF log file: reading the whole log into a table of contacts by callsign, and writing one
// contact as an ADIF record appended to the file.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The standard ADIF field names, in their fixed order: an extra field named by one of them is
// written under its own name, any other under "APP_QUORVEX_" and its name.
extern QStringList const ADIF_FIELDS;

class ADIF
{
public:
    struct QSO
    {
        QString call, band, mode, submode, grid, date, name, comment;
    };

    // Stores the path and empties the table; reads nothing.
    void init(QString const &filename);
    // Empties the table, then reads the file at the stored path into it.
    void load();
    // What refresh did to the table.
    struct Refresh
    {
        bool changed = false;  // the table holds other contacts than before
        bool reloaded = false; // the whole file was read again
        QStringList appended;  // the calls of the contacts read from what was appended to the file
    };
    // Brings the table to what init and load with this path would give, reading no more than
    // that takes: contacts added since the last read are dropped; then the file is read again
    // only when it is another one or changed on disk, and when records were only appended to
    // it, just those are read.
    Refresh refresh(QString const &filename);
    // Adds one contact under its call (nothing for an empty call); the file is not touched.
    void add(QString const &call, QString const &band, QString const &mode, QString const &submode, QString const &grid,
             QString const &date, QString const &name, QString const &comment);
    // True when the call has a contact on the band (ignoring case); an empty band on either side
    // matches any band.
    bool match(QString const &call, QString const &band) const;
    // The call's contacts, most recently added first.
    QList<QSO> find(QString const &call) const;
    // One entry per contact, in no defined order.
    QStringList getCallList() const;
    // Each call of the table once, in no defined order.
    QStringList getUniqueCallList() const;
    int getCount() const;

    // One ADIF record in UTF-8, each length counting the bytes of its value, without the end
    // marker. Extra-field keys other than letters, digits and "_" are left out: they would break
    // the tag.
    static QByteArray QSOToADIF(QString const &hisCall, QString const &hisGrid, QString const &mode,
                                QString const &submode, QString const &rptSent, QString const &rptRcvd,
                                QDateTime const &dateTimeOn, QDateTime const &dateTimeOff, QString const &band,
                                QString const &comments, QString const &name, QString const &strDialFreq,
                                QString const &myCall, QString const &myGrid, QString const &operatorCall,
                                QVariantMap const &additionalFields);
    // Whether an extra-field key can stand in a tag: letters, digits and "_", at least one.
    static bool isValidFieldKey(QString const &key);

    // Appends the record and " <eor>" (after the header line when the file is empty), the bytes
    // as they are. True only when the whole record reached the disk; otherwise the file is cut
    // back to its size before and error (when given) says why.
    bool addQSOToFile(QByteArray const &record, QString *error = nullptr);
    // The bytes addQSOToFile appends for these records to a file of the given size.
    static QByteArray fileBytes(QList<QByteArray> const &records, bool fileIsEmpty);

    QString const &filename() const { return filename_; }

private:
    // What the file system tells of a file, to see whether it changed: where it has them, the
    // device and inode (a file put in its place is another one), the size, and the modification
    // and status-change times to the nanosecond.
    struct FileStamp
    {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0, changedNs = 0;
        qint64 takenMs = 0; // when the stamp was taken, wall clock
        bool operator==(FileStamp const &o) const
        {
            return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
                   modifiedNs == o.modifiedNs && changedNs == o.changedNs;
        }
        static FileStamp of(QString const &path);
        // Whether a change could still come without changing the stamp: its times lie within
        // the coarsest time resolution of a file system (2 s) of when it was taken.
        bool recent() const;
    };
    // What the last read saw of the file.
    struct Seen
    {
        FileStamp stamp;
        bool readable = false;
        qsizetype size = 0;
        size_t hash = 0;
        bool appendable = false; // records appended to it read alone as they read in the whole
        bool perLine = false;    // decoded line by line (not valid UTF-8 as a whole)
    };

    void insert(QString const &call, QString const &band, QString const &mode, QString const &submode,
                QString const &grid, QString const &date, QString const &name, QString const &comment);
    // Reads the records of a whole file into the table, or (append) those of the bytes from
    // `from` on, appended to the file seen last, which must be appendable; bytes is emptied.
    // False, with nothing changed, when the appended bytes cannot be read alone.
    bool readRecords(QByteArray &bytes, qsizetype from, bool append, QStringList *calls);
    // The whole file as it is now (bytes, emptied): the table emptied and read again, what was
    // seen stored.
    void reload(FileStamp const &stamp, bool readable, QByteArray &bytes);

    QString filename_;
    QMultiHash<QString, QSO> data_;
    QStringList added_; // the calls given to add since the last read, in order
    Seen seen_;
    bool seenValid_ = false;
};
