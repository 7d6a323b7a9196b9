#include "CountryDat.h"

#include "Radio.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

Q_LOGGING_CATEGORY(countrydat_zel, "countrydat.zel", QtWarningMsg)

namespace {
QString const kGuantanamo = QStringLiteral("Guantanamo Bay; KG4; NA");
}

void CountryDat::init(QString const &filename)
{
    filename_ = filename;
    data_.clear();
}

QString CountryDat::_extractName(QString const &line) const
{
    qsizetype const colon = line.indexOf(u':');
    return colon < 0 ? QString{} : line.left(colon);
}

void CountryDat::_removeBrackets(QString &line, QString const &a, QString const &b) const
{
    // Each opener is removed through its closer. An opener without a closer is removed up to the
    // next "," or ";" (or the line end), so the aliases after it survive.
    qsizetype from = 0;
    for (;;) {
        qsizetype const open = line.indexOf(a, from);
        if (open < 0)
            return;
        qsizetype const close = line.indexOf(b, open + a.size());
        if (close >= 0) {
            line.remove(open, close + b.size() - open);
        } else {
            qsizetype end = open + a.size();
            while (end < line.size() && line[end] != u',' && line[end] != u';')
                ++end;
            line.remove(open, end - open);
        }
        from = open;
    }
}

QStringList CountryDat::_extractPrefix(QString &line, bool &more) const
{
    line.remove(u' ');
    _removeBrackets(line, QStringLiteral("("), QStringLiteral(")"));
    _removeBrackets(line, QStringLiteral("["), QStringLiteral("]"));
    _removeBrackets(line, QStringLiteral("<"), QStringLiteral(">"));
    _removeBrackets(line, QStringLiteral("~"), QStringLiteral("~"));
    more = true;
    if (qsizetype const semi = line.indexOf(u';'); semi >= 0) {
        line.truncate(semi);
        more = false;
    }
    return line.split(u',');
}

void CountryDat::load()
{
    countryNames_.clear();
    data_.clear();
    QFile file(filename_);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(countrydat_zel) << "cannot read" << filename_ << ':' << file.errorString();
        return;
    }
    QTextStream in(&file); // readLine drops LF and CR LF alike
    while (!in.atEnd()) {
        QString const header = in.readLine();
        if (in.atEnd())
            break;
        QString line = in.readLine();
        QString const name = _extractName(header);
        if (name.isEmpty())
            continue;
        QString const continent = header.mid(36, 2);
        QString prefix = header.mid(69, 4);
        if (qsizetype const colon = prefix.indexOf(u':'); colon >= 1 && colon <= 3)
            prefix.truncate(colon);
        QString const entry = name + QStringLiteral("; ") + prefix + QStringLiteral("; ") + continent;
        countryNames_ << entry;

        // The alias list ends at the line holding ";"; one cut off by the end of the file keeps
        // what was read.
        QStringList aliases;
        bool more = true;
        for (;;) {
            aliases += _extractPrefix(line, more);
            if (!more || in.atEnd())
                break;
            line = in.readLine();
        }
        for (auto const &alias : aliases)
            if (!alias.isEmpty())
                data_.insert(alias, entry);
    }
}

QString CountryDat::fixup(QString country, QString const &call) const
{
    // KG4 and two more characters is Guantanamo Bay; every other KG4 call is the United States,
    // named as this file names it (the entry of prefix K).
    if (call.startsWith(QLatin1String("KG4")) && call.size() != 5 && call.size() != 3 &&
        country.contains(kGuantanamo)) {
        QString const us = data_.value(QStringLiteral("K"));
        if (!us.isEmpty())
            country.replace(kGuantanamo, us);
    }
    return country;
}

QString CountryDat::find(QString const &call) const
{
    QString const upper = call.toUpper();
    // An exact callsign entry stands as the file gives it.
    if (auto it = data_.constFind(u'=' + upper); it != data_.cend())
        return *it;
    QString const prefix = Radio::effective_prefix(upper);
    for (qsizetype n = prefix.size(); n > 0; --n)
        if (auto it = data_.constFind(prefix.left(n)); it != data_.cend())
            return fixup(*it, prefix);
    return {};
}
