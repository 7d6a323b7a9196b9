#include "LEXPAK.h"

#include "Varicode.h"
#include "zelcore/protocol/lexpak_data.hpp"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace core = zelcore::protocol::lexpak;

namespace {

constexpr std::size_t kPrefixCount = 103;

// The order of the first-character table: byte order, except that the backslash, line feed,
// 0x1A and "[" come before the blank.
constexpr std::array<unsigned char, kPrefixCount> prefixOrder()
{
    std::array<unsigned char, kPrefixCount> order{};
    std::size_t n = 0;
    for (int c = 0x21; c <= 0x5A; ++c)
        order[n++] = static_cast<unsigned char>(c);
    for (unsigned char c : {0x5C, 0x0A, 0x1A, 0x5B, 0x20, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E, 0xA1})
        order[n++] = c;
    for (int c = 0xBF; c <= 0xDE; ++c)
        if (c != 0xD7)
            order[n++] = static_cast<unsigned char>(c);
    return order;
}
constexpr std::array<unsigned char, kPrefixCount> kPrefixOrder = prefixOrder();

struct Tables
{
    std::vector<LEXPAK::Entry> list;
    std::array<LEXPAK::Entry, kPrefixCount> prefix{};
    std::array<short, 256> prefixOf{}; // first byte -> position in prefix, or -1
};

Tables makeTables()
{
    Tables t;
    t.list.reserve(core::LEXPAK_SIZE);
    // Descending byte order is the lookup index of the core read backwards.
    for (std::size_t k = core::LEXPAK_SIZE; k-- > 0;)
        t.list.push_back(core::LEXPAK_MAP[core::data::kSortedIndices[k]]);

    std::array<std::uint32_t, 256> first{}, count{};
    for (std::uint32_t p = 0; p < t.list.size(); ++p) {
        unsigned char const c = static_cast<unsigned char>(t.list[p].text[0]);
        if (count[c]++ == 0)
            first[c] = p;
    }
    t.prefixOf.fill(-1);
    for (std::size_t k = 0; k < kPrefixCount; ++k) {
        unsigned char const c = kPrefixOrder[k];
        // The group's last word is the smallest: the one-character word itself.
        LEXPAK::Entry const &single = t.list[first[c] + count[c] - 1];
        t.prefix[k] = LEXPAK::Entry{single.text, count[c], first[c]};
        t.prefixOf[c] = static_cast<short>(k);
    }
    return t;
}

Tables const &tables()
{
    static Tables const t = makeTables();
    return t;
}

// Steps 3 to 5 of a lookup: the longest word of the text's first-character group that begins
// the text. The group is in descending byte order, so the words that begin with the first m
// bytes of the text form one run, ending with the word made of exactly those bytes.
unsigned int lookupBytes(char const *text, std::size_t length, bool *found)
{
    if (found)
        *found = false;
    if (!text || length == 0)
        return 0;
    Tables const &t = tables();
    int const slot = t.prefixOf[static_cast<unsigned char>(text[0])];
    if (slot < 0)
        return 0;
    LEXPAK::Entry const &group = t.prefix[slot];
    LEXPAK::Entry const *lo = t.list.data() + group.index;
    LEXPAK::Entry const *hi = lo + group.length;
    unsigned int best = (hi - 1)->index;
    if (group.length > 1) {
        std::size_t const limit = std::min<std::size_t>(length, core::detail::max_word_length());
        for (std::size_t m = 2; m <= limit; ++m) {
            int const c = static_cast<unsigned char>(text[m - 1]);
            auto byteAt = [m](LEXPAK::Entry const &e) {
                return e.length >= m ? static_cast<unsigned char>(e.text[m - 1]) : -1;
            };
            lo = std::partition_point(lo, hi, [&](LEXPAK::Entry const &e) { return byteAt(e) > c; });
            hi = std::partition_point(lo, hi, [&](LEXPAK::Entry const &e) { return byteAt(e) == c; });
            if (lo == hi)
                break;
            if ((hi - 1)->length == m)
                best = (hi - 1)->index;
        }
    }
    if (found)
        *found = true;
    return best;
}

// The process-wide lookup cache: text looked up (its first characters) -> index found. Only
// successful lookups are added and nothing is removed. Shared by the GUI thread and the frame-preview threads.
struct LookupCache
{
    QMutex mutex;
    QMap<QString, unsigned int> map;
};

LookupCache &lookupCache()
{
    static LookupCache cache;
    return cache;
}

bool coverable(QChar c)
{
    // Characters beyond Latin-1 are sent as "?".
    return c.unicode() > 0xFF || core::detail::in_charset(static_cast<unsigned char>(c.unicode()));
}

// Digit values and the positions (in the digit list) of the stoppers whose flag bit is set.
struct Parsed
{
    QList<quint64> digits;
    QList<quint32> separators;
};

} // namespace

