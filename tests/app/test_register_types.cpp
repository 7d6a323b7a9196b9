// The registered value types in real settings files: a list written by one run of this program
// is read by the next (a child run of this test binary), a committed golden file of every
// registered list type and the region is read by every build, and the stored item bytes are
// the working-frequency stream form. The item-editor factory then edits frequency cells of
// real table views with the frequency line edits and the foreign-key combo boxes.
#include "Bands.h"
#include "Configuration.h"
#include "ForeignKeyDelegate.h"
#include "FrequencyLineEdit.h"
#include "FrequencyList.h"
#include "IARURegions.h"
#include "Modes.h"
#include "Radio.h"
#include "StationList.h"
#include "artifacts.h"
#include "item_editor_factory.h"
#include "qt_wait.h"
#include "register_types.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemEditorFactory>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// A single namespace-scope object makes the constructor run during static initialisation, before
// gtest starts any test. The child run started further down is the same binary, so it gets the
// same registrations without any setup of its own.
struct Registered
{
    Registered()
    {
        Radio::register_types();
        register_types();
    }
};
Registered const registered;

// The date is fixed because QDateTime equality covers the date as well as the time. Two schedule
// times match only if both lie on 2000-01-01 in UTC, which the time cell edited at the end of this
// file also relies on.
QDateTime utc(int h, int m) { return QDateTime{QDate{2000, 1, 1}, QTime{h, m}, Qt::UTC}; }

// What both runs and the golden file hold.
FrequencyList_v3::FrequencyItems v3_items()
{
    // The descriptions cover an empty string, non-ASCII text and a null string. QString compares
    // null and empty as equal but streams them differently, so the first item must keep "" for the
    // byte check in the golden test to hold.
    return {{14078000, Modes::ZEL, IARURegions::ALL, ""},
            {7078000, Modes::ALL, IARURegions::R2, QString::fromUtf8("Dipole \u00e9t\u00e9")},
            {144178000, Modes::ZEL, IARURegions::R1, QString{}}};
}
FrequencyList_v2::FrequencyItems v2_items()
{
    return {{3578000, Modes::ZEL, IARURegions::R3}, {50318000, Modes::ALL, IARURegions::ALL}};
}
StationList::Stations stations()
{
    return {{"20m", 14078000, utc(8, 0), utc(10, 30), "beam"}, {"40m", 7078000, utc(21, 5), utc(23, 59), ""}};
}

// Keys and values here must stay in step with expect_lists. Changing either also makes the
// committed golden file stale, since that file is produced by this function.
void write_lists(QSettings &s)
{
    s.setValue("FrequenciesForRegionModes_v3", QVariant::fromValue(v3_items()));
    s.setValue("FrequenciesForRegionModes_01", QVariant::fromValue(v2_items()));
    s.setValue("BandHoppingStations", QVariant::fromValue(stations()));
    s.setValue("Region", QVariant::fromValue(IARURegions::R2));
    // Writes the pending values to disk now, so a status() call right after it reports a failed
    // write too.
    s.sync();
}

void expect_lists(QSettings &s)
{
    auto const v3 = s.value("FrequenciesForRegionModes_v3");
    // Checks the stored type itself before the value is extracted, because value<T>() may convert,
    // and returns a default-constructed T when it cannot.
    EXPECT_EQ(v3.metaType(), QMetaType::fromType<FrequencyList_v3::FrequencyItems>());
    EXPECT_EQ(v3.value<FrequencyList_v3::FrequencyItems>(), v3_items());
    auto const v2 = s.value("FrequenciesForRegionModes_01").value<FrequencyList_v2::FrequencyItems>();
    // Guards the indexing below. A fatal assertion returns from this helper only, so the calling
    // test carries on after it.
    ASSERT_EQ(v2.size(), 2);
    EXPECT_EQ(v2[0].frequency_, 3578000u);
    EXPECT_EQ(v2[0].region_, IARURegions::R3);
    EXPECT_EQ(v2[1].mode_, Modes::ALL);
    EXPECT_EQ(s.value("BandHoppingStations").value<StationList::Stations>(), stations());
    EXPECT_EQ(s.value("Region").value<IARURegions::Region>(), IARURegions::R2);
}
} // namespace

TEST(RegisteredTypes, NamesAndAliases)
{
    for (auto const *name :
         {"Item_v2", "FrequencyItems_v2", "Item_v3", "FrequencyItems_v3", "Station", "Stations", "IARURegions::Region",
          "AudioDevice::Channel", "Configuration::DataMode", "Transceiver::TransceiverState", "Transceiver::MODE",
          "TransceiverFactory::PTTMethod", "Spectrum", "Colours"})
        EXPECT_TRUE(QMetaType::fromName(name).isValid()) << name;
    // A QVariant of a custom type is streamed with its type name, and reading looks that name up
    // again. The short names must therefore resolve to the very same types as the nested C++ ones,
    // not merely to valid ones.
    EXPECT_EQ(QMetaType::fromName("Item_v3"), QMetaType::fromType<FrequencyList_v3::Item>());
    EXPECT_EQ(QMetaType::fromName("Stations"), QMetaType::fromType<StationList::Stations>());
    EXPECT_TRUE(QMetaType::fromType<StationList::Station>().hasRegisteredDataStreamOperators());
    EXPECT_TRUE(QMetaType::fromType<Configuration::DataMode>().hasRegisteredDataStreamOperators());
    EXPECT_TRUE(QMetaType::fromType<FrequencyList_v2::FrequencyItems>().hasRegisteredDataStreamOperators());
}

