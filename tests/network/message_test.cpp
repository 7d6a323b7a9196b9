// The API record: identifiers, JSON form, parse failures and the lenient reading of members.
#include "DriftingDateTime.h"
#include "Message.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Takes the month from 1 to 12, as QDate does. Passing Qt::UTC keeps the result independent of the
// time zone of the computer that runs the tests.
qint64 utcMs(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

// Fixes the computer's clock and the drift for one test; restores both at the end.
struct FixedClock
{
    // The lambda holds nowMs by value, so time stands still for as long as the object lives.
    // Create it before the message under test, because the constructors that generate an
    // identifier read the clock at once.
    explicit FixedClock(qint64 nowMs, qint64 drift = 0)
    {
        DriftingDateTime::setSystemClockForTesting([nowMs] { return nowMs; });
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(drift);
    }
    // Both settings are global, and this puts back an empty clock function and zero drift rather
    // than the values found at construction. Two of these must therefore not overlap: the end of
    // the inner one would also end the effect of the outer one.
    ~FixedClock()
    {
        DriftingDateTime::setSystemClockForTesting({});
        DriftingDateTimeSingleton::getSingleton()->setDriftInner(0);
    }
};

// Gives the identifier as stored, so a test can tell the text "42" from the number 42, which id()
// reports alike. An absent key gives an invalid QVariant.
QVariant idVariant(Message const &m) { return m.params().value(QStringLiteral("_ID")); }

} // namespace

TEST(Message, DefaultHasNoIdAndEmptyJson)
{
    // The default constructor generates no identifier, unlike the one taking a type and a value.
    // All three members are still written, with params as an empty object.
    Message m;
    EXPECT_EQ(m.id(), 0);
    EXPECT_EQ(m.toJson(), QByteArray(R"({"params":{},"type":"","value":""})"));
    EXPECT_TRUE(m.params().isEmpty());
}

TEST(Message, GeneratedIdCountsFromTheEpochOnTheDriftedClock)
{
    struct Case
    {
        qint64 now;
        qint64 drift;
        QString expected;
    };
    qint64 const origin = utcMs(2017, 7, 6, 0, 0, 0);
    // The expected values below are worked out from this origin, so a different epoch stops the
    // test here instead of failing case after case.
    ASSERT_EQ(origin, Message::IdEpochMs);
    // clang-format off
    Case const cases[] = {
        {utcMs(2017, 7, 6, 0, 0, 1), 0, "1000"},
        {utcMs(2017, 7, 6, 0, 0, 1), 250, "1250"},
        {utcMs(2017, 7, 6, 0, 0, 1), -1000, "0"},     // generated, even though it reads as 0
        {utcMs(2017, 7, 5, 23, 59, 59), 0, "-1000"},
        {utcMs(2024, 1, 1, 12, 0, 0), 0, QString::number(utcMs(2024, 1, 1, 12, 0, 0) - origin)},
    };
    // clang-format on
    for (auto const &c : cases) {
        // One second past the epoch gives 1000, and a drift of 250 makes it 1250; a drift of -1000
        // brings it back to 0. Times before the epoch give negative identifiers. The clock is
        // local to the loop body, so each case resets it before the next one sets its own.
        FixedClock clock(c.now, c.drift);
        Message m(QStringLiteral("PING"), QString());
        QVariant const id = idVariant(m);
        // The type is checked apart from the text, because toString() would turn a stored number
        // into the same digits.
        EXPECT_EQ(id.typeId(), QMetaType::QString) << c.expected.toStdString();
        EXPECT_EQ(id.toString(), c.expected);
        EXPECT_EQ(m.id(), c.expected.toLongLong());
        // A text identifier is written to JSON as a string.
        EXPECT_TRUE(m.toJson().contains("\"_ID\":\"" + c.expected.toUtf8() + "\"")) << m.toJson().constData();
    }
}