constinit LEXPAK::Table const LEXPAK::map{LEXPAK::Table::Kind::Map};
constinit LEXPAK::Table const LEXPAK::list{LEXPAK::Table::Kind::List};
constinit LEXPAK::Table const LEXPAK::prefix{LEXPAK::Table::Kind::Prefix};

std::size_t LEXPAK::Table::size() const { return kind_ == Kind::Prefix ? kPrefixCount : core::LEXPAK_SIZE; }

LEXPAK::Entry const *LEXPAK::Table::data() const
{
    switch (kind_) {
    case Kind::Map:
        return core::LEXPAK_MAP.data();
    case Kind::List:
        return tables().list.data();
    case Kind::Prefix:
        break;
    }
    return tables().prefix.data();
}

QList<bool> LEXPAK::codeword(unsigned int index, bool separator, unsigned int bits, unsigned int s, unsigned int c)
{
    if (s == 0 || c == 0)
        return {};
    QList<bool> out = Varicode::intToBits((index % s) * 2 + (separator ? 1 : 0), static_cast<int>(bits + 1));
    unsigned int x = index / s;
    while (x > 0) {
        --x;
        out = Varicode::intToBits(s + x % c, static_cast<int>(bits)) + out;
        x /= c;
    }
    return out;
}

unsigned int LEXPAK::lookup(QString const &text, bool *found)
{
    // Only the first characters, as many as the longest word has, decide the result; keying
    // the cache by them keeps it small when long texts without blanks are looked up piece by
    // piece.
    QString const key = text.left(static_cast<qsizetype>(core::detail::max_word_length()));
    LookupCache &cache = lookupCache();
    {
        QMutexLocker lock(&cache.mutex);
        auto const it = cache.map.constFind(key);
        if (it != cache.map.constEnd()) {
            if (found)
                *found = true;
            return it.value();
        }
    }
    QByteArray const bytes = key.toLatin1(); // characters beyond Latin-1 become "?"
    bool ok = false;
    unsigned int const index = lookupBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()), &ok);
    if (found)
        *found = ok;
    if (!ok)
        return 0;
    QMutexLocker lock(&cache.mutex);
    cache.map.insert(key, index);
    return index;
}

unsigned int LEXPAK::lookup(char const *text, bool *found)
{
    return lookupBytes(text, text ? std::strlen(text) : 0, found);
}

bool LEXPAK::exists(QString const &text, unsigned int *index)
{
    bool found = false;
    unsigned int const i = lookup(text, &found);
    if (index)
        *index = i;
    return found && map[i].length == static_cast<std::size_t>(text.size());
}

LEXPAK::Compressed LEXPAK::compress(QString const &text)
{
    Compressed out;
    Reader reader(text);
    std::pair<QList<bool>, unsigned int> pair;
    while (reader.next(pair))
        out.append(std::move(pair));
    return out;
}

