// LEXPAK figures: dictionary start-up time and memory, compression of a 60-word message with a
// cold and a warm lookup cache, the core lookup, the word checker over a compose text, and long
// messages: compression and the frames built for 500, 8,000 and 64,000 characters.
// Usage: lexpak_bench [longest message, default 64000 characters]
#include "LEXPAK.h"
#include "LEXPAK_checker.h"
#include "Varicode.h"
#include "zelcore/protocol/lexpak.hpp"
#include "zelcore/protocol/lexpak_data.hpp"

#include <QApplication>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace core = zelcore::protocol::lexpak;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

long statusKiB(char const *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string const prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

QString word(unsigned i) { return QString::fromLatin1(core::LEXPAK_MAP[i].text, core::LEXPAK_MAP[i].length); }

// A message of 60 words: mostly common dictionary words, some rarer ones, a few callsigns and
// words that are not in the dictionary.
QString message(std::mt19937 &rng)
{
    QStringList words;
    for (int w = 0; w < 60; ++w) {
        switch (rng() % 10) {
        case 0:
            words << QStringLiteral("Q%1%2%3")
                         .arg(rng() % 10)
                         .arg(QLatin1Char(char('A' + rng() % 26)))
                         .arg(QLatin1Char(char('A' + rng() % 26)));
            break;
        case 1:
            words << word(70 + rng() % 200000) + word(70 + rng() % 5000);
            break;
        case 2:
            words << word(5000 + rng() % 200000);
            break;
        default:
            words << word(70 + rng() % 5000);
        }
    }
    return words.join(QLatin1Char(' '));
}

// A long message of the given length: words with blanks, or one run of dictionary words without
// a blank (each lookup then sees the whole rest of the run).
QString longMessage(std::mt19937 &rng, qsizetype length, bool blanks)
{
    QString text;
    while (text.size() < length) {
        text += blanks ? message(rng) + QLatin1Char(' ') : word(70 + rng() % 5000);
    }
    text.truncate(length);
    return text;
}

// Milliseconds per call, repeated until about 200 ms are spent (at least once).
template <typename Fn>
double perCallMs(Fn &&fn)
{
    int calls = 0;
    auto const t0 = Clock::now();
    do {
        fn();
        ++calls;
    } while (msSince(t0) < 200);
    return msSince(t0) / calls;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    long const rss0 = statusKiB("VmRSS");
    auto t0 = Clock::now();
    core::LEXPAK_MAP.data();
    double const mapMs = msSince(t0);
    t0 = Clock::now();
    bool found = false;
    core::lookup("HELLO", &found);
    double const coreFirstMs = msSince(t0);
    t0 = Clock::now();
    LEXPAK::lookup("HELLO", &found);
    double const appTablesMs = msSince(t0);
    long const rss1 = statusKiB("VmRSS");

    std::printf("dictionary: %u words, %u bytes of word data\n", core::LEXPAK_SIZE, core::data::kWordBytesSize);
    std::printf("start-up: index-order table %.2f ms, first core lookup %.3f ms, "
                "application list and prefix tables %.2f ms\n",
                mapMs, coreFirstMs, appTablesMs);
    std::printf("resident memory: %ld KiB before, %ld KiB after building the tables (+%ld KiB)\n", rss0, rss1,
                rss1 - rss0);

    // Compression of 60-word messages: each message once with a cold cache, then warm.
    std::mt19937 rng(42);
    std::vector<QString> messages;
    for (int m = 0; m < 20; ++m)
        messages.push_back(message(rng));
    double coldMs = 0;
    std::size_t bitsTotal = 0, charsTotal = 0;
    for (QString const &m : messages) {
        t0 = Clock::now();
        auto const pairs = LEXPAK::compress(m);
        coldMs += msSince(t0);
        charsTotal += static_cast<std::size_t>(m.size());
        for (auto const &p : pairs)
            bitsTotal += p.first.size();
    }
    int const warmRounds = 50;
    t0 = Clock::now();
    for (int r = 0; r < warmRounds; ++r)
        for (QString const &m : messages)
            LEXPAK::compress(m);
    double const warmMs = msSince(t0) / (warmRounds * messages.size());
    std::printf("compress, 60-word message (%zu chars on average, %.2f bits per char): cold %.3f ms, "
                "warm %.3f ms\n",
                charsTotal / messages.size(), double(bitsTotal) / double(charsTotal), coldMs / messages.size(), warmMs);

    // The core lookup: whole words and texts that only begin with a word.
    std::vector<std::string> texts;
    for (int i = 0; i < 200000; ++i) {
        std::string t = core::LEXPAK_MAP[rng() % core::LEXPAK_SIZE].text;
        if (i % 2)
            t += "QXZ";
        texts.push_back(t);
    }
    unsigned sink = 0;
    t0 = Clock::now();
    for (auto const &t : texts)
        sink += core::lookup(t, &found);
    double const lookupNs = msSince(t0) * 1e6 / texts.size();
    std::printf("core lookup: %.0f ns per call (checksum %u)\n", lookupNs, sink % 10);

    // The word checker over a 500-character compose text.
    QString compose;
    while (compose.size() < 500)
        compose += message(rng) + QLatin1Char(' ');
    compose.truncate(500);
    QTextEdit edit;
    edit.setPlainText(compose);
    t0 = Clock::now();
    LEXPAKChecker::checkRange(&edit, 0, -1);
    double const checkCold = msSince(t0);
    int const checkRounds = 50;
    t0 = Clock::now();
    for (int r = 0; r < checkRounds; ++r)
        LEXPAKChecker::checkRange(&edit, 0, -1);
    double const checkWarm = msSince(t0) / checkRounds;
    std::printf("checkRange, 500-character text: first %.2f ms, repeated %.2f ms\n", checkCold, checkWarm);

    // Long messages, as the transmit queue and the compose preview build them.
    qsizetype const longest = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64000;
    for (bool const blanks : {true, false}) {
        for (qsizetype const length : {qsizetype(500), qsizetype(8000), qsizetype(64000)}) {
            if (length > longest)
                continue;
            QString const text = longMessage(rng, length, blanks);
            std::size_t frames = 0, fastFrames = 0;
            double const compressMs = perCallMs([&] { LEXPAK::compress(text); });
            double const normalMs = perCallMs(
                [&] { frames = Varicode::buildMessageFrames("Q1ABC", "FN20", "", text, false, false, 0).size(); });
            double const fastMs = perCallMs(
                [&] { fastFrames = Varicode::buildMessageFrames("Q1ABC", "FN20", "", text, false, false, 1).size(); });
            std::printf("%6lld characters %s: compress %.3f ms; frames built: Normal %.2f ms (%zu frames), "
                        "Fast %.2f ms (%zu frames)\n",
                        static_cast<long long>(length), blanks ? "of words  " : "no blanks ", compressMs, normalMs,
                        frames, fastMs, fastFrames);
            std::fflush(stdout);
        }
    }
    std::printf("resident memory at the end: %ld KiB (peak %ld KiB)\n", statusKiB("VmRSS"), statusKiB("VmHWM"));
    return 0;
}
