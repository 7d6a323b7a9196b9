#pragma once
// LEXPAK word compression of free text in data frames (application codec).
//
// A fixed dictionary of 262,144 words is shared by all stations. A text is cut into
// blank-separated words; each word is covered from left to right by the longest dictionary
// words that begin it, and each dictionary word travels as the (7,9)-dense code word of its
// index, with one flag bit saying whether a blank followed it. All members are static.
#include "zelcore/protocol/lexpak.hpp"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <utility>

class LEXPAK
{
public:
    // Dictionary entry: the word (NUL-terminated Latin-1 bytes), its length and its code index.
    using Entry = zelcore::protocol::lexpak::Entry;

    // Read-only view of one of the dictionary tables; the tables are derived from the built-in
    // word data on first use (thread-safe).
    class Table
    {
    public:
        enum class Kind { Map, List, Prefix };
        constexpr explicit Table(Kind kind) : kind_(kind) {}

        Entry const &operator[](std::size_t i) const { return data()[i]; }
        std::size_t size() const;
        Entry const *data() const;
        Entry const *begin() const { return data(); }
        Entry const *end() const { return data() + size(); }

    private:
        Kind kind_;
    };

    // The 262,144 entries in index order.
    static Table const map;
    // The same entries grouped by first character, each group in descending byte order, so that
    // every word stands before the words of its group that are prefixes of it.
    static Table const list;
    // One entry per character of the character set: the one-character text, the number of words
    // in that character's group of `list` and the position of the group's first word.
    static Table const prefix;

    using Compressed = QList<std::pair<QList<bool>, unsigned int>>;

    // The code word of index: the last digit (index mod s) * 2 + separator in bits + 1 bits,
    // before it continuer digits s..s+c-1 in bits bits. An s or c of 0 gives an empty list.
    static QList<bool> codeword(unsigned int index, bool separator, unsigned int bits, unsigned int s, unsigned int c);

    // Compresses a text. The character counts always add up to a true prefix of the text: a
    // character outside the dictionary's character set is dropped and counted with the next
    // code word (with the last one at the end of the text). A character outside Latin-1 is
    // sent as "?".
    static Compressed compress(QString const &text);

    // The pairs of compress(), one at a time: each is made when asked for, from the characters
    // it needs and a look at those after it, so that taking the first pairs of a long text (as a
    // frame does) costs no more than for a short one. The text must outlive the reader.
    class Reader
    {
    public:
        explicit Reader(QStringView text) : text_(text) {}
        // The next pair; false at the end of the text.
        bool next(std::pair<QList<bool>, unsigned int> &pair);

    private:
        struct Piece
        {
            unsigned int index;
            bool flag;
            qsizetype end; // position in the text after the piece (and its blank)
        };
        bool nextPiece(Piece &piece);

        QStringView text_;
        qsizetype at_ = 0;   // where the search for the next piece starts
        qsizetype done_ = 0; // characters counted by the pairs given so far
        Piece ahead_{};      // the piece after the one given last
        bool started_ = false;
        bool hasAhead_ = false;
    };

    // Expands code-word bits; malformed bits end the expansion, keeping the text made so far.
    static QString decompress(QList<bool> const &bits);

    // Index of the longest dictionary word that begins the text; found is cleared and 0
    // returned when none does. The text form goes through the process-wide lookup cache.
    static unsigned int lookup(QString const &text, bool *found = nullptr);
    static unsigned int lookup(char const *text, bool *found = nullptr);

    // True when the text itself is a dictionary word; the index that the lookup found (0 when
    // none) is written to index when it is not null.
    static bool exists(QString const &text, unsigned int *index = nullptr);
};
