// The ADIF log file, read at start for the worked-before look-ups and again as it grows: header,
// records, fields and their counts, end markers; what is appended read alone reads as in the
// whole file. Input: the file's bytes.
#include "../logging/support/adif_table.h"
#include "ADIF.h"
#include "fuzz_support.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath("log.adi");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    // First the bytes up to the line end nearest the middle, read as the log book does; then the
    // rest appended and the log read again: the table must be that of the whole file.
    QByteArray const bytes = qvfuzz::bytes(data, size);
    qsizetype cut = bytes.lastIndexOf('\n', bytes.size() / 2) + 1;
    ADIF grown;
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(bytes.first(cut));
    }
    grown.refresh(scratchFile());
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::Append))
            return 0;
        file.write(bytes.sliced(cut));
    }
    grown.refresh(scratchFile());
    ADIF log;
    log.init(scratchFile());
    log.load();
    for (auto const &call : log.getUniqueCallList()) {
        for (auto const &qso : log.find(call))
            log.match(call, qso.band);
        log.match(call.toLower(), {});
    }
    log.getCount();
    if (qvlogtest::tableOf(grown) != qvlogtest::tableOf(log))
        std::abort();
    return 0;
}

// Files as the program writes them: the header and records made by its own record writer.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    auto const on = QDateTime{QDate{2024, 3, 5}, QTime{9, 5, 7}, Qt::UTC};
    auto const record = [&](char const *call, char const *band, char const *mode, char const *submode,
                            QVariantMap const &extra) {
        return ADIF::QSOToADIF(call, "FN42ab", mode, submode, "-10", "+03", on, on.addSecs(600), band, "NICE QSO",
                               "JOE", "14.078000", "W9XY", "EN52", "W9XY", extra);
    };
    QList<QByteArray> const records{
        record("K1ABC", "20m", "ZEL", "", {}),
        record("DL1XYZ", "40m", "MFSK", "ZEL", {{"SRX", "008"}, {"PROP_MODE", ""}}),
        record("JA1ZZZ/P", "20m", "ZEL", "",
               {{"NOTES", QString::fromUtf8("caf\xc3\xa9 \xc5\x81\xc3\xb3"
                                            "d\xc5\xba")}}),
    };
    qvfuzz::writeSeed(folder, "log1.adi", ADIF::fileBytes(records, true));
    // A log that earlier versions began in Latin-1, with records of this writer appended.
    qvfuzz::writeSeed(folder, "mixed.adi",
                      "Quorvex ADIF Export<eoh>\n<call:5>K3OLD <name:4>Jos\xe9 <eor>\n" +
                          ADIF::fileBytes(records.mid(2, 1), false));
    qvfuzz::writeSeed(folder, "log2.adi", ADIF::fileBytes(records.mid(1, 1), true));
    qvfuzz::writeSeed(folder, "noheader.adi", ADIF::fileBytes(records.mid(0, 2), false));
}
