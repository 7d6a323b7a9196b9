// Rig state value, mode names and the stored forms of the rig enumerations.
#include "RigParams.h"
#include "Transceiver.h"
#include "qt_print.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>

namespace {
using State = Transceiver::TransceiverState;

// The QDebug is a temporary that ends with its statement, so the text is complete before it is
// returned. QDebug's automatic spacing leaves a blank at the end, which the expected strings
// include.
QString debug_text(State const &s)
{
    QString text;
    QDebug{&text} << s;
    return text;
}

// Uses the default QDataStream version, as read_back() does, so the two must stay alike for round
// trips to hold.
template <typename T>
QByteArray stream_bytes(T const &value)
{
    QByteArray bytes;
    QDataStream out{&bytes, QIODevice::WriteOnly};
    out << value;
    return bytes;
}

// For an enumeration, value starts uninitialised, so the stream operator has to assign it on every
// path, including for unknown or missing names.
template <typename T>
T read_back(QByteArray const &bytes)
{
    QDataStream in{bytes};
    T value;
    in >> value;
    return value;
}

// Writes a C string as QDataStream does: a 32-bit length that counts the terminating NUL, then the
// characters and the NUL. This lets a test feed in names that no enumerator has.
QByteArray name_bytes(char const *name)
{
    QByteArray bytes;
    QDataStream out{&bytes, QIODevice::WriteOnly};
    out << name;
    return bytes;
}

TEST(TransceiverState, DefaultAndDebugText)
{
    State s;
    EXPECT_FALSE(s.online);
    EXPECT_EQ(0u, s.rx_frequency);
    EXPECT_EQ(0u, s.tx_frequency);
    EXPECT_EQ(Transceiver::UNK, s.mode);
    EXPECT_EQ(State::unknown, s.split);
    EXPECT_FALSE(s.ptt);
    EXPECT_EQ(
        "Transceiver::TransceiverState(online: no Frequency {0Hz, 0Hz} Transceiver::UNK; SPLIT: unknown; PTT: off) ",
        debug_text(s));

    State on;
    on.online = true;
    on.rx_frequency = 14078000;
    on.mode = Transceiver::USB;
    on.split = State::off;
    EXPECT_EQ("Transceiver::TransceiverState(online: yes Frequency {14078000Hz, 0Hz} Transceiver::USB; SPLIT: off; "
              "PTT: off) ",
              debug_text(on));

    // Neither 5 nor 12 has a name, and the two fall back differently: the split prints as unknown,
    // while the mode keeps its number as MODE(12).
    on.split = static_cast<State::Split>(5);
    on.mode = static_cast<Transceiver::MODE>(12);
    on.ptt = true;
    on.tx_frequency = 14080000;
    EXPECT_EQ("Transceiver::TransceiverState(online: yes Frequency {14078000Hz, 14080000Hz} Transceiver::MODE(12); "
              "SPLIT: unknown; PTT: on) ",
              debug_text(on));
}

TEST(TransceiverState, EqualityCoversEveryField)
{
    State a;
    a.online = true;
    a.rx_frequency = 7074000;
    a.tx_frequency = 7075000;
    a.mode = Transceiver::DIG_U;
    a.split = State::on;
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a != a);
    // One change for each of the six fields, each giving a value that differs from the one in a. A
    // field added to the state needs an entry here, or a comparison that forgets it would go
    // unnoticed.
    auto const changes = std::initializer_list<void (*)(State &)>{
        [](State &s) {s.online = false; },     [](State &s) {s.rx_frequency += 1; },
        [](State &s) {s.tx_frequency = 0; },   [](State &s) {s.mode = Transceiver::USB; },
        [](State &s) {s.split = State::off; }, [](State &s) {s.ptt = true; },
    };
    for (auto change : changes) {
        // A fresh copy each time, so exactly one field differs and no earlier change can hide a
        // missing comparison.
        auto b = a;
        change(b);
        EXPECT_TRUE(a != b);
        EXPECT_FALSE(a == b);
    }
}

TEST(TransceiverState, MetaTypeName)
{
    // The lookup by text succeeds only if the type is registered under exactly this qualified
    // name.
    EXPECT_EQ(QMetaType::fromType<State>(), QMetaType::fromName("Transceiver::TransceiverState"));
    QVariant v = QVariant::fromValue(State{true, 1, 2, Transceiver::CW, State::on, true});
    EXPECT_EQ(Transceiver::CW, v.value<State>().mode);
}

