// The program's stream forms against an independent writer: every form at the settings file's
// stream version (4.0) and at the default one, plus the literals of the stored form.
#include "Bands.h"
#include "FrequencyList.h"
#include "IARURegions.h"
#include "Modes.h"
#include "StationList.h"

#include <QIODevice>
#include <QMap>
#include <QMimeData>
#include <QProcess>

#include <functional>
#include <gtest/gtest.h>

namespace {
using Item = FrequencyList_v3::Item;

QDateTime utc(int h, int m, int s = 0) { return QDateTime{QDate{2000, 1, 1}, QTime{h, m, s}, Qt::UTC}; }

Item const default_item{14078000, Modes::ZEL, IARURegions::ALL, QStringLiteral("")};
// The accented letters lie outside ASCII, so a writer that stored one byte per character, or
// UTF-8, would not match.
Item const described_item{7078000, Modes::ALL, IARURegions::R1, QString::fromUtf8("Dipole \u00e9t\u00e9")};
// The half minute in the second time makes a writer that drops seconds fail.
StationList::Station const station{"20m", 14078000, utc(9, 30), utc(10, 45, 30), "beam"};

// name -> version label -> bytes, from the reference writer.
QMap<QString, QMap<QString, QByteArray>> reference()
{
    // The checks here do not stop the test, because googletest's fatal assertions need a function
    // returning void. After a failed run the map comes back empty or partial, and the caller's
    // size check ends the test.
    QProcess writer;
    writer.start(qEnvironmentVariable("QV_PYTHON", "/usr/bin/python3"), {qEnvironmentVariable("QV_REFERENCE_WRITER")});
    EXPECT_TRUE(writer.waitForFinished(120000));
    EXPECT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
    QMap<QString, QMap<QString, QByteArray>> forms;
    // A form is one line of three fields parted by single spaces: name, version label, hex bytes.
    // Lines with another number of fields are skipped, among them the empty piece after the last
    // newline.
    for (auto const &line : writer.readAllStandardOutput().split('\n')) {
        auto const fields = line.trimmed().split(' ');
        if (fields.size() == 3)
            forms[QString::fromLatin1(fields[0])][QString::fromLatin1(fields[1])] = QByteArray::fromHex(fields[2]);
    }
    return forms;
}

// The version is set before the callback runs, so whatever it streams takes that version's form.
QByteArray ours(std::function<void(QDataStream &)> const &write, int version)
{
    QByteArray b;
    QDataStream s{&b, QIODevice::WriteOnly};
    s.setVersion(version);
    write(s);
    return b;
}
} // namespace