TEST(Message, EnsureIdKeepsNonZeroAndReplacesTheRest)
{
    // Two seconds after the epoch, so a generated identifier is 2000, a value that none of the
    // given ones has.
    FixedClock clock(utcMs(2017, 7, 6, 0, 0, 2));
    struct Case
    {
        const char *name;
        QVariant given;
        // True if the given value must survive with its type unchanged; false if a generated text
        // identifier takes its place.
        bool kept;
        qint64 expectedId;
    };
    // clang-format off
    Case const cases[] = {
        {"number 42",        QVariant(qint64(42)), true, 42},
        {"text -1",          QVariant("-1"), true, -1},
        {"number -1",        QVariant(qint64(-1)), true, -1},
        {"text 77",          QVariant("77"), true, 77},
        {"text abc",         QVariant("abc"), false, 2000},
        {"text 0",           QVariant("0"), false, 2000},
        {"number 0",         QVariant(qint64(0)), false, 2000},
        {"empty text",       QVariant(QString()), false, 2000},
        {"list",             QVariant(QVariantList{1, 2}), false, 2000},
        {"absent",           QVariant(), false, 2000},
    };
    // clang-format on
    for (auto const &c : cases) {
        QVariantMap params{{QStringLiteral("NAME"), QStringLiteral("x")}};
        // An invalid QVariant stands for the absent case: the key is left out altogether instead
        // of being inserted without a value.
        if (c.given.isValid())
            params.insert(QStringLiteral("_ID"), c.given);
        Message m(QStringLiteral("T"), QStringLiteral("v"), params);
        EXPECT_EQ(m.id(), c.expectedId) << c.name;
        if (c.kept) {
            EXPECT_EQ(idVariant(m), c.given) << c.name;
            // QVariant can compare equal across numeric types, so an int 42 in place of the qint64
            // 42 would pass the comparison above. Only the type id shows that the value was left
            // untouched.
            EXPECT_EQ(idVariant(m).typeId(), c.given.typeId()) << c.name;
        } else {
            EXPECT_EQ(idVariant(m), QVariant(QStringLiteral("2000"))) << c.name;
        }
        EXPECT_EQ(m.params().value(QStringLiteral("NAME")), QVariant(QStringLiteral("x"))) << c.name;
        // The constructor has already settled the identifier, so a further call must return the
        // same one, whether it was given or generated.
        EXPECT_EQ(m.ensureId(), c.expectedId) << c.name;
    }
    // The two-argument constructor always generates, and setters leave the identifier alone.
    Message m(QStringLiteral("T"), QStringLiteral("v"));
    m.setType(QStringLiteral("U"));
    m.setValue(QStringLiteral("w"));
    EXPECT_EQ(m.id(), 2000);
    EXPECT_EQ(m.type(), QStringLiteral("U"));
    EXPECT_EQ(m.value(), QStringLiteral("w"));
}

TEST(Message, SameMillisecondGivesSameId)
{
    FixedClock clock(utcMs(2020, 2, 2, 2, 2, 2));
    Message a(QStringLiteral("A"), QString());
    Message b(QStringLiteral("B"), QString());
    // Identifiers come from the clock alone and are not unique: two messages made in the same
    // millisecond share one. Code that tells messages apart by identifier has to allow for that.
    EXPECT_EQ(a.id(), b.id());
}

TEST(Message, CompactJsonIsOrderedByKey)
{
    // The parameters are given out of order on purpose. Keys sort by character code, so "_ID"
    // comes after the capital letters, and the nested map is sorted as well (B before Z). The null
    // string under B is written as "".
    Message m(QStringLiteral("RX.DIRECTED"), QStringLiteral("K1ABC: HELLO"),
              {{QStringLiteral("_ID"), qint64(-1)},
               {QStringLiteral("NAME"), QStringLiteral("abc")},
               {QStringLiteral("A"), true},
               {QStringLiteral("LIST"), QVariantList{1, QStringLiteral("two"), 2.5}},
               {QStringLiteral("MAP"), QVariantMap{{QStringLiteral("Z"), 1}, {QStringLiteral("B"), QString()}}}});
    QByteArray const expected = R"({"params":{"A":true,"LIST":[1,"two",2.5],"MAP":{"B":"","Z":1},"NAME":"abc",)"
                                R"("_ID":-1},"type":"RX.DIRECTED","value":"K1ABC: HELLO"})";
    EXPECT_EQ(m.toJson(), expected);
    EXPECT_FALSE(m.toJson().endsWith('\n'));
    EXPECT_EQ(m.toJsonDocument().object(), m.toJsonObject());

    QVariantMap const vm = m.toVariantMap();
    EXPECT_EQ(vm.keys(), (QStringList{"params", "type", "value"}));
    EXPECT_EQ(vm.value("type").toString(), QStringLiteral("RX.DIRECTED"));
    EXPECT_EQ(vm.value("params").toMap(), m.params());
}