TEST(TransceiverMode, StreamFormByName)
{
    // The length 6 is the five letters of DIG_U plus the NUL; with the four length bytes that
    // makes 10. The size is given explicitly because the data begins with a zero byte, and the
    // literal is split because the D would otherwise be read as part of the hex escape.
    QByteArray const dig_u{"\x00\x00\x00\x06"
                           "DIG_U\x00",
                           10};
    EXPECT_EQ(dig_u, stream_bytes(Transceiver::DIG_U));
    EXPECT_EQ(Transceiver::DIG_U, read_back<Transceiver::MODE>(dig_u));
    for (auto mode : {Transceiver::UNK, Transceiver::CW, Transceiver::FSK_R, Transceiver::DIG_FM})
        EXPECT_EQ(mode, read_back<Transceiver::MODE>(stream_bytes(mode)));

    // A mode without a name is written as a null string: a zero length and nothing after it.
    // Reading that gives UNK, so the number 12 is not preserved.
    EXPECT_EQ(QByteArray(4, '\0'), stream_bytes(static_cast<Transceiver::MODE>(12)));
    EXPECT_EQ(Transceiver::UNK, read_back<Transceiver::MODE>(name_bytes("XYZ")));
    EXPECT_EQ(Transceiver::UNK, read_back<Transceiver::MODE>(QByteArray(4, '\0')));
    EXPECT_EQ(Transceiver::UNK, read_back<Transceiver::MODE>(name_bytes("dig_u"))); // names are exact

    EXPECT_EQ("USB", enum_to_qstring(Transceiver::USB));
    EXPECT_EQ("", enum_to_qstring(static_cast<Transceiver::MODE>(12)));
}

TEST(TransceiverMode, VariantUsesNameForm)
{
    QByteArray bytes;
    {
        QDataStream out{&bytes, QIODevice::WriteOnly};
        // Inside a QVariant the type name is stored along with the value, so both names become
        // part of the stored format.
        out << QVariant::fromValue(Transceiver::FSK);
    }
    EXPECT_TRUE(bytes.contains("Transceiver::MODE"));
    // The four bytes include the NUL, so a longer name such as FSK_R would not match.
    EXPECT_TRUE(bytes.contains(QByteArray{"FSK\0", 4}));
    QDataStream in{bytes};
    QVariant v;
    in >> v;
    EXPECT_EQ(Transceiver::FSK, v.value<Transceiver::MODE>());
}

// Every rig enumeration: names round-trip; a missing or unknown name reads as the first one.
// unnamed: a value of the enumeration's range that has no name (none for enumerations whose
// names fill their range).
template <typename E>
void check_enum_stream(E first, std::initializer_list<E> values, std::optional<int> unnamed = {})
{
    for (auto v : values) {
        auto const bytes = stream_bytes(v);
        // Confirms that the name itself is stored, so renaming an enumerator changes the stored
        // form even if its number stays the same.
        EXPECT_TRUE(bytes.contains(enum_to_qstring(v).toLatin1()));
        EXPECT_EQ(v, read_back<E>(bytes));
    }
    // The fallback is the first enumerator, not the value zero: for the data bits it is
    // seven_data_bits, which is 7.
    EXPECT_EQ(first, read_back<E>(name_bytes("no_such_name")));
    EXPECT_EQ(first, read_back<E>(QByteArray(4, '\0')));
    if (unnamed) {
        EXPECT_EQ(QByteArray(4, '\0'), stream_bytes(static_cast<E>(*unnamed)));
        EXPECT_EQ("", enum_to_qstring(static_cast<E>(*unnamed)));
    }
}

TEST(RigParams, EnumerationStreamForms)
{
    // The data bits start at 7, so 0 can serve as the value without a name.
    check_enum_stream(RigParams::seven_data_bits,
                      {RigParams::seven_data_bits, RigParams::eight_data_bits, RigParams::default_data_bits}, 0);
    check_enum_stream(RigParams::one_stop_bit,
                      {RigParams::one_stop_bit, RigParams::two_stop_bits, RigParams::default_stop_bits}, 0);
    // No unnamed value is passed for this enumeration, so the last block of the check is skipped.
    check_enum_stream(RigParams::handshake_default, {RigParams::handshake_default, RigParams::handshake_none,
                                                     RigParams::handshake_XonXoff, RigParams::handshake_hardware});
    check_enum_stream(RigParams::PTT_method_VOX, {RigParams::PTT_method_VOX, RigParams::PTT_method_CAT,
                                                  RigParams::PTT_method_DTR, RigParams::PTT_method_RTS});
    check_enum_stream(RigParams::TX_audio_source_front,
                      {RigParams::TX_audio_source_front, RigParams::TX_audio_source_rear});
    check_enum_stream(RigParams::split_mode_none,
                      {RigParams::split_mode_none, RigParams::split_mode_rig, RigParams::split_mode_emulate}, 3);
    EXPECT_EQ("eight_data_bits", enum_to_qstring(RigParams::eight_data_bits));
    // Pins the numbers behind the names, which the stream checks would not notice changing.
    EXPECT_EQ(7, RigParams::seven_data_bits);
    EXPECT_EQ(3, RigParams::default_stop_bits);
}

