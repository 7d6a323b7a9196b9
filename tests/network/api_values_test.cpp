// How requests' values are read: switch values, whole numbers, texts, the guarded DIAL, INTERVAL,
// SPEED and CALLSIGN, group lists and the free-offset sweep. Params come from real JSON.
#include "ApiValues.h"
#include "Message.h"

#include <gtest/gtest.h>
#include <limits>

using namespace api;

namespace {
// The params of a request whose params object is the given JSON text.
QVariantMap params(QByteArray const &json) { return Message::fromJson("{\"params\":" + json + "}").params(); }
} // namespace

// The comparison is on text, not on meaning. Empty, "0" and "false" in any letter case are off,
// and whatever else arrives is on. That makes "00" on although it is numerically zero, and "
// false" on because nothing is trimmed first.
TEST(ApiValues, SwitchValue)
{
    struct Case
    {
        const char *text;
        bool on;
    };
    // clang-format off
    Case const cases[] = {
        {"", false}, {"0", false}, {"false", false}, {"FALSE", false}, {"fAlSe", false},
        {"true", true}, {"1", true}, {"no", true}, {"off", true}, {" false", true}, {"00", true}, {"falsey", true},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(switchValue(QString::fromUtf8(c.text)), c.on) << c.text;
    // A JSON boolean value is no text: it arrives empty and means off.
    EXPECT_FALSE(switchValue(Message::fromJson(QByteArray(R"({"type":"RIG.SET_TUNE","value":true})")).value()));
}

TEST(ApiValues, IntegerAndTextParams)
{
    struct Case
    {
        // Raw JSON spliced into the object, so the inner quotes matter: 1500 is a JSON number
        // while "\"1500\"" is a JSON string, and both must read as 1500.
        const char *json; // the value of param "N"
        // Empty where no whole number within signed 32 bits can be read. 2147483648 is one past
        // the top and must be refused rather than wrap to a negative, 1500.0 counts as whole, and
        // 1500.5 is refused, not rounded.
        std::optional<qint32> n;
        // The text reading is independent of the number reading: 3000000000 has no integer value
        // here but keeps its digits as text. Null, arrays and objects read as empty text.
        const char *text;
    };
    // clang-format off
    Case const cases[] = {
        {"1500",            1500,        "1500"},
        {"-20",             -20,         "-20"},
        {"\"1500\"",        1500,        "1500"},
        {"\"abc\"",         std::nullopt, "abc"},
        {"\"12abc\"",       std::nullopt, "12abc"},
        {"\"\"",            std::nullopt, ""},
        {"2147483647",      2147483647,  "2147483647"},
        {"-2147483648",     std::numeric_limits<qint32>::min(), "-2147483648"},
        {"2147483648",      std::nullopt, "2147483648"},
        {"3000000000",      std::nullopt, "3000000000"},
        {"\"3000000000\"",  std::nullopt, "3000000000"},
        {"-9223372036854775808", std::nullopt, "-9223372036854775808"},
        {"1e300",           std::nullopt, "1e+300"},
        {"1500.0",          1500,        "1500"},
        {"1500.5",          std::nullopt, "1500.5"},
        {"true",            std::nullopt, "true"},
        {"null",            std::nullopt, ""},
        {"[1]",             std::nullopt, ""},
        {"{\"a\":1}",       std::nullopt, ""},
    };
    // clang-format on
    for (auto const &c : cases) {
        QVariantMap const p = params(QByteArray("{\"N\":") + c.json + "}");
        EXPECT_EQ(intParam(p, "N"), c.n) << c.json;
        // The fallback has to appear in exactly the rows without a number. No row holds 77 itself,
        // so a parsed value can't be mistaken for it.
        EXPECT_EQ(intParam(p, "N", 77), c.n.value_or(77)) << c.json;
        EXPECT_EQ(textParam(p, "N"), QString::fromUtf8(c.text)) << c.json;
    }
    // A param that is missing altogether behaves like an unreadable one: no value, or the given
    // default.
    EXPECT_EQ(intParam({}, "N"), std::nullopt);
    EXPECT_EQ(intParam({}, "N", 500), 500);
    EXPECT_EQ(textParam({}, "N"), QString());
}

TEST(ApiValues, GuardedParams)
{
    struct Case
    {
        const char *json;
        // DIAL must be above zero and fit signed 32 bits, although the result type is wider.
        // 4294967297 is 2^32 + 1, so a cut to 32 bits would turn it into a plausible 1; the row
        // expects no value instead.
        std::optional<quint64> dial;
        // Zero stands for a missing, unreadable or negative INTERVAL.
        qint32 interval;
        // A SPEED that is not a submode, such as 3, 9 or -1, gives way to the current one. SPEED 0
        // is itself a submode and must not be taken for "missing".
        int speed; // with the current submode 1
    };
    // clang-format off
    Case const cases[] = {
        {R"({"DIAL":7078000,"INTERVAL":10,"SPEED":4})",   7078000, 10, 4},
        {R"({"DIAL":"abc","INTERVAL":"abc","SPEED":"x"})", std::nullopt, 0, 1},
        {R"({"DIAL":0,"INTERVAL":-5,"SPEED":3})",          std::nullopt, 0, 1},
        {R"({"DIAL":-5,"INTERVAL":0,"SPEED":9})",          std::nullopt, 0, 1},
        {R"({"DIAL":1,"SPEED":8})",                        1, 0, 8},
        {R"({"DIAL":2147483647,"SPEED":0})",               2147483647, 0, 0},
        {R"({"DIAL":3000000000,"SPEED":-1})",              std::nullopt, 0, 1},
        {R"({"DIAL":4294967297})",                         std::nullopt, 0, 1},
        {R"({"INTERVAL":2147483647})",                     std::nullopt, 2147483647, 1},
    };
    // clang-format on
    for (auto const &c : cases) {
        QVariantMap const p = params(c.json);
        EXPECT_EQ(dialParam(p), c.dial) << c.json;
        EXPECT_EQ(hbIntervalParam(p), c.interval) << c.json;
        EXPECT_EQ(freeOffsetsSubmode(p, 1), c.speed) << c.json;
    }
    EXPECT_EQ(hbIntervalMs(10), 600000);
    // Minutes become milliseconds in 64 bits: the largest accepted interval gives 128849018820000,
    // far beyond 32 bits. The LL suffix keeps the expected product from overflowing too.
    EXPECT_EQ(hbIntervalMs(2147483647), 2147483647LL * 60000);
    // In unsigned 32-bit arithmetic this sum would wrap round to 2499.
    EXPECT_EQ(frequencySum(4294967295LL, 2500), 4294969795LL);
    for (int s : {0, 1, 2, 4, 8})
        EXPECT_TRUE(isSubmode(s));
    // 4294967296 is 2^32, which becomes the valid submode 0 if it is narrowed before the check.
    for (qint64 s : {-1LL, 3LL, 5LL, 16LL, 4294967296LL})
        EXPECT_FALSE(isSubmode(s));
}

TEST(ApiValues, StoredCallsignAndGroups)
{
    // Surrounding blanks go and letters are raised, while the "/P" part and a leading "@" stay.
    EXPECT_EQ(storedCallsign(" k1abc/p "), QStringLiteral("K1ABC/P"));
    EXPECT_EQ(storedCallsign("@group"), QStringLiteral("@GROUP"));

    struct Case
    {
        const char *json;
        // One refused entry empties the whole list, even when a good "@ONE" came before it.
        // Entries that are merely unusable, such as "THREE" without "@", an empty text, a number
        // or a nested array, are skipped without an error.
        QStringList groups;
        // Empty means no error, which also holds for a missing GROUPS or one that is not an array,
        // so an empty list alone doesn't tell a caller that something was refused.
        const char *error;
    };
    // clang-format off
    Case const cases[] = {
        {R"({"GROUPS":["@ONE"," @TWO ","THREE",""]})", {"@ONE", "@TWO"}, ""},
        {R"({"GROUPS":["@ONE","@APRSIS"]})",           {}, "Group not allowed: @APRSIS"},
        {R"({"GROUPS":["@ZELNET"]})",                  {}, "Group not allowed: @ZELNET"},
        {R"({"GROUPS":["@ONE","@BAD GROUP!"]})",       {}, "Invalid group name: @BAD GROUP!"},
        {R"({"GROUPS":"@ONE"})",                       {}, ""},
        {R"({})",                                      {}, ""},
        {R"({"GROUPS":[5,null,["@X"],"@OK"]})",        {"@OK"}, ""},
    };
    // clang-format on
    for (auto const &c : cases) {
        GroupsParam const g = groupsParam(params(c.json));
        EXPECT_EQ(g.groups, c.groups) << c.json;
        EXPECT_EQ(g.error, QString::fromUtf8(c.error)) << c.json;
    }
}

TEST(ApiValues, FreeOffsets)
{
    using L = QList<FreeStretch>;
    // A station blocks half its own bandwidth plus half of B on each side. At 1000 with bandwidth
    // 50 that is 25 + 25, so 950 to 1050 is taken; with 160 it is 80 + 25, giving 895 and 1105.
    qint64 const B = 50; // the asked submode's bandwidth, even
    struct Case
    {
        const char *name;
        QList<HeardStation> heard;
        qint64 low, high;
        // Each stretch is start, end and width. A gap between stations is kept from a width of B
        // upwards: 1050 to 1100 is exactly 50 and stays, 1050 to 1099 is 49 and goes. The result
        // is in ascending order whatever the order of the stations.
        L expected;
    };
    // clang-format off
    Case const cases[] = {
        {"nothing heard",  {},                          500, 2500, {{500, 2500, 2000}}},
        {"low above high", {},                          2500, 500, {}},
        {"one station",    {{1000, B}},                 500, 2500, {{500, 950, 450}, {1050, 2500, 1450}}},
        {"touching",       {{1000, B}, {1100, B}},      500, 2500, {{500, 950, 450}, {1150, 2500, 1350}}},
        {"gap too small",  {{1000, B}, {1149, B}},      500, 2500, {{500, 950, 450}, {1199, 2500, 1301}}},
        {"gap of B",       {{1000, B}, {1150, B}},      500, 2500, {{500, 950, 450}, {1050, 1100, 50}, {1200, 2500, 1300}}},
        {"edge stations",  {{500, B}, {2500, B}},       500, 2500, {{550, 2450, 1900}}},
        {"covers all",     {{1500, 4000}},              500, 2500, {}},
        {"wide own band",  {{1000, 160}},               500, 2500, {{500, 895, 395}, {1105, 2500, 1395}}},
        {"order of input", {{2000, B}, {1000, B}},      500, 2500, {{500, 950, 450}, {1050, 1950, 900}, {2050, 2500, 450}}},
        {"near 64 bits",   {{0, B}},                    -4000000000LL, 4000000000LL,
                                                         {{-4000000000LL, -50, 3999999950LL}, {50, 4000000000LL, 3999999950LL}}},
    };
    // clang-format on
    for (auto const &c : cases)
        EXPECT_EQ(freeOffsets(c.heard, B, c.low, c.high), c.expected) << c.name;
    // Odd bandwidths halve toward zero.
    EXPECT_EQ(freeOffsets({{1000, 51}}, 51, 500, 2500), (L{{500, 950, 450}, {1050, 2500, 1450}}));
}