TEST(Message, ParseFailuresCarryCodeAndText)
{
    struct Case
    {
        QByteArray json;
        int code;
        std::string text; // whole text for -1002, the ending for -1001
    };
    // clang-format off
    Case const cases[] = {
        {R"({"type":"PING")", -1001, ": json parsing error"},
        {"", -1001, ": json parsing error"},
        {"not json", -1001, ": json parsing error"},
        {R"({"type":"A"} trailing)", -1001, ": json parsing error"},
        {"[1,2,3]", -1002, "json not an object"},
        {"[]", -1002, "json not an object"},
    };
    // clang-format on
    for (auto const &c : cases) {
        try {
            // Text that is not valid JSON gives -1001, empty input included. Valid JSON whose top
            // level is an array gives -1002, even when the array is empty.
            Message::fromJson(c.json);
            ADD_FAILURE() << "no error for " << c.json.constData();
        } catch (std::system_error const &e) {
            EXPECT_EQ(e.code().value(), c.code) << c.json.constData();
            // Categories are compared by address, since an error code's number has a meaning only
            // within its own category.
            EXPECT_EQ(&e.code().category(), &MessageError::category());
            EXPECT_STREQ(e.code().category().name(), "message");
            std::string const what = e.what();
            if (c.code == -1002) {
                EXPECT_EQ(what, c.text);
            } else {
                // The strict comparison shows that something precedes the fixed ending, and it
                // keeps the subtraction on the next line from wrapping below zero.
                ASSERT_GT(what.size(), c.text.size()) << what; // the parser's own words come first
                EXPECT_EQ(what.substr(what.size() - c.text.size()), c.text) << what;
            }
        }
    }
    EXPECT_EQ(MessageError::category().message(-1001), "json parsing error");
    EXPECT_EQ(MessageError::category().message(-1002), "json not an object");
    // A code outside the two known ones gets a general text.
    EXPECT_EQ(MessageError::category().message(7), "message error");
}

TEST(Message, MembersOfTheWrongTypeAreIgnored)
{
    struct Case
    {
        QByteArray json;
        QString type, value;
        QVariantMap params;
    };
    // clang-format off
    Case const cases[] = {
        {R"({"type":5,"value":"v","params":{"A":1}})", "", "v", {{"A", qint64(1)}}},
        {R"({"type":"T","value":true,"params":[1,2]})", "T", "", {}},
        {R"({"type":null,"value":{"x":1},"params":"p"})", "", "", {}},
        {R"({"TYPE":"T","extra":1,"params":{}})", "", "", {}},
        {R"({})", "", "", {}},
        {R"({"type":"RIG.GET_FREQ","value":"","params":{"_ID":"12","X":[1,"a"]}})", "RIG.GET_FREQ", "",
         {{"_ID", "12"}, {"X", QVariantList{qint64(1), "a"}}}},
    };
    // clang-format on
    for (auto const &c : cases) {
        // A member of the wrong type raises no error and reads as empty, without affecting the
        // others: "type":5 gives an empty type while value and params are kept. Names are
        // case-sensitive, so "TYPE" is ignored like any other unknown member.
        Message const m = Message::fromJson(c.json);
        EXPECT_EQ(m.type(), c.type) << c.json.constData();
        EXPECT_EQ(m.value(), c.value) << c.json.constData();
        EXPECT_EQ(m.params(), c.params) << c.json.constData();
    }
    // Parsing adds no identifier.
    EXPECT_EQ(Message::fromJson(QByteArray(R"({"type":"PING"})")).id(), 0);
    // id() also gives 0 for a stored zero or for text that is no number, so the absence of the key
    // needs its own check.
    EXPECT_FALSE(Message::fromJson(QByteArray(R"({"type":"PING"})")).params().contains("_ID"));
}

