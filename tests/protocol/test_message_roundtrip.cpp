// A typed message through the whole send path and back: framing, frame encoder, tones, the
// decoder's message bits and checksum, and the decoded frame.
#include "DecodedText.h"
#include "Varicode.h"
#include "ZELEncoder.h"
#include "ZELSubmode.h"
#include "zelcore/decoder/ldpc.hpp"

#include <gtest/gtest.h>

namespace {
// The 87 message bits carried by data symbols 29 to 57 (tones 43 to 71, three bits each).
zelcore::decoder::MessageBits messageBitsOf(const int *tones)
{
    // Each tone gives three bits, highest first, so tone 5 (binary 101) becomes 1, 0, 1. Symbol s
    // fills bits 3*s to 3*s + 2.
    zelcore::decoder::MessageBits bits{};
    for (int s = 0; s < 29; ++s)
        for (int b = 0; b < 3; ++b)
            bits[std::size_t(3 * s + b)] = std::int8_t((tones[43 + s] >> (2 - b)) & 1);
    return bits;
}

struct Row
{
    const char *name;
    const char *station;
    const char *selected;
    const char *text;
    int submode;
    int frames;          // expected frame count (0: any of at least 2)
    QList<int> kinds;    // the kinds of the first frames; every later frame is data
    const char *preview; // expected preview text, or nullptr to skip
};
} // namespace

TEST(MessageRoundTrip, TableOfMessages)
{
    // The expected preview is put together here because it ends in a checksum computed from the
    // text, so its table row holds nullptr and is compared separately after the frame loop.
    const QString msgText = QStringLiteral("HELLO THERE");
    const QString msgPreview = QStringLiteral("Q1ABC: 0A9XYZ MSG ") + msgText + " " + Varicode::checksum16(msgText);
    const Row rows[] = {
        {"cq", "Q1ABC", "", "CQ CQ CQ FN20", 0, 1, {Varicode::FrameHeartbeat}, "Q1ABC: @ALLCALL CQ CQ CQ FN20 "},
        {"heartbeat",
         "Q1ABC",
         "",
         "@HB HEARTBEAT FN20",
         8,
         1,
         {Varicode::FrameHeartbeat},
         "Q1ABC: @HB HEARTBEAT FN20 "},
        {"query with report", "Q1ABC", "0A9XYZ", "SNR -12", 0, 1, {Varicode::FrameDirected}, "Q1ABC: 0A9XYZ SNR -12 "},
        {"checksummed message", "Q1ABC", "", "0A9XYZ MSG HELLO THERE", 0, 0, {Varicode::FrameDirected}, nullptr},
        {"compound station",
         "VE3/Q1ABC",
         "0A9XYZ",
         "SNR?",
         0,
         2,
         {Varicode::FrameCompound, Varicode::FrameCompoundDirected},
         "VE3/Q1ABC: 0A9XYZ SNR? "},
        {"data normal", "Q1ABC", "", "TNX FOR THE QSO", 0, 1, {}, "TNX FOR THE QSO"},
        {"data fast", "Q1ABC", "", "TNX FOR THE QSO", 1, 1, {}, "TNX FOR THE QSO"},
        {"long text",
         "Q1ABC",
         "",
         "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 TIMES",
         2,
         0,
         {},
         "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 TIMES"},
        {"uncovered character", "Q1ABC", "", "HI, HOW ARE YOU FAR AWAY", 0, 0, {}, "HI, HOW ARE YOU FAR AWAY"},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto frames = Varicode::buildMessageFrames(row.station, "FN20", row.selected, row.text, false, false,
                                                         row.submode, nullptr);
        // An empty list ends the test here, since the checks below need at least one frame.
        ASSERT_FALSE(frames.isEmpty());
        if (row.frames)
            EXPECT_EQ(frames.size(), row.frames);
        else
            EXPECT_GE(frames.size(), 2);

        QString preview;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const auto &[frame, bits] = frames[i];
            int tones[79];
            // The Costas array depends on the submode, but messageBitsOf() reads symbols 43 to 71
            // in every case.
            ZEL::encode(bits, ZEL::Costas::array[std::size_t(ZEL::Submode::costas(row.submode))],
                        frame.toLatin1().constData(), tones);
            for (int t : tones)
                ASSERT_TRUE(t >= 0 && t < 8);
            const auto message = messageBitsOf(tones);
            // The checksum is tested before the text is decoded, so a damaged bit stops the test
            // here and not as a puzzling text difference.
            ASSERT_TRUE(zelcore::decoder::crc_ok(message));
            const std::string received = zelcore::decoder::decode_message(message);
            ASSERT_EQ(QString::fromStdString(received), frame);
            // The first 72 message bits hold the frame's twelve characters, six bits each. The
            // three flag bits follow, highest first, so 1, 1, 0 reads as 6.
            const int receivedBits = (message[72] << 2) | (message[73] << 1) | message[74];
            ASSERT_EQ(receivedBits, bits);

            const DecodedText decoded(QString::fromStdString(received), receivedBits, row.submode);
            // A row with an empty kinds list expects data from its first frame on, while the
            // compound row names both of its frames.
            EXPECT_EQ(int(decoded.frameType()), i < row.kinds.size() ? row.kinds[i] : int(Varicode::FrameData)) << i;
            // The heartbeat row is sent in submode 8 but is not a data frame, so it must go out
            // without the fast flag.
            const bool fast = row.submode != Varicode::Normal && decoded.frameType() == Varicode::FrameData;
            // Value 4 marks fast data, 1 the first frame and 2 the last. A message of one frame is
            // both first and last, which gives 3, or 7 for fast data.
            EXPECT_EQ((bits & 4) != 0, fast);
            EXPECT_EQ((bits & 1) != 0, i == 0);
            EXPECT_EQ((bits & 2) != 0, i == frames.size() - 1);
            // The parts are joined without a separator, so each frame's text has to bring its own
            // blanks.
            preview += decoded.message();
        }
        if (row.preview) {
            EXPECT_EQ(preview, QString::fromLatin1(row.preview));
        }
        if (std::string(row.name) == "checksummed message") {
            EXPECT_EQ(preview, msgPreview);
        }
    }
}
