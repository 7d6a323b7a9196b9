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
    QString filename_;
    QMultiHash<QString, QSO> data_;
};
