/*
 * Answers what has been worked by joining the log's contacts with the country each call maps to.
 * init() has to run first: until then no country is known and match() reports "where?". Two sets
 * of country flags are kept, one matching the log file and one that also counts contacts added
 * since, so that init() can drop the additions by copying the first over the second.
 */
#include "LogBook.h"

#include <QFileInfo>

void CountriesWorked::init(QStringList const &countryNames)
{
    data_.clear();
    // Names listed twice collapse into one key, so getSize() counts distinct countries.
    for (auto const &name : countryNames)
        data_.insert(name, false);
}

void CountriesWorked::setAsWorked(QString const &country)
{
    // Inserting unknown names here would raise getSize() above the number of countries in the
    // file.
    if (auto it = data_.find(country); it != data_.end())
        *it = true;
}

bool CountriesWorked::getHasWorked(QString const &country) const { return data_.value(country, false); }

int CountriesWorked::getWorkedCount() const
{
    int count = 0;
    for (bool worked : data_)
        count += worked ? 1 : 0;
    return count;
}

int CountriesWorked::getSize() const { return int(data_.size()); }

LogBook::LogBook(DataDirectory dataDirectory) : dataDirectory_{std::move(dataDirectory)} {}

void LogBook::init()
{
    QDir const dir = dataDirectory_ ? dataDirectory_() : QDir{};
    QString const local = dir.absoluteFilePath(QStringLiteral("cty.dat"));
    countryFile_ = QFileInfo::exists(local) ? local : QStringLiteral(":/cty.dat");
    // The country file is read again only when another one is used or it changed: the built-in
    // copy never does, and parsing it costs far more than the rest of an init (which runs at
    // every mode set-up).
    QFileInfo const info{countryFile_};
    // The stamp is taken before the file is read, so a change made during the read shows up as a
    // difference at the next init.
    CountryFileStamp const stamp{countryFile_, info.size(), info.lastModified()};
    bool const countriesRead = countryFileLoads_ == 0 || stamp != countryStamp_;
    if (countriesRead) {
        countries_.init(countryFile_);
        countries_.load();
        countryStamp_ = stamp;
        ++countryFileLoads_;
    }
    // Likewise the log, which holds tens of thousands of contacts in a station's lifetime.
    ADIF::Refresh const refreshed = log_.refresh(dir.absoluteFilePath(QStringLiteral("quorvex_log.adi")));
    if (refreshed.reloaded)
        ++logFileLoads_;
    if (countriesRead || refreshed.reloaded) {
        // The names must be in the map before any call is marked, since setAsWorked() ignores
        // missing ones. Starting afresh is also the only way to clear a flag, which a reloaded log
        // may require.
        fileWorked_.init(countries_.getCountryNames());
        _setAlreadyWorkedFromLog();
    } else {
        // Appended contacts can only add worked countries, so marking theirs on top of the
        // existing flags is enough.
        for (auto const &call : refreshed.appended)
            if (QString const country = countries_.find(call); !country.isEmpty())
                fileWorked_.setAsWorked(country);
    }
    // addedSinceInit_ matters even when both files are unchanged: worked_ may hold flags from
    // addAsWorked() that have to go.
    if (countriesRead || refreshed.changed || addedSinceInit_) {
        worked_ = fileWorked_;
        ++revision_;
    }
    addedSinceInit_ = false;
}

void LogBook::_setAlreadyWorkedFromLog()
{
    // One lookup per distinct call: a call's contacts all have its country.
    for (auto const &call : log_.getUniqueCallList())
        if (QString const country = countries_.find(call); !country.isEmpty())
            fileWorked_.setAsWorked(country);
}

bool LogBook::hasWorkedBefore(QString const &call, QString const &band) const { return log_.match(call, band); }

bool LogBook::findCallDetails(QString const &call, QString &grid, QString &date, QString &name, QString &comment) const
{
    if (call.isEmpty())
        return false;
    auto const contacts = log_.find(call);
    for (auto const &qso : contacts) {
        // Each field is settled separately, so they may come from different contacts: if the
        // newest has a date but no grid, the grid comes from an older one. Text already in a
        // string on entry is kept.
        if (grid.isEmpty() && !qso.grid.isEmpty())
            grid = qso.grid;
        if (date.isEmpty() && !qso.date.isEmpty())
            date = qso.date;
        if (name.isEmpty() && !qso.name.isEmpty())
            name = qso.name;
        if (comment.isEmpty() && !qso.comment.isEmpty())
            comment = qso.comment;
    }
    return !contacts.isEmpty();
}

void LogBook::addAsWorked(QString const &call, QString const &band, QString const &mode, QString const &submode,
                          QString const &grid, QString const &date, QString const &name, QString const &comment)
{
    ++revision_;
    addedSinceInit_ = true;
    log_.add(call, band, mode, submode, grid, date, name, comment);
    // Only worked_ is marked; fileWorked_ has to keep matching the file for the next init.
    if (QString const country = countries_.find(call); !country.isEmpty())
        worked_.setAsWorked(country);
}

void LogBook::match(QString const &call, QString &countryName, bool &callWorkedBefore, bool &countryWorkedBefore) const
{
    // An empty call leaves all three outputs as they were, so the caller must set them beforehand.
    if (call.isEmpty())
        return;
    callWorkedBefore = log_.match(call, QString{});
    countryName = countries_.find(call);
    if (countryName.isEmpty()) {
        countryName = QStringLiteral("where?");
        countryWorkedBefore = false;
    } else {
        countryWorkedBefore = worked_.getHasWorked(countryName);
    }
}
