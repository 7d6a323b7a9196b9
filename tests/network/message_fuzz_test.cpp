// Message::fromJson on mutated requests: every input gives a message or a MessageError, never a
// crash, and what parses serialises to text that parses back to the same message.
#include "Message.h"

#include <gtest/gtest.h>
#include <random>

namespace {

const QByteArray kSeeds[] = {
    R"({"params":{"_ID":"1234"},"type":"RIG.GET_FREQ","value":""})",
    R"({"type":"RIG.SET_FREQ","params":{"DIAL":7078000,"OFFSET":1500,"_ID":99}})",
    R"({"type":"STATION.SET_GROUPS","params":{"GROUPS":["@ONE"," @TWO ","THREE",""]}})",
    R"({"type":"TX.SEND_MESSAGE","value":"K1ABC SNR? \u00e9\ud83d\ude00","params":{"_ID":-1}})",
    R"({"type":"INBOX.STORE_MESSAGE","params":{"CALLSIGN":"k1abc","TEXT":"'); DROP TABLE inbox_v1;--"}})",
    R"([{"type":"PING"},1.5e308,-0,true,null])",
};

QByteArray mutate(QByteArray s, std::mt19937 &rng)
{
    static const char kTokens[] = "{}[]\":,\\ 0123456789.eE+-tfnul\x00\xff\xc3\xa9";
    int const steps = 1 + int(rng() % 6);
    for (int i = 0; i < steps; ++i) {
        int const pos = s.isEmpty() ? 0 : int(rng() % (s.size() + 1));
        switch (rng() % 6) {
        case 0: // flip a byte
            if (!s.isEmpty())
                s[std::min<qsizetype>(pos, s.size() - 1)] = char(rng());
            break;
        case 1: // insert a JSON token character
            s.insert(pos, kTokens[rng() % (sizeof kTokens - 1)]);
            break;
        case 2: // delete a run
            s.remove(pos, 1 + rng() % 8);
            break;
        case 3: // cut
            s.truncate(pos);
            break;
        case 4: // duplicate a run
            s.insert(pos, s.mid(rng() % (s.size() + 1), 1 + rng() % 16));
            break;
        default: // deep nesting
            s.insert(pos, QByteArray(int(rng() % 64), rng() % 2 ? '[' : '{'));
            break;
        }
    }
    return s;
}

} // namespace

TEST(MessageFuzz, MutatedRequestsParseOrFailCleanly)
{
    unsigned const seed = 20250101u;
    std::mt19937 rng(seed);
    int parsed = 0, failed = 0;
    for (int i = 0; i < 40000; ++i) {
        QByteArray const input = mutate(kSeeds[rng() % std::size(kSeeds)], rng);
        try {
            Message const m = Message::fromJson(input);
            ++parsed;
            QByteArray const out = m.toJson();
            Message const back = Message::fromJson(out);
            ASSERT_EQ(back.toJson(), out) << "seed " << seed << " iteration " << i;
            Message copy = back;
            copy.ensureId();
            ASSERT_NE(copy.id(), 0);
        } catch (std::system_error const &e) {
            ++failed;
            ASSERT_EQ(&e.code().category(), &MessageError::category()) << "seed " << seed << " iteration " << i;
            ASSERT_TRUE(e.code().value() == -1001 || e.code().value() == -1002) << e.code().value();
        }
    }
    // Both outcomes must occur, or the mutations are not exercising the parser.
    EXPECT_GT(parsed, 1000);
    EXPECT_GT(failed, 1000);
}
