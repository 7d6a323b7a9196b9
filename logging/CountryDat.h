#pragma once
// The country file "cty.dat": which radio country a callsign belongs to. A country is named by
// its entry text: name, primary prefix and continent joined by "; ".
#include <QHash>
#include <QString>
#include <QStringList>

class CountryDat
{
public:
    // Stores the path and empties the prefix table; the country list stays until the next load.
    void init(QString const &filename);
    // Empties the list and the table, then reads the file (CR LF or LF line ends).
    void load();
    // Every entry the file produced, in file order.
    QStringList getCountryNames() const { return countryNames_; }
    // The entry of the callsign's country, or an empty string.
    QString find(QString const &call) const;

private:
    QString _extractName(QString const &line) const;
    QStringList _extractPrefix(QString &line, bool &more) const;
    void _removeBrackets(QString &line, QString const &a, QString const &b) const;
    QString fixup(QString country, QString const &call) const;

    QString filename_;
    QStringList countryNames_;
    QHash<QString, QString> data_;
};
