// Palette files, interpolation, the built-in set, the stored meta-types and the designer.
#include "WFPalette.h"
#include "WFPaletteDesigner.h"
#include "file_size_limit.h"
#include "wf_test_support.h"

#include <QApplication>
#include <QColorDialog>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QResource>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {
// Returns the full path for use in the same expression. The local QFile closes when the function
// returns, so the bytes are on disk before the caller opens the path. The file goes away with
// `dir`.
QString writeFile(QTemporaryDir const &dir, QString const &name, QByteArray const &content)
{
    QString const path = dir.filePath(name);
    QFile f{path};
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// An empty result means the palette loaded. Just std::runtime_error is turned into text; an
// exception of another type leaves the function and fails the calling test.
std::string errorOf(QString const &path)
{
    try {
        WF::Palette p{path};
    } catch (std::runtime_error const &e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(PaletteFile, ReadsPaddedFieldsAndLineEnds)
{
    QTemporaryDir dir;
    // Three line ends in one file: CRLF, a bare LF and none after the last line, which must still
    // count as the third colour.
    auto const path = writeFile(dir, "a.pal", "  0;  6;136\r\n1;2;3\n255;255;255");
    WF::Palette p{path};
    ASSERT_EQ(p.colours().size(), 3);
    EXPECT_EQ(p.colours()[0], QColor(0, 6, 136));
    EXPECT_EQ(p.colours()[1], QColor(1, 2, 3));
    EXPECT_EQ(p.colours()[2], QColor(255, 255, 255));
    EXPECT_TRUE(WF::Palette{writeFile(dir, "empty.pal", "")}.colours().isEmpty());
}

TEST(PaletteFile, RejectsBadLinesWithTheirNumbers)
{
    QTemporaryDir dir;
    struct Case
    {
        QByteArray content;
        // The end of the message after the path: the line number, counted from 1, the closing
        // quote and the reason. A wrong number of fields is an invalid triplet, so the trailing
        // semicolon of "4;5;6;" and a blank line both count as one. Three fields with a value out
        // of range or not a number are an invalid color.
        std::string suffix;
    } const cases[] = {
        {"1;2;3\r\n\r\n", ":2\" invalid triplet."}, {"1;2;3\n4;5;6;\n", ":2\" invalid triplet."},
        {"1;2\n", ":1\" invalid triplet."},         {"256;0;0\n", ":1\" invalid color."},
        {"-1;0;0\n", ":1\" invalid color."},        {"0;0;0\na;0;0\n", ":2\" invalid color."},
    };
    int i = 0;
    for (auto const &c : cases) {
        auto const path = writeFile(dir, QString("bad%1.pal").arg(i++), c.content);
        auto const error = errorOf(path);
        EXPECT_EQ(error, "Error reading waterfall palette file \"" + path.toStdString() + c.suffix) << c.content.data();
    }
    auto const missing = dir.filePath("missing.pal");
    // rfind with start position 0 can match only at the front, so this is a "starts with" test.
    // The system's reason that follows differs between machines and is left open.
    EXPECT_EQ(errorOf(missing).rfind("Error opening waterfall palette file \"" + missing.toStdString() + "\": ", 0),
              0u);
}

TEST(PaletteFile, AcceptsAtMost255Lines)
{
    QTemporaryDir dir;
    QByteArray lines;
    // Red runs from 0 to 254, so each line is valid by itself and the number of lines alone
    // decides. The line added below is well formed too, yet it is the 256th and is refused by that
    // number.
    for (int i = 0; i < 255; ++i)
        lines += QByteArray::number(i) + ";0;0\r\n";
    EXPECT_EQ(WF::Palette{writeFile(dir, "ok.pal", lines)}.colours().size(), 255);
    auto const path = writeFile(dir, "full.pal", lines + "1;1;1\r\n");
    EXPECT_EQ(errorOf(path),
              "Error reading waterfall palette file \"" + path.toStdString() + ":256\" too many colors.");
}

TEST(PaletteFile, RandomContentLoadsOrFailsCleanly)
{
    QTemporaryDir dir;
    // A fixed seed repeats the same contents from run to run, so a failing round can be
    // reproduced.
    std::mt19937 rng{2024};
    // The written \0 is one of the characters to draw. `sizeof alphabet - 1` takes off just the
    // terminator the compiler adds, so NUL bytes do reach the parser. The semicolon stands twice
    // to come up more often.
    char const alphabet[] = "0123456789;; \t\r\n-+abx\0";
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray content;
        int const length = int(rng() % 200);
        // Odd rounds draw from the alphabet, which gets further into the parser; even rounds take
        // bytes of any value.
        for (int i = 0; i < length; ++i)
            content += round % 2 ? alphabet[rng() % (sizeof alphabet - 1)] : char(rng() % 256);
        // Replaces the content in 80 of the 400 rounds. Red lies between -20 and 279, so some of
        // these lines are still refused for their range, while green and blue always fit.
        if (round % 5 == 0) // mostly well-formed lines with random numbers
            content = QByteArray::number(int(rng() % 300) - 20) + ";" + QByteArray::number(int(rng() % 256)) + "; " +
                      QByteArray::number(int(rng() % 256)) + "\r\n";
        auto const path = writeFile(dir, QString("r%1.pal").arg(round), content);
        try {
            WF::Palette const p{path};
            ++loaded;
            EXPECT_LE(p.colours().size(), 255);
            for (auto const &c : p.colours())
                EXPECT_TRUE(c.isValid() && c.alpha() == 255);
            EXPECT_EQ(p.interpolate().size(), 256);
        } catch (std::runtime_error const &e) {
            // The file was just written, so a failure to open it would be wrong here: the message
            // must be one about reading.
            EXPECT_EQ(std::string(e.what()).rfind("Error reading waterfall palette file \"", 0), 0u) << e.what();
        }
    }
    // Guards against a parser that refuses everything, which would pass all the checks inside the
    // loop.
    EXPECT_GT(loaded, 20);
}

TEST(PaletteInterpolate, RampsAndLimits)
{
    auto const empty = WF::Palette{QList<QColor>{}}.interpolate();
    ASSERT_EQ(empty.size(), 256);
    EXPECT_EQ(empty[0], QColor(0, 0, 0));
    // Entry i lies i/256 of the way along the ramp, so the last one stops a step short of the end
    // colour: 255/256, not 1.
    EXPECT_NEAR(empty[255].redF(), 255.0 / 256.0, 1e-3); // black then white

    auto const one = WF::Palette{QList<QColor>{QColor(200, 100, 0)}}.interpolate();
    EXPECT_EQ(one[0], QColor(0, 0, 0));
    // A single colour gets black in front of it. Entry 128 is halfway between them, so red is 100
    // of 255.
    EXPECT_NEAR(one[128].redF(), 0.5 * 200 / 255.0, 1e-3);

    QColor const a{10, 20, 30}, b{210, 120, 30};
    auto const two = WF::Palette{QList<QColor>{a, b}}.interpolate();
    EXPECT_EQ(two[0], a);
    // Red goes from 10 towards 210 and ends at 10 + 200 * 255/256, about 209.2; the second colour
    // itself is never quite reached.
    EXPECT_NEAR(two[255].redF(), (10 + 200 * 255.0 / 256.0) / 255.0, 1e-3);
    EXPECT_NEAR(two[255].greenF(), (20 + 100 * 255.0 / 256.0) / 255.0, 1e-3);

    // Interpolation takes one colour more than a palette file may hold: 256 pass here, 257 throw.
    QList<QColor> many(256, QColor(1, 2, 3));
    EXPECT_EQ(WF::Palette{many}.interpolate().size(), 256);
    many.append(QColor(4, 5, 6));
    try {
        WF::Palette{many}.interpolate();
        FAIL() << "no exception";
    } catch (std::runtime_error const &e) {
        EXPECT_STREQ(e.what(), "Too many colours in palette.");
    }
}

TEST(BuiltInPalettes, SetOfTwentyEightWithTheDefault)
{
    QDir const folder{WF::builtInPaletteFolder()};
    auto const entries = folder.entryInfoList(QDir::Files, QDir::Name);
    ASSERT_EQ(entries.size(), 28);
    int nine = 0, sixtyFive = 0, compressed = 0;
    for (auto const &entry : entries) {
        WF::Palette const p{entry.filePath()};
        // The comparison adds 0 or 1. With 27 and 1 expected out of 28 files, each file must have
        // either 9 or 65 colours.
        nine += p.colours().size() == 9;
        sixtyFive += p.colours().size() == 65;
        compressed += QResource{entry.filePath()}.compressionAlgorithm() == QResource::ZlibCompression;
        EXPECT_EQ(p.interpolate().size(), 256);
    }
    EXPECT_EQ(nine, 27);
    EXPECT_EQ(sixtyFive, 1);
    EXPECT_EQ(compressed, 1);
    QList<QColor> const expected{{0, 0, 0},      {0, 6, 136},     {0, 19, 198},  {0, 32, 239}, {172, 167, 105},
                                 {194, 198, 49}, {225, 228, 107}, {255, 255, 0}, {255, 51, 0}};
    EXPECT_EQ(WF::Palette{folder.filePath("Default.pal")}.colours(), expected);
    // Read without QIODevice::Text, which would turn \r\n into \n and hide the line ends checked
    // here, along with the padding to three characters.
    QFile raw{folder.filePath("Default.pal")};
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("  0;  0;  0\r\n  0;  6;136\r\n"));
}

TEST(StoredTypes, SettingsKeepTheShortNamesAndReadBack)
{
    // Must come before the look-ups by name and before anything is stored: both the long and the
    // short names have to resolve to the same types.
    WF::registerMetaTypes();
    for (auto const *name : {"Spectrum", "WF::Spectrum"})
        EXPECT_EQ(QMetaType::fromName(name), QMetaType::fromType<WF::Spectrum>()) << name;
    for (auto const *name : {"Colours", "WF::Palette::Colours"})
        EXPECT_EQ(QMetaType::fromName(name), QMetaType::fromType<WF::Palette::Colours>()) << name;

    QTemporaryDir dir;
    QString const path = dir.filePath("s.ini");
    WF::Palette::Colours const colours{QColor(1, 2, 3), QColor(250, 251, 252)};
    {
        // The inner block ends this QSettings, whose destructor writes pending changes, before the
        // file is read as text.
        QSettings s{path, QSettings::IniFormat};
        s.setValue("kind", QVariant::fromValue(WF::Spectrum::LinearAvg));
        s.setValue("colours", QVariant::fromValue(colours));
    }
    QFile f{path};
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray const text = f.readAll();
    EXPECT_TRUE(text.contains("Spectrum")) << text.constData();
    EXPECT_TRUE(text.contains("Colours")) << text.constData();
    EXPECT_FALSE(text.contains("WF::"));
    QSettings s{path, QSettings::IniFormat};
    EXPECT_EQ(s.value("kind").value<WF::Spectrum>(), WF::Spectrum::LinearAvg);
    EXPECT_EQ(s.value("colours").value<WF::Palette::Colours>(), colours);
    // A plain colour list converts too.
    QVariant const plain = QVariant::fromValue(QList<QColor>{QColor(9, 9, 9)});
    // QVariant::value() gives a default-constructed value when it cannot convert, so a missing
    // conversion would show as an empty list, not as an error.
    EXPECT_EQ(plain.value<WF::Palette::Colours>(), (WF::Palette::Colours{QColor(9, 9, 9)}));
}

// A stored colour list read back through the variant layer, as the settings file is read: the
// list is read colour by colour, so a damaged count yields no colours (and reserves nothing), and
// a list cut short reads as no colours.
TEST(StoredTypes, DamagedColourCountsReadAsNoColours)
{
    WF::registerMetaTypes();
    WF::Palette::Colours const colours{QColor(1, 2, 3), QColor(250, 251, 252)};
    QByteArray good;
    {
        QDataStream out{&good, QIODevice::WriteOnly};
        out << QVariant::fromValue(colours);
    }
    // the count (2) stands right before the first colour, whose spec is Rgb (1)
    QByteArray const countAndSpec = QByteArray::fromHex("0000000201");
    qsizetype const at = good.indexOf(countAndSpec);
    // indexOf gives -1 when the pattern is absent. 0 is wrong as well, since the variant's type
    // information stands before the list.
    ASSERT_GT(at, 0);
    // Overwrites the four count bytes in a copy, highest byte first as QDataStream stores them:
    // 0x40566172 becomes 40 56 61 72. The colours behind stay, so the count no longer agrees with
    // the data.
    auto const withCount = [&](quint32 count) {
        QByteArray bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(count >> (24 - 8 * i));
        return bytes;
    };
    struct
    {
        char const *name;
        QByteArray bytes;
        qsizetype expected;
    } const cases[] = {
        {"as written", good, 2},
        {"a thousand million colours", withCount(0x40566172), 0},
        {"the largest count", withCount(0xffffffff), 0},
        {"one colour more than stored", withCount(3), 0},
        {"cut inside a colour", good.left(good.size() - 3), 0},
        {"no colours", withCount(0).left(at + 4), 0},
    };
    // Goes through QVariant as stored settings do. A variant that did not load yields an empty
    // list, hence size 0.
    auto const read = [](QByteArray const &bytes) {
        QDataStream in{bytes};
        QVariant v;
        in >> v;
        return v.value<WF::Palette::Colours>().size();
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.bytes), c.expected);
    }
}