TEST(RigParams, FactoryTypeNamesResolve)
{
    // Has to come before the lookups, which search the registered names. The names say
    // TransceiverFactory although the C++ types belong to RigParams, and the settings file below
    // holds the same spelling.
    RigParams::register_types();
    EXPECT_EQ(QMetaType::fromType<RigParams::PTTMethod>(), QMetaType::fromName("TransceiverFactory::PTTMethod"));
    EXPECT_EQ(QMetaType::fromType<RigParams::DataBits>(), QMetaType::fromName("TransceiverFactory::DataBits"));
    EXPECT_EQ(QMetaType::fromType<RigParams::SplitMode>(), QMetaType::fromName("TransceiverFactory::SplitMode"));
}

TEST(RigParams, SettingsFileHoldsNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto const path = dir.filePath("rig.ini");
    {
        // The inner block matters: QSettings writes pending changes when it is destroyed, so the
        // file is complete before it is read as raw text.
        QSettings settings{path, QSettings::IniFormat};
        settings.setValue("CATDataBits", QVariant::fromValue(RigParams::eight_data_bits));
        settings.setValue("CATStopBits", QVariant::fromValue(RigParams::two_stop_bits));
        settings.setValue("CATHandshake", QVariant::fromValue(RigParams::handshake_hardware));
        settings.setValue("PTTMethod", QVariant::fromValue(RigParams::PTT_method_RTS));
        settings.setValue("TXAudioSource", QVariant::fromValue(RigParams::TX_audio_source_rear));
        settings.setValue("SplitMode", QVariant::fromValue(RigParams::split_mode_emulate));
    }
    QFile file{path};
    ASSERT_TRUE(file.open(QFile::ReadOnly));
    auto const text = file.readAll();
    // type and enumerator names (the first letter of a name may be written escaped)
    for (auto const name : {"TransceiverFactory::DataBits", "ight_data_bits", "TransceiverFactory::StopBits",
                            "wo_stop_bits", "TransceiverFactory::Handshake", "andshake_hardware",
                            "TransceiverFactory::PTTMethod", "PTT_method_RTS", "TransceiverFactory::TXAudioSource",
                            "TX_audio_source_rear", "TransceiverFactory::SplitMode", "plit_mode_emulate"})
        EXPECT_TRUE(text.contains(name)) << name << "\n" << text.constData();
    QSettings settings{path, QSettings::IniFormat};
    EXPECT_EQ(RigParams::eight_data_bits, settings.value("CATDataBits").value<RigParams::DataBits>());
    EXPECT_EQ(RigParams::two_stop_bits, settings.value("CATStopBits").value<RigParams::StopBits>());
    EXPECT_EQ(RigParams::handshake_hardware, settings.value("CATHandshake").value<RigParams::Handshake>());
    EXPECT_EQ(RigParams::PTT_method_RTS, settings.value("PTTMethod").value<RigParams::PTTMethod>());
    EXPECT_EQ(RigParams::TX_audio_source_rear, settings.value("TXAudioSource").value<RigParams::TXAudioSource>());
    EXPECT_EQ(RigParams::split_mode_emulate, settings.value("SplitMode").value<RigParams::SplitMode>());
}

TEST(RigParams, StoredUnknownNamesFallBack)
{
    // a value stored under a name this program does not know reads back as the first enumerator
    QByteArray bytes;
    {
        QDataStream out{&bytes, QIODevice::WriteOnly};
        out << QVariant::fromValue(RigParams::split_mode_rig);
    }
    // Both names are 14 characters long, so the stored length still fits and only the name is
    // unknown. A replacement of another length would damage the stream instead of testing the
    // fallback.
    bytes.replace("split_mode_rig", "split_mode_xyz");
    QDataStream in{bytes};
    QVariant v;
    in >> v;
    // The variant still holds a SplitMode, since the type name was left intact; only its value
    // falls back.
    EXPECT_EQ(RigParams::split_mode_none, v.value<RigParams::SplitMode>());
    EXPECT_EQ(RigParams::seven_data_bits, read_back<RigParams::DataBits>(QByteArray(4, '\0')));
}

TEST(RigParams, ParameterPackEquality)
{
    RigParams::ParameterPack a;
    a.rig_name = "None";
    a.serial_port = "/dev/ttyUSB0";
    a.poll_interval = 1;
    auto b = a;
    EXPECT_TRUE(a == b);
    b.poll_interval = 2;
    EXPECT_FALSE(a == b);
    // Reset to a before each change, so that every comparison below tests a single field.
    b = a;
    b.serial_port = "/dev/ttyusb0"; // strings compare exactly
    EXPECT_FALSE(a == b);
    b = a;
    b.rts_high = true;
    EXPECT_FALSE(a == b);
    b = a;
    b.split_mode = RigParams::split_mode_emulate;
    EXPECT_FALSE(a == b);

    // Must come out fully initialised without any arguments. The local name hides RigParams::none,
    // so the port type below has to be written qualified.
    RigParams::Capabilities const none;
    EXPECT_EQ(0, none.model_number);
    EXPECT_EQ(RigParams::none, none.port_type);
    EXPECT_FALSE(none.has_CAT_PTT || none.has_CAT_PTT_mic_data || none.has_CAT_indirect_serial_PTT ||
                 none.asynchronous);
}
} // namespace
