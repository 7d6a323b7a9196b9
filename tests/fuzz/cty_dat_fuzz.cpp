// The country file "cty.dat": entity header lines, prefix and exact-call lines with their
// bracketed overrides, continuation lines, line ends of either kind. Every entity's name, and
// calls made from the file's own prefixes, are looked up. Input: the file's bytes.
#include "CountryDat.h"
#include "fuzz_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath("cty.dat");
}

QByteArray header(char const *name, char const *continent, char const *prefix)
{
    return (QByteArray(name) + ':').leftJustified(26) + "05:  08:  " + continent +
           ":   37.60:    91.87:     5.0:  " + prefix + ":\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    auto const bytes = qvfuzz::bytes(data, size);
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(bytes);
    }
    CountryDat countries;
    countries.init(scratchFile());
    countries.load();
    countries.getCountryNames();
    // calls from the words of the file itself, so that look-ups meet its prefixes
    int n = 0;
    for (auto const &word : QString::fromLatin1(bytes).split(QRegularExpression("[\\s,;:]+"), Qt::SkipEmptyParts)) {
        if (++n > 64)
            break;
        countries.find(word);
        countries.find(word + "1ABC");
        countries.find(word + "/P");
    }
    for (char const *call : {"K1ABC", "KG4XX", "AA1ABC", "VP2E/W1AW", "3D2C", "", "/", "1"})
        countries.find(QString::fromLatin1(call));
    return 0;
}

// Files in the documented layout: headers of nine fields, then prefixes and "=" calls with their
// zone and position overrides.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QByteArray const entities = header("Kayland", "NA", "K") + "    K,N,W,=KG4XX;\n" +
                                header("Guantanamo Bay", "NA", "KG4") + "    KG4,=KG44WW;\n" +
                                header("Alpha Land", "EU", "AA") +
                                "    AA, AA1(14)[27],AA2<10.0/20.0>, AA3~1.0~,AA4{X},=W1ALPHA;\n";
    QByteArray const lines = header("Three Line", "AF", "TL") + "    TL1,\n    TL2,\n    TL3;\n" +
                             header("Long Prefix", "AS", "*3D2/c") + "    =3D2C;\n";
    qvfuzz::writeSeed(folder, "entities.dat", entities);
    qvfuzz::writeSeed(folder, "lines.dat", lines);
    QByteArray crlf = entities;
    crlf.replace("\n", "\r\n");
    qvfuzz::writeSeed(folder, "crlf.dat", crlf);
}