TEST(Designer, ExportNamesAndFileForm)
{
    QTemporaryDir dir;
    QString const plain = dir.filePath("mine");
    // A dot anywhere in the path, even in a folder's name, keeps ".pal" from being added. The
    // temporary folder's name differs between machines, so the expected value depends on it; the
    // two fixed paths below pin both cases.
    EXPECT_EQ(WF::Designer::exportFileName(plain), dir.path().contains('.') ? plain : plain + ".pal");
    EXPECT_EQ(WF::Designer::exportFileName(dir.filePath("mine.txt")), dir.filePath("mine.txt"));
    // A file that already exists keeps its name although it has no extension.
    QString const existing = writeFile(dir, "exists", "");
    EXPECT_EQ(WF::Designer::exportFileName(existing), existing);
    EXPECT_EQ(WF::Designer::exportFileName("/tmp/a.b/new"), "/tmp/a.b/new");
    EXPECT_EQ(WF::Designer::exportFileName("/tmp/nodot/new"), "/tmp/nodot/new.pal");

    QString const out = dir.filePath("x.pal");
    // An empty string means the file was written; otherwise the return value is the error text.
    EXPECT_TRUE(
        WF::Designer::writePaletteFile(out, WF::Palette::Colours{QColor(0, 6, 136), QColor(255, 0, 1)}).isEmpty());
    QFile f{out};
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(f.readAll(), QByteArray("0;6;136\n255;0;1\n"));
    EXPECT_EQ(WF::Palette{out}.colours().size(), 2);
    auto const error = WF::Designer::writePaletteFile(dir.filePath("no/such/dir/p.pal"), {});
    EXPECT_TRUE(error.startsWith("Error writing waterfall palette file \"")) << error.toStdString();

    // No room for the whole palette: the error names the system's reason and the file exported
    // before stays as it was.
    WF::Palette::Colours many;
    // Each line takes at least ten bytes, so the palette needs over 2500, far beyond the limit of
    // 100 set below.
    for (int i = 0; i < 255; ++i)
        many << QColor(i, 255 - i, 128);
    QString full;
    {
        qvtest::FileSizeLimit const limit{100};
        full = WF::Designer::writePaletteFile(out, many);
    }
    EXPECT_TRUE(full.startsWith("Error writing waterfall palette file \"")) << full.toStdString();
    // The expected reason comes from the same system text for EFBIG, so the check does not depend
    // on the machine's wording.
    EXPECT_TRUE(full.contains(qt_error_string(EFBIG))) << full.toStdString();
    QFile kept{out};
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("0;6;136\n255;0;1\n"));
}

