// The settings file (the program's INI file, read and written in the settings format with its
// checked writes): the start copy, reading, and writing back. What is read must be what Qt's
// own INI reader reads, and what is written must read back with every key.
// Input: the settings file's bytes.
#include "SettingsFile.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

bool writeInput(QString const &path, QByteArray const &bytes)
{
    QFile file{path};
    return file.open(QFile::WriteOnly | QFile::Truncate) && file.write(bytes) == bytes.size();
}

QStringList keysOf(QSettings &settings)
{
    QStringList keys = settings.allKeys();
    keys.sort();
    return keys;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static auto *app = new QCoreApplication{*argc, *argv};
    Q_UNUSED(app);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    // Names of their own for each input: settings objects keep what they read of a file name.
    static int n = 0;
    ++n;
    QString const path = folder().filePath(QStringLiteral("settings%1.ini").arg(n));
    QString const plain = folder().filePath(QStringLiteral("plain%1.ini").arg(n));
    auto const input = qvfuzz::bytes(data, size);
    if (!writeInput(path, input) || !writeInput(plain, input))
        return 0;
    settings_file::take_start_copy(path);
    settings_file::take_start_copy(path); // a second start holds the file against the first one's copy
    QStringList read;
    {
        QSettings settings{path, settings_file::format()};
        QSettings native{plain, QSettings::IniFormat};
        read = keysOf(settings);
        if (read != keysOf(native))
            std::abort(); // read otherwise than Qt's INI reader reads it
        settings.setValue(QStringLiteral("Fuzz/Written"), n);
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            std::abort();
    }
    QSettings back{QDir{folder().path()}.filePath(QStringLiteral("settings%1.ini").arg(n)), QSettings::IniFormat};
    read << QStringLiteral("Fuzz/Written");
    read.removeDuplicates();
    read.sort();
    if (keysOf(back) != read)
        std::abort(); // a key lost on the way back
    for (auto const &name : QDir{folder().path()}.entryList(QDir::Files))
        QFile::remove(folder().filePath(name));
    return 0;
}

// Files our own writer made: a new one, and one with the value types the program stores.
extern "C" void qv_fuzz_write_seeds(char const *folder_name)
{
    static int argc = 1;
    static char name[] = "seeds";
    static char *args[] = {name, nullptr};
    static char **argv = args;
    LLVMFuzzerInitialize(&argc, &argv);
    for (int seed = 1; seed <= 2; ++seed) {
        QString const path = folder().filePath(QStringLiteral("seed%1.ini").arg(seed));
        {
            QSettings settings{path, settings_file::format()};
            settings.setValue(QStringLiteral("MultiSettings/CurrentName"), QStringLiteral("Default"));
            settings.setValue(QStringLiteral("Configuration/MyCall"), QStringLiteral("K1ABC"));
            if (seed == 2) {
                settings.setValue(QStringLiteral("Configuration/Macros"), QStringList{"TNX 73 GL", "QRT"});
                settings.setValue(QStringLiteral("UI_Constructor/geometry"), QByteArray("\x01\x02\xff\x00 x", 6));
                settings.setValue(QStringLiteral("Common/Flag"), true);
                settings.setValue(QStringLiteral("General/Top"), 7);
                settings.setValue(QStringLiteral("MultiSettings/Portable/Configuration/MyCall"),
                                  QStringLiteral("K1ABC/P"));
                settings.setValue(QStringLiteral("MultiSettings/Empty/MultiSettingsPlaceHolder"), QVariant{});
            }
        }
        QFile file{path};
        if (file.open(QFile::ReadOnly))
            qvfuzz::writeSeed(folder_name, QStringLiteral("settings%1.ini").arg(seed), file.readAll());
    }
}
