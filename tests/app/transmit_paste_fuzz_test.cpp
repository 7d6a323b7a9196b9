// Randomized compose texts through the real main window on the test clock: texts of every kind
// pasted before and while sending. Whatever is pasted, every frame that goes out is of the frame
// alphabet and encodes, and the frames read back joined are exactly the text the window reports
// as sent.
#include "DecodedText.h"
#include "ZELEncoder.h"
#include "transmit_station.h"

#include <QClipboard>
#include <QGuiApplication>

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

using txtest::TransmitStation;

namespace {
unsigned fuzzSeed()
{
    if (auto *s = std::getenv("QV_FUZZ_SEED"))
        return unsigned(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

QString randomText(std::mt19937 &rng, int maxLength)
{
    static QStringList const words{"K2XYZ",    "@ALLCALL",  " SNR?",  " MSG ",  " ACK ", "HEARTBEAT",
                                   "<MYCALL>", "<MYGRID4>", "<CALL>", "<NOPE>", "FN42",  ">",
                                   "?",        "  ",        "\n",     "HELLO"};
    std::uniform_int_distribution<int> kind(0, 7), len(1, maxLength), word(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> ascii(0, 0x7F), any(0x80, 0xFFFF);
    QString text;
    int const target = len(rng);
    while (text.size() < target) {
        switch (kind(rng)) {
        case 0:
        case 1:
            text += words[word(rng)];
            break;
        case 2:
            text += QChar(ascii(rng));
            break;
        case 3:
            if (char16_t const c = char16_t(any(rng)); !QChar::isSurrogate(c))
                text += QChar(c);
            break;
        default:
            text += QChar(char16_t('A' + ascii(rng) % 26));
            break;
        }
    }
    return text;
}

void paste(TransmitStation &s, QString const &text)
{
    QGuiApplication::clipboard()->setText(text);
    s.compose->moveCursor(QTextCursor::End);
    s.compose->paste();
}
} // namespace

TEST(TransmitFuzz, PastesBeforeAndWhileSending)
{
    unsigned const seed = fuzzSeed();
    SCOPED_TRACE(testing::Message() << "QV_FUZZ_SEED=" << seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> coin(0, 3), longOne(0, 9), tick(0, 59);
    TransmitStation s;
    s.autoreply->setChecked(false);
    // The frames as they go out: taken when the modulator is asked to start.
    QStringList frames;
    std::vector<int> bits;
    QObject::connect(s.window, &UI_Constructor::sendMessage, s.window, [&] {
        frames << s.window->m_currentFrame;
        bits.push_back(s.window->m_currentFrameBits);
    });
    int period = 1;
    int messages = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        frames.clear();
        bits.clear();
        s.completed->clear();
        s.window->on_stopTxButton_clicked();
        s.clock = s.at(period, 2.0);
        paste(s, randomText(rng, longOne(rng) == 0 ? 2000 : 80));
        s.send();
        if (!s.window->m_autoTx)
            continue; // nothing sendable was left, or a refusal (a stuck key)
        ++messages;
        QString sentSoFar;
        for (int frame = 0; s.window->m_autoTx && frame < 12; ++frame) {
            ++period;
            s.runUntil(s.at(period, 0) - 200);
            if (!s.window->m_pttRequested)
                break;
            ASSERT_TRUE(s.modulatorIdle());
            s.report(true);
            s.runUntil(s.at(period, 0.1 * tick(rng) / 1.5)); // somewhere in the frame
            if (coin(rng) == 0 && !s.compose->isReadOnly())
                paste(s, randomText(rng, 40));
            sentSoFar = s.window->m_txTextSent;
            s.runUntil(s.at(period, 4.2));
            s.report(false);
        }
        bool const stopped = s.window->m_autoTx;
        if (stopped) // a long message: stopped after a dozen frames
            s.window->on_stopTxButton_clicked();

        for (int i = 0; i < frames.size(); ++i) {
            QString const &f = frames[i];
            ASSERT_EQ(f.size(), 12) << f.toStdString();
            QByteArray const bytes = f.toLatin1();
            int tones[79];
            auto const &costas = ZEL::Costas::array[std::size_t(ZEL::Submode::costas(Varicode::Turbo))];
            ASSERT_NO_THROW(ZEL::encode(bits[std::size_t(i)], costas, bytes.constData(), tones)) << f.toStdString();
            if (i > 0) {
                EXPECT_EQ(bits[std::size_t(i)] & 1, 0) << "bit 1 after the first frame";
            }
        }
        // Read back as the window shows it: text typed after a message's last frame starts a new
        // message, which the window sets off with a line feed that is not sent.
        QString joined;
        for (int i = 0; i < frames.size(); ++i) {
            if (i > 0 && (bits[std::size_t(i - 1)] & 2))
                joined += QLatin1Char('\n');
            joined += DecodedText(frames[i], bits[std::size_t(i)], Varicode::Turbo).message();
        }
        if (stopped) {
            EXPECT_EQ(joined.toStdString(), sentSoFar.toStdString());
        } else {
            ASSERT_GT(s.completed->count(), 0);
            EXPECT_EQ(joined.toStdString(), s.completed->last().at(0).toString().toStdString());
        }
        ++period;
    }
    EXPECT_GT(messages, 3);
}