TEST(Message, RoundTripKeepsFieldsAndIdType)
{
    QByteArray const texts[] = {
        R"({"params":{"_ID":"123456"},"type":"STATION.GET_CALLSIGN","value":""})",
        R"({"params":{"_ID":123456},"type":"STATION.GET_CALLSIGN","value":""})",
        R"({"params":{"_ID":-1},"type":"STATION.STATUS","value":"x"})",
        R"({"params":{"BIG":9007199254740993,"F":1.5,"N":null,"T":"Ünïcödé 中文 'q\"","_ID":"7"},"type":"A","value":"é"})",
        R"({"params":{"L":[[],{}],"O":{"a":{"b":[true,false]}}},"type":"","value":""})",
    };
    // The texts already have their keys in sorted order and no spare spaces, so they can be
    // compared byte for byte. BIG is 2^53 + 1, which a double cannot hold; it survives only if
    // whole numbers stay 64-bit integers all the way.
    for (auto const &t : texts) {
        Message const m = Message::fromJson(t);
        EXPECT_EQ(m.toJson(), t);
        Message const again = Message::fromJson(m.toJson());
        EXPECT_EQ(again.params(), m.params());
        EXPECT_EQ(again.type(), m.type());
        EXPECT_EQ(again.value(), m.value());
    }
    EXPECT_EQ(Message::fromJson(texts[0]).id(), 123456);
    EXPECT_EQ(Message::fromJson(texts[1]).id(), 123456);
    EXPECT_EQ(Message::fromJson(texts[2]).id(), -1);
}

TEST(Message, CopiesShareUntilChanged)
{
    // The explicit identifier 5 keeps the constructor from generating one, so the texts compared
    // below do not depend on the clock.
    Message a(QStringLiteral("A"), QStringLiteral("1"), {{QStringLiteral("_ID"), qint64(5)}});
    Message b = a;
    b.setValue(QStringLiteral("2"));
    EXPECT_EQ(a.value(), QStringLiteral("1"));
    EXPECT_EQ(b.value(), QStringLiteral("2"));
    Message c = a;
    c.ensureId(); // already non-zero: nothing changes
    EXPECT_EQ(c.toJson(), a.toJson());

    QVariant v = QVariant::fromValue(a);
    EXPECT_EQ(v.value<Message>().toJson(), a.toJson());

    // Serialized, then changed: the text follows every change, of the copy and of the original.
    Message d = a;
    // Serialising here, after d was copied from a and before either changes, matters: text kept
    // from this call must not reappear once d or a has been modified.
    QByteArray const before = a.toJson();
    d.setType(QStringLiteral("D"));
    EXPECT_EQ(d.toJson(), R"({"params":{"_ID":5},"type":"D","value":"1"})");
    EXPECT_EQ(a.toJson(), before);
    a.setValue(QStringLiteral("3"));
    EXPECT_EQ(a.toJson(), R"({"params":{"_ID":5},"type":"A","value":"3"})");
    Message e;
    EXPECT_EQ(e.toJson(), R"({"params":{},"type":"","value":""})");
    // Needed only from here on, because e is the one message in this test whose identifier is
    // generated. The text was already produced once without it, so ensureId() must also show in
    // the next toJson().
    FixedClock clock(utcMs(2017, 7, 6, 0, 0, 2));
    e.ensureId();
    EXPECT_EQ(e.toJson(), R"({"params":{"_ID":"2000"},"type":"","value":""})");
}
