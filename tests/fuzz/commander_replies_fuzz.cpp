// Replies of the Commander rig-control program ("<CmdFreq:10>14,074.000"): completeness of a
// reply read in pieces, its value, and frequency texts in either number style.
// Input: the reply's text.
#include "DXLabSuiteCommanderText.h"
#include "fuzz_support.h"

#include <QLocale>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    static QLocale const english{QLocale::English, QLocale::UnitedStates};
    static QLocale const german{QLocale::German, QLocale::Germany};
    auto const reply = QString::fromUtf8(reinterpret_cast<char const *>(data), qsizetype(size));
    commander_text::reply_complete(reply);
    auto const value = commander_text::reply_value(reply);
    commander_text::string_to_frequency(value, english);
    commander_text::string_to_frequency(value, german);
    commander_text::string_to_frequency(reply, english);
    return 0;
}

// Replies and commands in the program's form, made by the framing code.
extern "C" void qv_fuzz_write_seeds(char const *folder)
{
    QLocale::setDefault(QLocale{QLocale::English, QLocale::UnitedStates});
    int n = 0;
    auto const reply = [](QString const &tag, QString const &value) {
        return QStringLiteral("<%1:%2>%3").arg(tag).arg(value.size()).arg(value).toUtf8();
    };
    for (auto f : {Radio::Frequency{14074000}, Radio::Frequency{7074000}, Radio::Frequency{144174001}})
        qvfuzz::writeSeed(folder, QString("freq%1").arg(++n), reply("CmdFreq", commander_text::frequency_to_string(f)));
    qvfuzz::writeSeed(folder, "mode", reply("CmdMode", "USB"));
    qvfuzz::writeSeed(folder, "split", reply("CmdSplit", "ON"));
    qvfuzz::writeSeed(folder, "tx", reply("CmdTX", "OFF"));
    qvfuzz::writeSeed(
        folder, "command",
        commander_text::command("CmdSetFreq", commander_text::parameter("xcvrfreq", "14,074.000")).toUtf8());
}
