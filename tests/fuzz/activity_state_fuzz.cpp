// The activity state file ("activity-state.json") the main window restores at start: the JSON
// document, the configuration entries, band and call activity with their times, texts, offsets
// and submodes. A save, a rename or a delete afterwards must keep every other configuration.
// Input: the file's bytes.
#include "ActivityState.h"
#include "fuzz_support.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
using namespace activity_state;

QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath(kScreenStateFile);
}

qint64 const kNow = 1700000100000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(reinterpret_cast<char const *>(data), qint64(size));
    }
    auto const read = readDocument(scratchFile());
    if (read.status != ReadResult::Read)
        return 0;
    auto const restored = restore(entryOf(read.root, "Mine"), kNow);
    for (auto const &band : restored.bandActivityByBand)
        for (auto const &list : band)
            for (auto const &d : list)
                if (!isKnownSubmode(d.submode))
                    std::abort(); // records of an unknown submode are skipped
    auto const configurations = read.root.value("configurations");
    auto const written = documentWith(read.root, "Mine", entryJson(Snapshot{}), kNow);
    if (configurations.isObject() &&
        written.value("configurations").toObject().value("Other") != configurations.toObject().value("Other"))
        std::abort(); // a save keeps the other configurations
    if (configurations.isObject()) {
        auto const other = configurations.toObject().value("Other");
        auto const renamed = withEntryRenamed(read.root, "Mine", "Renamed").value("configurations").toObject();
        if (renamed.value("Other") != other || renamed.value("Renamed") != configurations.toObject().value("Mine") ||
            renamed.contains("Mine"))
            std::abort(); // a rename takes the entry along and keeps the others
        if (withoutEntry(read.root, "Mine").value("configurations").toObject().value("Other") != other)
            std::abort(); // so does a delete
    }
    compact(written);
    return 0;
}

// Files as the program writes them: two configurations with band and call activity.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    Snapshot s;
    for (int i = 0; i < 4; ++i) {
        UI_Constructor::ActivityDetail d;
        d.offset = 500 + 100 * i;
        d.text = QStringLiteral("FRAME %1").arg(i);
        d.utcTimestamp = QDateTime::fromMSecsSinceEpoch(1700000000000 + i * 1000, Qt::UTC);
        d.submode = (i % 2) ? 2 : 0;
        s.bandActivityByBand[i < 2 ? "20m" : "40m"][d.offset].append(d);
        UI_Constructor::CallDetail c;
        c.call = QStringLiteral("K%1ABC").arg(i);
        c.utcTimestamp = d.utcTimestamp;
        s.callActivityByBand["20m"][c.call] = c;
    }
    s.rxTextByBand["20m"] = "<p>text</p>";
    s.outgoingText = "HELLO";
    auto doc = documentWith({}, "Other", entryJson(s), kNow);
    qvfuzz::writeSeed(folder, "one.json", compact(doc));
    doc = documentWith(doc, "Mine", entryJson(s), kNow);
    qvfuzz::writeSeed(folder, "two.json", compact(doc));
    qvfuzz::writeSeed(folder, "empty.json", compact(documentWith({}, "Mine", entryJson(Snapshot{}), kNow)));
}