TEST(StreamBytes, MatchAnIndependentWriterAtBothVersions)
{
    auto const forms = reference();
    Bands bands;
    FrequencyList_v3 list{&bands};
    // The order counts: the drag payload below is taken from rows 0 and 1 and must match the
    // reference writer's order of items.
    list.frequency_list({default_item, described_item});
    StationList schedule{&bands};
    schedule.station_list({{"20m", 1, {}, {}, "yagi"}, {"40m", 2, {}, {}, ""}});

    // The keys must be the reference writer's form names. The two lambdas for drag payloads
    // capture the lists by reference, so they may run only while these locals live.
    QMap<QString, std::function<void(QDataStream &)>> const writers{
        {"item_v3_default", [](QDataStream &s) { s << default_item; }},
        {"item_v3_described", [](QDataStream &s) { s << described_item; }},
        {"item_v2",
         [](QDataStream &s) {
             // The older item forms are shorter: this one has a region but no description, and the
             // first form below has neither.
             s << FrequencyList_v2::Item{14078000, Modes::ZEL, IARURegions::R2};
         }},
        {"item_v1",
         [](QDataStream &s) {
             s << FrequencyList::Item{14078000, Modes::ZEL};
         }},
        {"item_list",
         [](QDataStream &s) {
             s << FrequencyList_v3::FrequencyItems{default_item, described_item};
         }},
        {"region_R2", [](QDataStream &s) { s << IARURegions::R2; }},
        {"mode_ZEL", [](QDataStream &s) { s << Modes::ZEL; }},
        {"station", [](QDataStream &s) { s << station; }},
        // The drag payloads are written at the default version only; the stream holds them raw.
        {"mime_frequencies",
         [&](QDataStream &s) {
             // mimeData hands over a new object, which the unique_ptr frees when the lambda ends.
             std::unique_ptr<QMimeData> data{list.mimeData({list.index(0, 2), list.index(1, 2)})};
             // writeRawData adds no length in front, so the payload's bytes stay as they are. The
             // temporary arrays live to the end of the statement, which keeps the pointer valid.
             s.writeRawData(data->data("application/kivo.Frequencies").constData(),
                            int(data->data("application/kivo.Frequencies").size()));
         }},
        {"mime_descriptions",
         [&](QDataStream &s) {
             std::unique_ptr<QMimeData> data{schedule.mimeData({schedule.index(0, 4), schedule.index(1, 0)})};
             auto const bytes = data->data("application/kivo.antenna-descriptions");
             s.writeRawData(bytes.constData(), int(bytes.size()));
         }},
    };
    // Equal sizes here and the lookup of each key below together prove that both sides have the
    // same names: a form added on one side alone fails.
    ASSERT_EQ(forms.size(), writers.size());
    for (auto it = writers.cbegin(); it != writers.cend(); ++it) {
        ASSERT_TRUE(forms.contains(it.key())) << it.key().toStdString();
        for (auto const &[label, version] :
             {std::pair{QStringLiteral("4.0"), int(QDataStream::Qt_4_0)},
              std::pair{QStringLiteral("default"), int(QDataStream::Qt_DefaultCompiledVersion)}}) {
            // The payload is already built when it is copied, so the outer stream's version cannot
            // change it.
            if (it.key().startsWith("mime_") && label == "4.0")
                continue;
            // The map is const, so a missing label gives an empty array and inserts nothing. The
            // next assertion turns that into a clear failure.
            auto const expected = forms[it.key()][label];
            ASSERT_FALSE(expected.isEmpty()) << it.key().toStdString();
            // Hex on both sides makes a mismatch readable in the test's output.
            EXPECT_EQ(ours(it.value(), version).toHex(), expected.toHex())
                << it.key().toStdString() << " at " << label.toStdString();
        }
    }

    // The stored form's literals: the 28-byte default item and R2's seven bytes.
    EXPECT_EQ(forms["item_v3_default"]["4.0"],
              QByteArray::fromHex("0000000000D6D030000000045A454C0000000004414C4C0000000000"));
    // The item holds no date or time, so its length is the same at both versions, unlike the
    // station's.
    EXPECT_EQ(forms["item_v3_default"]["default"].size(), 28);
    EXPECT_EQ(forms["region_R2"]["default"], QByteArray::fromHex("00000003523200"));

    // A station written by the other side reads back equal at both versions (the UTC re-label).
    for (auto const &[label, version] :
         {std::pair{QStringLiteral("4.0"), int(QDataStream::Qt_4_0)},
          std::pair{QStringLiteral("default"), int(QDataStream::Qt_DefaultCompiledVersion)}}) {
        QDataStream in{forms["station"][label]};
        in.setVersion(version);
        StationList::Station back;
        in >> back;
        EXPECT_EQ(in.status(), QDataStream::Ok) << label.toStdString();
        EXPECT_EQ(back, station) << label.toStdString();
    }
    // In streams from Qt 5.0 on, a date alone takes eight bytes instead of four.
    EXPECT_NE(forms["station"]["4.0"], forms["station"]["default"]); // the date-time forms differ

    // The other side's drag payloads read as the items and texts they hold.
    EXPECT_EQ(frequency_items_from_drag_data(forms["mime_frequencies"]["default"]),
              (FrequencyList_v3::FrequencyItems{default_item, described_item}));
}