TEST(Designer, FullPaletteRefusesInsertion)
{
    WF::Designer d{WF::Palette::Colours(256, QColor(1, 1, 1))};
    QString text;
    // Set up before the call that opens the box: a modal box holds that call until it is answered.
    // `text` stays empty when no message box comes.
    wftest::whenModal([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            text = box->windowTitle() + "|" + box->text();
            box->accept();
        }
    });
    d.insert_new_item(3, Qt::black);
    EXPECT_EQ(text, "Palette Full|A palette cannot exceed 256 colours.");
    EXPECT_EQ(d.colours().size(), 256);
}

TEST(Designer, InsertDeleteAndCancel)
{
    WF::Palette palette{QList<QColor>{QColor(1, 1, 1), QColor(2, 2, 2)}};
    WF::Designer d{palette.colours()};
    auto *table = d.findChild<QTableWidget *>("colour_table_widget");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 2);
    // The colour chosen in the dialog is the one inserted, not the black passed to
    // insert_new_item, which is why the table shows 7, 8, 9 at row 1.
    wftest::whenModal([](QWidget *w) {
        if (auto *dialog = qobject_cast<QColorDialog *>(w)) {
            dialog->setCurrentColor(QColor(7, 8, 9));
            dialog->accept();
        }
    });
    d.insert_new_item(1, Qt::black);
    ASSERT_EQ(d.colours().size(), 3);
    EXPECT_EQ(d.colours()[1], QColor(7, 8, 9));
    EXPECT_EQ(table->item(1, 0)->background().color(), QColor(7, 8, 9));
    // delete_current_row works on the table's current cell, so the row is chosen first. Removing
    // row 0 leaves the inserted colour in front of 2, 2, 2.
    table->setCurrentCell(0, 0);
    d.delete_current_row();
    EXPECT_EQ(d.colours(), (WF::Palette::Colours{QColor(7, 8, 9), QColor(2, 2, 2)}));
    EXPECT_EQ(table->rowCount(), 2);

    // The palette takes edits only on OK.
    wftest::whenModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_FALSE(palette.design());
    EXPECT_EQ(palette.colours().size(), 2);
    wftest::whenModal([](QWidget *w) {
        auto *designer = qobject_cast<WF::Designer *>(w);
        // A failed ASSERT inside the lambda leaves only the lambda; the test itself goes on.
        ASSERT_NE(designer, nullptr);
        auto *t = designer->findChild<QTableWidget *>("colour_table_widget");
        // Row 0 is removed until none is left, so the loop relies on each deletion lowering
        // rowCount().
        while (t->rowCount()) {
            t->setCurrentCell(0, 0);
            designer->delete_current_row();
        }
        designer->accept();
    });
    EXPECT_TRUE(palette.design());
    EXPECT_TRUE(palette.colours().isEmpty());
    // Accepting an empty list is allowed, and interpolation then falls back to the ramp from black
    // to nearly white.
    auto const ramp = palette.interpolate();
    EXPECT_EQ(ramp[0], QColor(0, 0, 0));
    EXPECT_GT(ramp[255].red(), 250);
}