// The text is cut at its blanks into words, and each word is covered from the left by the
// longest dictionary words that begin what is left of it; a word followed by a blank carries
// the blank in its last piece's flag, and every further blank of a run (or a leading one) is
// the one-character blank word. Characters that cannot be covered are left out and counted with
// the next code word, so that the counts always describe a true prefix of the text.
bool LEXPAK::Reader::nextPiece(Piece &piece)
{
    qsizetype const n = text_.size();
    auto nextKept = [this, n](qsizetype i) {
        while (i < n && !coverable(text_[i]))
            ++i;
        return i;
    };
    for (;;) {
        qsizetype const j = nextKept(at_);
        if (j == n)
            return false;
        if (text_[j] == QLatin1Char(' ')) {
            // Only a word's last piece takes the blank after it, so this one opens a word: a
            // leading blank or a further blank of a run.
            at_ = j + 1;
            bool found = false;
            unsigned int const i = lookup(QStringLiteral(" "), &found);
            if (!found)
                continue;
            piece = {i, false, j + 1};
            return true;
        }
        // What a lookup decides on: the word's next characters, as many as the longest word has.
        std::size_t const width = core::detail::max_word_length();
        QString window;
        std::vector<qsizetype> where; // position in the text of each character of the window
        window.reserve(static_cast<qsizetype>(width));
        where.reserve(width);
        for (qsizetype k = j; k < n && where.size() < width; ++k) {
            if (!coverable(text_[k]))
                continue;
            if (text_[k] == QLatin1Char(' '))
                break;
            window.append(text_[k]);
            where.push_back(k);
        }
        bool found = false;
        unsigned int const i = lookup(window, &found);
        if (!found) {
            // Nothing covers the rest of this word: go on after the next blank.
            qsizetype k = j;
            while (k < n && !(coverable(text_[k]) && text_[k] == QLatin1Char(' ')))
                ++k;
            at_ = k < n ? k + 1 : n;
            continue;
        }
        qsizetype const last = where[map[i].length - 1];
        qsizetype const after = nextKept(last + 1);
        if (after < n && text_[after] == QLatin1Char(' ')) {
            piece = {i, true, after + 1}; // the word ends here, and a blank follows it
            at_ = after + 1;
        } else {
            piece = {i, false, last + 1};
            at_ = after;
        }
        return true;
    }
}

bool LEXPAK::Reader::next(std::pair<QList<bool>, unsigned int> &pair)
{
    if (!started_) {
        started_ = true;
        hasAhead_ = nextPiece(ahead_);
    }
    if (!hasAhead_)
        return false;
    Piece const piece = ahead_;
    hasAhead_ = nextPiece(ahead_);
    // The last code word also counts the characters after it that nothing covers.
    qsizetype const end = hasAhead_ ? piece.end : text_.size();
    pair = {codeword(piece.index, piece.flag, 4, 7, 9), static_cast<unsigned int>(end - done_)};
    done_ = end;
    return true;
}

QString LEXPAK::decompress(QList<bool> const &bits)
{
    Parsed parsed;
    qsizetype const n = bits.size();
    qsizetype i = 0;
    while (n - i >= 4) {
        quint64 const v =
            (quint64(bits[i]) << 3) | (quint64(bits[i + 1]) << 2) | (quint64(bits[i + 2]) << 1) | quint64(bits[i + 3]);
        if (v < 7 && i + 4 < n && bits[i + 4])
            parsed.separators.append(static_cast<quint32>(parsed.digits.size()));
        parsed.digits.append(v);
        i += v >= 7 ? 4 : 5;
    }

    QString out;
    qsizetype nextSeparator = 0;
    qsizetype j = 0;
    while (j < parsed.digits.size()) {
        quint64 d = 0;
        unsigned k = 0;
        bool ok = true;
        while (j < parsed.digits.size() && parsed.digits[j] >= 7) {
            d = d * 9 + (parsed.digits[j] - 7);
            ++k;
            ++j;
            if (d >= core::LEXPAK_SIZE || k > 7) {
                ok = false;
                break;
            }
        }
        if (!ok || j == parsed.digits.size())
            break;
        quint64 const index = core::detail::kBase[k] + 7 * d + parsed.digits[j];
        if (index >= core::LEXPAK_SIZE)
            break;
        Entry const &e = map[index];
        out.append(QString::fromLatin1(e.text, static_cast<qsizetype>(e.length)));
        if (nextSeparator < parsed.separators.size() && parsed.separators[nextSeparator] == static_cast<quint32>(j)) {
            out.append(QLatin1Char(' '));
            ++nextSeparator;
        }
        ++j;
    }
    return out;
}
