// Frequency text forms and callsign reduction.
#include "Radio.h"
#include "qt_print.h"

#include <QLocale>
#include <QMetaType>

#include <gtest/gtest.h>

namespace {
// Fixed locales keep the results independent of the settings of the machine that runs the tests.
QLocale const english{QLocale::English, QLocale::UnitedStates};
QLocale const german{QLocale::German, QLocale::Germany};

// The value is a QVariant because text and plain numbers go through the same function. The scale
// is a power of ten: "14.078" with scale 6 is 14.078 * 10^6 = 14078000.
struct FrequencyCase
{
    QVariant value;
    int scale;
    QLocale locale;
    Radio::Frequency expected;
    bool ok;
};

TEST(RadioFrequency, TextAndNumberForms)
{
    // Negative values are refused even when tiny: -0.000001 at scale 6 is -1. Near 2^64 doubles
    // are 2048 apart, so 2^64 - 2048 is the largest one that still fits and 2^64 is the first that
    // does not. A QVariant holding nothing counts as a zero that is ok, while an empty text is an
    // error.
    FrequencyCase const cases[]{
        {QString{"14.078"}, 6, english, 14078000u, true},
        {QString{"14,078"}, 6, german, 14078000u, true},
        {QString{"1,234.5"}, 3, english, 1234500u, true}, // digit grouping
        {QString{"7074000"}, 0, english, 7074000u, true},
        {QString{"0.5"}, 0, english, 1u, true}, // halves round away from zero
        {QString{"2.5"}, 0, english, 3u, true},
        {QString{"0.4"}, 0, english, 0u, true},
        {QString{"-1"}, 6, english, 0u, false},
        {QString{"-0.000001"}, 6, english, 0u, false},
        {QString{"abc"}, 6, english, 0u, false},
        {QString{""}, 6, english, 0u, false},
        {QString{"18446744073709549568"}, 0, english, 18446744073709549568u, true}, // 2^64 - 2048
        {QString{"18446744073709551616"}, 0, english, 0u, false},                   // 2^64
        {QString{"9223372036854775808"}, 0, english, 9223372036854775808u, true},   // 2^63 fits unsigned
        {QString{"1e30"}, 0, english, 0u, false},
        {QString{"nan"}, 0, english, 0u, false},
        {QVariant{7.074}, 6, english, 7074000u, true},
        {QVariant{-7.074}, 6, english, 0u, false},
        {QVariant{}, 6, english, 0u, true}, // neither string nor number
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool ok{!c.ok};
        EXPECT_EQ(c.expected, Radio::frequency(c.value, c.scale, &ok, c.locale));
        EXPECT_EQ(c.ok, ok);
    }
}

TEST(RadioFrequency, OutOfRangeGivesZeroWithoutOk)
{
    // without the ok flag a negative value must not wrap to a huge frequency
    EXPECT_EQ(0u, Radio::frequency(QString{"-1"}, 6, nullptr, english));
    // Out of range for 64 bits, where converting the double directly would be undefined; zero is
    // the answer even when no flag is passed to tell.
    EXPECT_EQ(0u, Radio::frequency(QString{"1e25"}, 0, nullptr, english));
    EXPECT_EQ(0, Radio::frequency_delta(QString{"1e25"}, 0, nullptr, english));
    EXPECT_EQ(0, Radio::frequency_delta(QString{"-1e25"}, 0, nullptr, english));
}

TEST(RadioFrequency, Deltas)
{
    bool ok{false};
    EXPECT_EQ(-1500, Radio::frequency_delta(QString{"-0.0015"}, 6, &ok, english));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, Radio::frequency_delta(QString{"0"}, 6, &ok, english));
    EXPECT_TRUE(ok);
    // The exact half goes to -2 and not to -1, the mirror image of 2.5 giving 3 for frequencies.
    EXPECT_EQ(-2, Radio::frequency_delta(QVariant{-1.5}, 0, &ok, english)); // half away from zero
    EXPECT_EQ(2500, Radio::frequency_delta(QString{"2,5"}, 3, &ok, german));
    EXPECT_EQ(0, Radio::frequency_delta(QString{"x"}, 3, &ok, english));
    EXPECT_FALSE(ok);
    // The signed range is lopsided: -2^63 is its lowest value and is accepted, while 2^63 is one
    // past the highest and is refused.
    EXPECT_EQ(std::numeric_limits<qint64>::min(),
              Radio::frequency_delta(QString{"-9223372036854775808"}, 0, &ok, english));
    EXPECT_TRUE(ok);
    EXPECT_EQ(0, Radio::frequency_delta(QString{"9223372036854775808"}, 0, &ok, english));
    EXPECT_FALSE(ok);
}

