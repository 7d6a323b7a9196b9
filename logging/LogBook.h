#pragma once
// What the station's own records say about other stations: worked before (on a band or any),
// the grid, date, name and comment logged for a call, its country and whether that country was
// worked. Joins the ADIF log, the country file and a worked flag per country.
#include "ADIF.h"
#include "CountryDat.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class CountriesWorked
{
public:
    // Empties the map, then adds every country of the list, not worked.
    void init(QStringList const &countryNames);
    // Marks a country of the map worked; others are ignored.
    void setAsWorked(QString const &country);
    bool getHasWorked(QString const &country) const;
    int getWorkedCount() const;
    int getSize() const;

private:
    QHash<QString, bool> data_;
};

class LogBook
{
public:
    // The data directory, asked at each init (the settings store's writable data location).
    using DataDirectory = std::function<QDir()>;

    explicit LogBook(DataDirectory dataDirectory = {});
    void setDataDirectory(DataDirectory dataDirectory) { dataDirectory_ = std::move(dataDirectory); }

    // Brings the book to what the files hold: the contacts added since the last init are dropped,
    // the ADIF log is read again only when it is another file or changed on disk (what was
    // appended to it alone, when that is all), and the country file ("cty.dat" of the data
    // directory when present, else the built-in copy) when it is another file than the last
    // init's, or the same one changed (size or modification time).
    void init();
    // True when the call has a contact on the band (ignoring case); an empty band is any band.
    bool hasWorkedBefore(QString const &call, QString const &band) const;
    // Fills each still-empty string from the call's most recent contact that has a value for it;
    // true when the call has at least one contact.
    bool findCallDetails(QString const &call, QString &grid, QString &date, QString &name, QString &comment) const;
    // Adds the contact to the table and marks its country worked; writes no file.
    void addAsWorked(QString const &call, QString const &band, QString const &mode, QString const &submode,
                     QString const &grid, QString const &date, QString const &name, QString const &comment);
    // The call's country ("where?" when unknown), whether the call and its country were worked.
    void match(QString const &call, QString &countryName, bool &callWorkedBefore, bool &countryWorkedBefore) const;

    // The country entry of a call, empty when the country file does not know it.
    QString countryOf(QString const &call) const { return countries_.find(call); }
    int contactCount() const { return log_.getCount(); }
    int workedCountryCount() const { return worked_.getWorkedCount(); }
    int countryCount() const { return worked_.getSize(); }
    // Counts the changes of what the book answers: each init that changed them and each contact
    // added.
    quint64 revision() const { return revision_; }
    // The path of the country file that the last init read.
    QString const &countryFile() const { return countryFile_; }
    // How many times the country file was read.
    quint64 countryFileLoads() const { return countryFileLoads_; }
    // How many times the whole ADIF log was read.
    quint64 logFileLoads() const { return logFileLoads_; }

private:
    struct CountryFileStamp
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(CountryFileStamp const &) const = default;
    };

    void _setAlreadyWorkedFromLog();

    CountryDat countries_;
    CountriesWorked worked_;     // of the log's contacts and those added since
    CountriesWorked fileWorked_; // of the log's contacts
    ADIF log_;
    DataDirectory dataDirectory_;
    QString countryFile_;
    quint64 revision_ = 0;
    quint64 countryFileLoads_ = 0;
    quint64 logFileLoads_ = 0;
    bool addedSinceInit_ = false;
    CountryFileStamp countryStamp_;
};
