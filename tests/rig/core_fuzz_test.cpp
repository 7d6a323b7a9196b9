// Randomised input: frequency texts typed by the operator, stored enumeration names and CAT
// server texts. Fixed seeds keep failures repeatable.
#include "NetworkServerLookup.h"
#include "Radio.h"
#include "RigParams.h"
#include "Transceiver.h"
#include "qt_print.h"

#include <QDataStream>

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

namespace {
// Builds a text of 0 to max_length characters, both ends included. The alphabet must not be empty,
// or the index range would run from 0 to -1. A character listed twice in the alphabet is drawn
// twice as often.
QString random_text(std::mt19937 &rng, QString const &alphabet, int max_length)
{
    std::uniform_int_distribution<int> length{0, max_length};
    std::uniform_int_distribution<qsizetype> pick{0, alphabet.size() - 1};
    QString text;
    for (int i = length(rng); i > 0; --i)
        text += alphabet[pick(rng)];
    return text;
}

TEST(RigFuzz, FrequencyTextNeverWrapsOrLies)
{
    std::mt19937 rng{20261221};
    QLocale const locales[]{QLocale{QLocale::English, QLocale::UnitedStates},
                            QLocale{QLocale::German, QLocale::Germany}};
    std::uniform_int_distribution<int> scale{0, 9};
    for (int i = 0; i < 20000; ++i) {
        auto const &locale = locales[i % 2];
        // Up to 24 characters, mostly digits, lets values grow well past 64 bits, above all after
        // scaling.
        auto const text = random_text(rng, "0123456789.,-+eE 9", 24);
        auto const s = scale(rng);
        SCOPED_TRACE(text.toStdString());
        bool ok{false};
        auto const f = Radio::frequency(text, s, &ok, locale);
        EXPECT_EQ(f, Radio::frequency(text, s, nullptr, locale)); // the same with or without ok
        if (!ok) {
            EXPECT_EQ(0u, f);
        }
        bool parsed{false};
        auto const value = locale.toDouble(text, &parsed);
        if (!parsed || value < 0) {
            // A negative text may be accepted only if the resulting frequency is zero.
            EXPECT_FALSE(ok && f) << f;
        }
        if (ok && parsed) {
            auto const expected = value * std::pow(10., s);
            // One unit covers the rounding to a whole number. Above 1e12 the relative part takes
            // over, since a double cannot hold every digit: at 1e15 it allows a difference of
            // 1000.
            EXPECT_NEAR(expected, static_cast<double>(f), std::max(1., std::abs(expected) * 1e-12));
        }

        bool delta_ok{false};
        auto const d = Radio::frequency_delta(text, s, &delta_ok, locale);
        if (!delta_ok) {
            EXPECT_EQ(0, d);
        }
        if (delta_ok && parsed) {
            // A value too large for the signed type must be refused, not come back with its sign
            // flipped.
            EXPECT_FALSE(value > 0.5 && d < 0) << d;
        }
    }
}

TEST(RigFuzz, MegahertzTextRoundTrips)
{
    std::mt19937_64 rng{7074000};
    // The upper end is 1000000.000000 MHz, which brings in the digit grouping of each locale. Its
    // 13 digits still fit exactly in a double, so the round trip can be compared for equality.
    std::uniform_int_distribution<Radio::Frequency> hertz{0, 1'000'000'000'000ull};
    QLocale const locales[]{QLocale{QLocale::English, QLocale::UnitedStates},
                            QLocale{QLocale::German, QLocale::Germany}, QLocale{QLocale::French, QLocale::France}};
    for (int i = 0; i < 20000; ++i) {
        auto const &locale = locales[i % 3];
        auto const f = hertz(rng);
        auto const text = Radio::frequency_MHz_string(f, locale);
        bool ok{false};
        EXPECT_EQ(f, Radio::frequency(text, 6, &ok, locale)) << text.toStdString();
        EXPECT_TRUE(ok);
        // The cast comes before the product so that the sign change happens in a signed type. Odd
        // rounds are negative, and as the locale changes every third round, each locale meets both
        // signs.
        auto const delta = static_cast<Radio::FrequencyDelta>(f) * (i % 2 ? -1 : 1);
        EXPECT_EQ(delta, Radio::frequency_delta(Radio::frequency_MHz_string(delta, locale), 6, &ok, locale));
        EXPECT_TRUE(ok);
    }
}

// Writes random bytes as a stored enumeration value and reads them back through the stream
// operator of E. Whatever the bytes hold, the result must be a value that has a name in E.
template <typename E>
void check_random_names(std::mt19937 &rng)
{
    auto const meta = QMetaEnum::fromType<E>();
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes;
        {
            QDataStream out{&bytes, QIODevice::WriteOnly};
            if (i % 3) {
                // a length-prefixed name, sometimes one of the real names slightly changed
                auto name =
                    (i % 5 ? random_text(rng, "abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 24)
                           : QString::fromLatin1(meta.key(i % meta.keyCount())))
                        .toLatin1();
                // Real names are used when i is a multiple of 5, so at i = 35 one loses its last
                // letter, while at i = 5 it is written whole.
                if (i % 7 == 0 && !name.isEmpty())
                    name.chop(1);
                // Writing a char pointer puts a 32-bit length, the characters and the terminating
                // NUL on the stream.
                out << name.constData();
            } else {
                // The explicit length 16 takes in the written NUL and the one that ends the
                // literal, so NUL bytes are drawn as well. These raw bytes may be too few even for
                // a length prefix.
                for (auto c : random_text(rng, QString::fromLatin1("\x01\x02\x03\x7f\xff abcDIG_U\x00", 16), 12))
                    out << static_cast<quint8>(c.unicode());
            }
        }
        QDataStream in{bytes};
        // Has no starting value, so the reading operator must assign it even when the read fails
        // or the name is unknown.
        E value;
        in >> value;
        EXPECT_NE(nullptr, meta.valueToKey(static_cast<int>(value))) << bytes.toHex().toStdString();
    }
}

TEST(RigFuzz, StoredNamesAlwaysGiveANamedValue)
{
    // One generator runs through the calls below, so changing their order changes the input each
    // enumeration gets.
    std::mt19937 rng{42};
    check_random_names<Transceiver::MODE>(rng);
    check_random_names<RigParams::DataBits>(rng);
    check_random_names<RigParams::StopBits>(rng);
    check_random_names<RigParams::Handshake>(rng);
    check_random_names<RigParams::PTTMethod>(rng);
    check_random_names<RigParams::TXAudioSource>(rng);
    check_random_names<RigParams::SplitMode>(rng);
}

TEST(RigFuzz, ServerPortTexts)
{
    // only host-less and address-literal texts, and no second ":" that would move the split:
    // nothing here may ask a name server
    std::mt19937 rng{4532};
    QHostAddress const fallback{QHostAddress::LocalHost};
    for (int i = 0; i < 5000; ++i) {
        auto const port_text = random_text(rng, "0123456789 +-x.", 7);
        bool number{false};
        // Kept as an unsigned int, so 70000 is compared with 65535 before anything is cut to 16
        // bits.
        auto const expected = port_text.trimmed().toUInt(&number);
        auto const valid = number && expected <= 65535;
        for (auto const &prefix : {QString{":"}, QString{"[::1]:"}, QString{"127.0.0.1:"}}) {
            auto const text = prefix + port_text;
            SCOPED_TRACE(text.toStdString());
            try {
                auto const [address, port] =
                    network_server_lookup(text, 7809, fallback, QAbstractSocket::AnyIPProtocol);
                // Getting here means the text was accepted, so the port must have been valid; the
                // catch below checks the opposite case.
                EXPECT_TRUE(valid);
                EXPECT_EQ(expected, port);
                EXPECT_FALSE(address.isNull());
            } catch (std::runtime_error const &e) {
                EXPECT_FALSE(valid);
                EXPECT_STREQ("network server lookup error: invalid port", e.what());
            }
        }
    }
}
} // namespace
