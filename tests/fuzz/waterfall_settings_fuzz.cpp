// The waterfall window's stored settings (the group "WideGraph" of the settings file, with its
// layout blobs and the user palette): the window is made from them, shown and painted offscreen.
// Input: the settings file's bytes.
#include "WideGraph.h"
#include "fuzz_support.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {
QString scratchFile()
{
    static QTemporaryDir dir;
    return dir.filePath("settings.ini");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // never destroyed: its devices must outlive every static of the toolkit at exit
    static auto *app = new QApplication{*argc, *argv};
    Q_UNUSED(app);
    QLoggingCategory::setFilterRules("*.warning=false");
    // a damaged palette is reported in a modal box (the window's "Read Palette" warning):
    // it is answered at once, as a user would, so that it does not wait forever
    static auto *answer = new QTimer;
    QObject::connect(answer, &QTimer::timeout, [] {
        if (auto *box = QApplication::activeModalWidget())
            box->close();
    });
    answer->start(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    {
        QFile file{scratchFile()};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(reinterpret_cast<char const *>(data), qint64(size));
    }
    QSettings settings{scratchFile(), QSettings::IniFormat};
    WideGraph window{&settings};
    window.show();
    QCoreApplication::processEvents();
    window.grab();
    return 0;
}

// Settings the window wrote itself: as made, and after changes to its layout and controls.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    // the application keeps the arguments for its life
    static int argc = 1;
    static char name[] = "seeds";
    static char *args[] = {name, nullptr};
    static char **argv = args;
    LLVMFuzzerInitialize(&argc, &argv);
    for (int n = 1; n <= 2; ++n) {
        QFile::remove(scratchFile());
        {
            QSettings settings{scratchFile(), QSettings::IniFormat};
            WideGraph window{&settings};
            window.show();
            QCoreApplication::processEvents();
            if (n == 2) {
                window.resize(700, 300);
                auto *splitter = window.findChild<QSplitter *>("splitter");
                splitter->setSizes({500, 200});
                window.setFilterCenter(1200);
            }
            window.saveSettings();
        }
        QFile file{scratchFile()};
        if (file.open(QFile::ReadOnly))
            qvfuzz::writeSeed(folder, QString("settings%1.ini").arg(n), file.readAll());
    }
}