TEST(RadioFrequency, MegahertzStrings)
{
    EXPECT_EQ("14.078000", Radio::frequency_MHz_string(Radio::Frequency{14078000}, english));
    EXPECT_EQ("14,078000", Radio::frequency_MHz_string(Radio::Frequency{14078000}, german));
    EXPECT_EQ("-0.001500", Radio::frequency_MHz_string(Radio::FrequencyDelta{-1500}, english));
    // The comma here is digit grouping, whereas in the German text above it is the decimal mark.
    EXPECT_EQ("1,296.000000", Radio::frequency_MHz_string(Radio::Frequency{1296000000}, english));
    QString const nbsp{QChar{0x00a0}};
    // The pretty form puts a no-break space after the third decimal, so the last three digits
    // stand apart but the text is not broken across lines.
    EXPECT_EQ("14.078" + nbsp + "000", Radio::pretty_frequency_MHz_string(Radio::Frequency{14078000}, english));
    EXPECT_EQ("-0.001" + nbsp + "500", Radio::pretty_frequency_MHz_string(Radio::FrequencyDelta{-1500}, english));
    // The overloads for doubles take a scale as well: 14078 * 10^3 and 14.078 * 10^6 are both
    // 14078000 and must print alike.
    EXPECT_EQ("14.078" + nbsp + "000", Radio::pretty_frequency_MHz_string(14078., 3, english));
    EXPECT_EQ("14.078" + nbsp + "000", Radio::pretty_frequency_MHz_string(14.078, 6, english));
}

TEST(RadioFrequency, RegisteredTypeNames)
{
    // Has to come first, because fromName finds these alias names only once they are registered.
    Radio::register_types();
    EXPECT_EQ(QMetaType::fromType<Radio::Frequency>(), QMetaType::fromName("Frequency"));
    EXPECT_EQ(QMetaType::fromType<Radio::FrequencyDelta>(), QMetaType::fromName("FrequencyDelta"));
    EXPECT_EQ(QMetaType::fromType<Radio::Frequencies>(), QMetaType::fromName("Frequencies"));
}

struct CallsignCase
{
    char const *callsign;
    char const *base;
    char const *prefix;
};

TEST(RadioCallsign, ReductionTable)
{
    // The base is given in upper case, while the prefix keeps the case it was typed in. A known
    // suffix makes the prefix fall back to the whole callsign in front. Otherwise the shorter part
    // is the prefix: in "G4ABC/VP9" that is "VP9", with 3 characters against 5. The lower case "p"
    // is not known as a suffix, so it is returned as a prefix.
    CallsignCase const cases[]{
        {"g4abc/p", "G4ABC", "p"}, // suffixes are known in upper case only; parts keep case
        {"G4ABC/P", "G4ABC", "G4ABC"},
        {"G4ABC/MM", "G4ABC", "G4ABC"},
        {"G4ABC/7", "G4ABC", "G4ABC"},
        {"G4ABC/QRP", "G4ABC", "G4ABC"},
        {"G4ABC/LGT", "G4ABC", "G4ABC"},
        {"G4ABC/VP9", "G4ABC", "VP9"}, // country prefix after a longer callsign
        {"G4ABC/X", "G4ABC", "X"},     // one letter that is not a known suffix
        {"VP9/G4AB", "G4AB", "VP9"},   // prefix before the callsign
        {"DL1A/K1AB", "K1AB", "DL1A"}, // equal lengths: the part after
        {"F/G4ABC/P", "G4ABC/P", "F"}, // only the first "/" counts
        {"k1abc", "K1ABC", "K1ABC"},
        {"", "", ""},
        {"/", "", ""},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.callsign);
        // QString treats null and empty texts as equal, so the rows with empty results accept
        // either.
        EXPECT_EQ(QString{c.base}, Radio::base_callsign(c.callsign));
        EXPECT_EQ(QString{c.prefix}, Radio::effective_prefix(c.callsign));
    }
}

TEST(RadioCallsign, Recognition)
{
    // A digit next to a letter is enough, in either order, and it may stand anywhere in the text,
    // as in "hello K1ABC". Letters alone or digits alone are not.
    EXPECT_TRUE(Radio::is_callsign("4X"));
    EXPECT_TRUE(Radio::is_callsign("X4"));
    EXPECT_TRUE(Radio::is_callsign("hello K1ABC"));
    EXPECT_FALSE(Radio::is_callsign("ABCD"));
    EXPECT_FALSE(Radio::is_callsign("1234"));
    EXPECT_FALSE(Radio::is_callsign(QString::fromUtf8("1\u00e9"))); // ASCII letters only
    // The "/" makes the difference between these two.
    EXPECT_TRUE(Radio::is_compound_callsign("G4ABC/P"));
    EXPECT_FALSE(Radio::is_compound_callsign("G4ABC"));
}
} // namespace