TEST(RegisteredTypes, ASecondRunReadsWhatTheFirstWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString const file = dir.filePath("Quorvex Max.ini");
    {
        // The inner scope destroys the writer before the file is opened raw and handed to the
        // child.
        QSettings s{file, QSettings::IniFormat};
        write_lists(s);
        ASSERT_EQ(s.status(), QSettings::NoError);
    }
    // The stored bytes of the first item are the stream form of the working-frequency item.
    QFile raw{file};
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    auto const text = raw.readAll();
    // QSettings writes a value that has no plain INI text form as @Variant(...) around its data
    // stream bytes.
    EXPECT_TRUE(text.contains("@Variant(")) << text.constData();

    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    // The variable both passes the path and switches the reading test on; without it that test
    // skips itself.
    env.insert("QV_READ_SETTINGS", file);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RegisteredTypes.ReadBackInAChildRun"});
    ASSERT_TRUE(child.waitForFinished(120000));
    auto const output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // The exit code is not enough: a skipped test, or a filter that matches nothing, also exits
    // with 0, but then gtest reports 0 tests passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

TEST(RegisteredTypes, ReadBackInAChildRun)
{
    auto const file = qEnvironmentVariable("QV_READ_SETTINGS");
    // In an ordinary run of the whole binary the variable is unset and this test is skipped.
    if (file.isEmpty())
        GTEST_SKIP() << "run by ASecondRunReadsWhatTheFirstWrote";
    QSettings s{file, QSettings::IniFormat};
    expect_lists(s);
}

TEST(RegisteredTypes, GoldenFileOfEveryListTypeAndTheRegion)
{
    auto const golden = qEnvironmentVariable("QV_GOLDEN_SETTINGS");
    ASSERT_FALSE(golden.isEmpty());
    if (qEnvironmentVariableIsSet("QV_WRITE_GOLDEN")) { // how the committed file was made
        // QSettings merges into an existing file, so keys from an earlier golden file would
        // survive without the removal.
        QFile::remove(golden);
        QSettings s{golden, QSettings::IniFormat};
        write_lists(s);
    }
    ASSERT_TRUE(QFileInfo::exists(golden)) << golden.toStdString();
    QTemporaryDir dir; // read a copy: reading never touches the committed file
    ASSERT_TRUE(dir.isValid());
    QString const copy = dir.filePath("golden.ini");
    ASSERT_TRUE(QFile::copy(golden, copy));
    QSettings s{copy, QSettings::IniFormat};
    expect_lists(s);

    // The settings file streams at version 4.0: the default 20 m item keeps its 28 bytes there.
    QByteArray payload;
    QDataStream out{&payload, QIODevice::WriteOnly};
    // Must come before the first write. A new QDataStream uses the newest format of the Qt in use,
    // and the encoding of variants depends on the version.
    out.setVersion(QDataStream::Qt_4_0);
    out << QVariant::fromValue(v3_items());
    // A search rather than a comparison, because the variant's type information precedes the list
    // and further items follow the first.
    EXPECT_TRUE(payload.contains(QByteArray::fromHex("00000003"
                                                     "0000000000D6D030"
                                                     "000000045A454C00"
                                                     "00000004414C4C00"
                                                     "00000000")));
}

namespace {
// Returns null if no editor of the type appears before the wait ends, so callers assert on it.
// findChild also accepts subclasses and takes the first match, so an editor left over from an
// earlier cell could be returned instead; commit() prevents that.
template <typename Editor>
Editor *open_editor(QTableView &view, QModelIndex const &index)
{
    view.setCurrentIndex(index);
    view.edit(index);
    Editor *editor = nullptr;
    qvtest::waitFor([&] { return (editor = view.viewport()->findChild<Editor *>()) != nullptr; });
    return editor;
}

// Commits like the operator and lets the closed editor go, so the next one is found.
void commit(QWidget *editor)
{
    // Becomes null when the editor is destroyed, which is what the wait below looks for.
    QPointer<QWidget> closed{editor};
    QTest::keyClick(editor, Qt::Key_Return);
    qvtest::waitFor([&] {
        // The view disposes of a closed editor with deleteLater(), and processEvents() alone does
        // not carry out such deletions. Sending them explicitly lets the wait end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed.isNull();
    });
}
} // namespace

TEST(ItemEditorFactory, FrequencyCellsAndForeignKeysInRealTables)
{
    // Set before any editor exists, so that the decimal point in the texts below does not depend
    // on the machine's locale.
    QLocale::setDefault(QLocale::c());
    // The factory picks by type: unsigned 64-bit values get the absolute frequency editor, signed
    // ones the delta editor. With no parent given, the unique_ptr owns the widget.
    std::unique_ptr<QWidget> u64{item_editor_factory()->createEditor(QMetaType::ULongLong, nullptr)};
    EXPECT_NE(qobject_cast<FrequencyLineEdit *>(u64.get()), nullptr);
    std::unique_ptr<QWidget> i64{item_editor_factory()->createEditor(QMetaType::LongLong, nullptr)};
    EXPECT_NE(qobject_cast<FrequencyDeltaLineEdit *>(i64.get()), nullptr);
    // The delegate moves data through this property, so the model receives a number and not the
    // displayed text.
    EXPECT_EQ(item_editor_factory()->valuePropertyName(QMetaType::ULongLong), QByteArray{"frequency"});

    Bands bands;
    IARURegions regions;
    Modes modes;
    FrequencyList_v3 list{&bands};
    list.frequency_list({{14078000, Modes::ZEL, IARURegions::ALL, "FT beam"},
                         {15000000, Modes::ZEL, IARURegions::R1, "out of band"},
                         {7078000, Modes::ALL, IARURegions::R2, ""}});
    QTableView view;
    view.setModel(&list);
    QStyledItemDelegate frequency_delegate;
    frequency_delegate.setItemEditorFactory(item_editor_factory());
    view.setItemDelegate(&frequency_delegate);
    ForeignKeyDelegate region_delegate{&regions, 0};
    ForeignKeyDelegate mode_delegate{&modes, 0};
    // A column delegate takes precedence over the view's own, so columns 0 and 1 get combo boxes
    // while the frequency in column 2 still uses the item-editor factory. The view does not take
    // ownership of any of them.
    view.setItemDelegateForColumn(0, &region_delegate);
    view.setItemDelegateForColumn(1, &mode_delegate);
    view.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view.resize(720, 170);
    view.show();
    ASSERT_TRUE(qvtest::waitFor([&] { return view.isVisible(); }));

    auto *frequency = open_editor<FrequencyLineEdit>(view, list.index(0, 2));
    ASSERT_NE(frequency, nullptr);
    EXPECT_EQ(frequency->text(), "14.078000");
    // The editor works in MHz and the model in Hz: 14.0745 is stored as 14074500.
    frequency->setText("14.0745");
    commit(frequency);
    EXPECT_EQ(list.frequency_list().at(0).frequency_, 14074500u);

    auto *region = open_editor<QComboBox>(view, list.index(2, 0));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->count(), 4);
    EXPECT_EQ(region->currentText(), "Region 2");
    // On a combo box that is not editable, setCurrentText() selects the entry with that text and
    // changes nothing if there is none.
    region->setCurrentText("Region 3");
    commit(region);
    EXPECT_EQ(list.frequency_list().at(2).region_, IARURegions::R3);

    auto *mode = open_editor<QComboBox>(view, list.index(2, 1));
    ASSERT_NE(mode, nullptr);
    mode->setCurrentText("ZEL");
    commit(mode);
    EXPECT_EQ(list.frequency_list().at(2).mode_, Modes::ZEL);
    QCoreApplication::processEvents();
    auto const shot = qvtest::saveScreenshot(&view, "frequency_table_with_oob_row");
    EXPECT_FALSE(QPixmap{shot}.isNull());
    // Row 1 was never edited. 15 MHz lies in no band, hence the suffix, and the last three digits
    // are set off by a no-break space.
    EXPECT_EQ(list.index(1, 2).data().toString(), QString::fromUtf8("15.000\u00a0000 MHz (OOB)"));

    // The schedule's frequency cell opens the same editor; its time cells plain text.
    StationList schedule{&bands};
    schedule.add({"20m", 14078000, utc(8, 0), utc(10, 0), ""});
    QTableView schedule_view;
    schedule_view.setModel(&schedule);
    schedule_view.setItemDelegate(&frequency_delegate);
    schedule_view.resize(600, 120);
    schedule_view.show();
    auto *station_frequency = open_editor<FrequencyLineEdit>(schedule_view, schedule.index(0, 1));
    ASSERT_NE(station_frequency, nullptr);
    station_frequency->setText("7.074");
    commit(station_frequency);
    EXPECT_EQ(schedule.station_list().at(0).frequency_, 7074000u);
    // Only the frequency was edited, yet the band name moves from 20m to 40m with it.
    EXPECT_EQ(schedule.station_list().at(0).band_name_, "40m");
    auto *time = open_editor<QLineEdit>(schedule_view, schedule.index(0, 2));
    ASSERT_NE(time, nullptr);
    // Needed because the search for a QLineEdit would accept a FrequencyLineEdit too.
    EXPECT_EQ(qobject_cast<FrequencyLineEdit *>(time), nullptr);
    time->setText("9:30");
    commit(time);
    // An hour without a leading zero is accepted, and the result keeps the fixed date and UTC of
    // utc().
    EXPECT_EQ(schedule.station_list().at(0).switch_at_, utc(9, 30));
}
