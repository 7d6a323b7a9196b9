// Randomized compose texts through the transmit road's frame preparation: any text the compose
// box lets through (extra and control characters, macros, long pastes) becomes frames of the
// frame alphabet only, each of which the encoder accepts and the codec reads back.
#include "DecodedText.h"
#include "TransmitDecisions.h"
#include "TransmitTextEdit.h"
#include "Varicode.h"
#include "ZELEncoder.h"
#include "ZELSubmode.h"
#include "itone.h"
#include "text_helpers.h"

#include <QRegularExpression>

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

using namespace qv::tx;

namespace {
// Seed from QV_FUZZ_SEED when set, so that a failure can be replayed.
unsigned fuzzSeed()
{
    // Text that does not start with digits gives seed 0 rather than an error, because strtoul has
    // no end pointer here to report it.
    if (auto *s = std::getenv("QV_FUZZ_SEED"))
        return unsigned(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

// Text of the kinds an operator, a paste or a local client may bring.
QString randomText(std::mt19937 &rng, int maxLength)
{
    // The pieces are joined without a separator, so the blanks inside some entries are what sets
    // words apart in the result.
    static QStringList const words{"K1ABC",     "K2XYZ/P",  "@ALLCALL", "@HB",         " SNR?",  " MSG ", " ACK",
                                   "HEARTBEAT", "CQ CQ CQ", "<MYCALL>", "<MYGRID4>",   "<CALL>", "<SNR>", "<NOPE>",
                                   "<MYINFO>",  "FN42",     "73",       " QUERY MSGS", ">",      "?",     "+",
                                   "-",         "HELLO",    "WORLD",    "  ",          "\n"};
    // Both bounds of a distribution are inclusive, hence the size less one for the word index. Of
    // ten kinds, 0 to 2 add a word, 3 to 5 add one special character each and 6 to 9 a capital
    // letter.
    std::uniform_int_distribution<int> kind(0, 9), len(0, maxLength), word(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> ascii(0, 0x7F), bmp(0x80, 0xFFFF);
    QString text;
    // The target is a lower bound. With a target of 5 and 4 characters present, " QUERY MSGS"
    // still goes on whole and gives 15. A target of 0 returns an empty text.
    int const target = len(rng);
    while (text.size() < target) {
        // A change in the order or number of draws changes the texts that a recorded seed stands
        // for.
        switch (kind(rng)) {
        case 0:
        case 1:
        case 2:
            text += words[word(rng)];
            break;
        case 3:
            text += QChar(ascii(rng)); // control characters too
            break;
        case 4: {
            // Half of a surrogate pair is no character by itself, so it is dropped; the loop then
            // draws again, as the text has not grown.
            char16_t const c = char16_t(bmp(rng));
            if (!QChar::isSurrogate(c))
                text += QChar(c);
            break;
        }
        case 5:
            text += QChar(0x2662); // the end-of-transmission mark
            break;
        default:
            // The remainder keeps the letter within A to Z: a draw of 67 leaves 15, which is P.
            text += QChar(char16_t('A' + ascii(rng) % 26));
            break;
        }
    }
    return text;
}

// Several of these values hold macros themselves, so the expansion also meets macros nested in
// macros.
QMap<QString, QString> someMacros()
{
    MacroInputs in;
    in.myCall = "K1ABC";
    in.myGrid = "FN42AB";
    in.info = "QTH <MYGRID4>";
    in.hb = "HB <MYGRID4>";
    in.cq = "CQ CQ CQ <MYGRID4>";
    in.reply = "HW CPY?";
    in.status = "IDLE <MYIDLE> VERSION <MYVERSION>";
    in.version = "1.0.8";
    in.selectedHeard = true;
    in.selectedCall = "K2XYZ";
    in.selectedSnr = -12;
    return buildMacroValues(in);
}
} // namespace

TEST(TransmitFuzz, RandomComposeTextsBecomeSendableFrames)
{
    unsigned const seed = fuzzSeed();
    SCOPED_TRACE(testing::Message() << "QV_FUZZ_SEED=" << seed);
    // One generator feeds both the texts and the request options, so a failing round can be
    // replayed only by running all rounds before it again.
    std::mt19937 rng(seed);
    auto const macros = someMacros();
    int const submodes[] = {Varicode::Normal, Varicode::Fast, Varicode::Turbo, Varicode::Slow, Varicode::Ultra};
    // The range of pick must match the five entries of submodes; an index of 5 would read past the
    // array.
    std::uniform_int_distribution<int> pick(0, 4), coin(0, 1), longOne(0, 19);
    int withFrames = 0;
    for (int round = 0; round < 300; ++round) {
        // About one round in twenty may grow to a long paste. This is only the upper limit, as
        // randomText draws the real length below it.
        int const maxLength = longOne(rng) == 0 ? 2000 : 120;
        QString const raw = randomText(rng, maxLength);
        QString const composed = TransmitTextEdit::normalizeText(raw);
        // Macros are expanded after normalisation, so the text they insert reaches buildFrames
        // without passing through normalizeText.
        QString const expanded = replaceMacros(composed, macros, false);
        FrameRequest request;
        request.myCall = "K1ABC";
        request.myGrid = "FN42AB";
        request.selectedCall = coin(rng) ? "K2XYZ" : "";
        request.text = expanded;
        request.forceIdentify = coin(rng);
        request.forceData = coin(rng);
        request.submode = submodes[pick(rng)];
        BuiltFrames const built = buildFrames(request);
        // A round without frames is no failure, since a random text may be empty. Such rounds are
        // only left out of the count checked at the end.
        if (!built.frames.isEmpty())
            ++withFrames;
        for (auto const &frame : built.frames) {
            // This has to stop the test, because the encoder below gets a bare pointer without a
            // length.
            ASSERT_EQ(frame.first.size(), 12) << frame.first.toStdString();
            // The frame type must fit in three bits: 7 passes, while 8 leaves a bit outside the
            // mask.
            ASSERT_EQ(frame.second & ~7, 0) << frame.second;
            // The conversion loses characters beyond Latin-1, so converting back and comparing
            // shows whether there were some.
            QByteArray const bytes = frame.first.toLatin1();
            ASSERT_EQ(QString::fromLatin1(bytes), frame.first) << "a frame outside Latin-1";
            int tones[qv::kFrameTones];
            // The sync pattern depends on the submode, so it is looked up for the one this request
            // was built with.
            auto const &costas = ZEL::Costas::array[std::size_t(ZEL::Submode::costas(request.submode))];
            ASSERT_NO_THROW(ZEL::encode(frame.second, costas, bytes.constData(), tones))
                << "not of the frame alphabet: " << frame.first.toStdString();
            for (int t : tones)
                ASSERT_TRUE(t >= 0 && t <= 7);
            DecodedText const readBack(frame.first, frame.second, request.submode);
            EXPECT_EQ(readBack.frame(), frame.first);
        }
    }
    // Without this the test would also pass if buildFrames returned nothing at all. At least 101
    // of the 300 rounds must have reached the checks in the loop.
    EXPECT_GT(withFrames, 100);
}
