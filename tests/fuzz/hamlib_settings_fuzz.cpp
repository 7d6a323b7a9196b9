// The Hamlib settings file "hamlib_settings.json" of the configuration folder, read when a
// rig other than the dummy is made. Input: the file's bytes.
#include "HamlibTransceiver.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <hamlib/rig.h>

namespace {
RigParams::ParameterPack serialRig()
{
    RigParams::ParameterPack p;
    p.serial_port = "/dev/null";
    p.baud = 19200;
    return p;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    static QCoreApplication app{*argc, *argv};
    QCoreApplication::setApplicationName("qv-fuzz");
    QDir{}.mkpath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    QMap<QString, RigParams::Capabilities> rigs;
    HamlibTransceiver::register_transceivers(&rigs);
    rig_set_debug(RIG_DEBUG_NONE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 1 << 14)
        return 0;
    {
        QFile file{QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/hamlib_settings.json"};
        if (!file.open(QFile::WriteOnly | QFile::Truncate))
            return 0;
        file.write(reinterpret_cast<char const *>(data), qint64(size));
    }
    try {
        HamlibTransceiver rig{RIG_MODEL_IC7300, serialRig()};
    } catch (std::exception const &) {
    }
    return 0;
}

// Settings files of the documented form: configuration items as numbers, texts and flags.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    qvfuzz::writeSeed(folder, "items.json",
                      R"({"config": {"post_write_delay": 12, "write_delay": "3", "timeout": 1500}})");
    qvfuzz::writeSeed(folder, "mixed.json",
                      R"({"config": {"serial_speed": 9600, "no_such_item": true, "retry": 2.0}, "other": [1, 2]})");
    qvfuzz::writeSeed(folder, "empty.json", R"({"config": {}})");
}