TEST(Designer, ContextMenuOffersDeleteOnlyOverAColour)
{
    WF::Designer d{WF::Palette::Colours{QColor(1, 1, 1), QColor(2, 2, 2)}};
    d.resize(300, 300);
    d.show();
    auto *table = d.findChild<QTableWidget *>("colour_table_widget");
    // Relies on context_menu returning while its menu is open. Menus are found as children of the
    // designer, so one left from an earlier call would add its entries; they are hidden before the
    // next call, which must see just its own.
    auto texts = [&](QPoint p) {
        d.context_menu(p);
        QStringList t;
        for (auto *menu : d.findChildren<QMenu *>())
            for (auto *a : menu->actions())
                t << a->text();
        for (auto *menu : d.findChildren<QMenu *>())
            menu->hide();
        return t;
    };
    QPoint const onItem = table->visualItemRect(table->item(0, 0)).center();
    EXPECT_EQ(texts(onItem), (QStringList{"&Delete", "&Insert ...", "Insert &after ..."}));
    // Three pixels above the viewport's lower edge, below the two rows, so there is no colour
    // under the point and no Delete entry.
    EXPECT_EQ(texts(QPoint(5, table->viewport()->height() - 3)), (QStringList{"&Insert ...", "Insert &after ..."}));
}

TEST(Designer, ImportReplacesOrReportsAndKeeps)
{
    QTemporaryDir dir;
    WF::Designer d{WF::Palette::Colours{QColor(5, 5, 5)}};
    d.import_from(writeFile(dir, "good.pal", "1;2;3\n4;5;6\n"));
    EXPECT_EQ(d.colours(), (WF::Palette::Colours{QColor(1, 2, 3), QColor(4, 5, 6)}));
    QString text;
    wftest::whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        text = box->windowTitle() + "|" + box->text();
        box->accept();
    });
    // The line has two fields, so reading fails. The box must carry the reader's message
    // unchanged, and the two colours of the good import must remain.
    auto const bad = writeFile(dir, "bad.pal", "1;2\n");
    d.import_from(bad);
    EXPECT_EQ(text, "Import Failed|Error reading waterfall palette file \"" + bad + ":1\" invalid triplet.");
    EXPECT_EQ(d.colours().size(), 2);
}
