#pragma once
// The rules of the receive text that need no widget: the offset-to-block bindings that let the
// frames of one message extend one line, the blocked-sender filter, and the texts of a line.
#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

namespace qv::rx {

// A binding lives 60 s after its last write (it ages out at 61 s).
inline constexpr int kBindingLifeSeconds = 61;

// The three keys a message binds: its offset, the offset rounded down to 10 Hz, and that
// plus 10.
struct BindingKeys
{
    int freq;
    int f10;
    int f10up;
};
BindingKeys bindingKeys(int freq);

struct RxBindings
{
    QMap<int, int> &blocks;      // key to block number
    QMap<int, QDateTime> &times; // key to the time of the last write through it

    // Drops every binding written 61 s or more before `now`.
    void age(QDateTime const &now);
    // The block bound at `freq`, else at its 10 Hz key, else at that plus 10; the key found
    // replaces `freq` for the rest of the write. -1 when none.
    int find(int &freq) const;
    // A message's first frame: drops the three keys (times stay and age out).
    void forgetKeys(int freq);
    // Binds the keys freq, and the 10 Hz keys of `keys`, to `block` at `now`.
    void bind(int freq, BindingKeys const &keys, int block, QDateTime const &now);
    // A message's last frame: every key bound to `block` goes.
    void unbindBlock(int block);
    // `count` blocks ending at `lastBlock` were deleted: later blocks move down, bindings to the
    // deleted ones go.
    void blocksRemoved(int lastBlock, int count);
};

// The callsign a received line starts with: the text before the first ":" (all of it without
// one), trimmed and upper-cased.
QString lineSender(QString const &text);

// The blocked-sender filter of one received write at `freq`. Returns true when the write is
// hidden. A first frame from a blocked sender hides the following frames at that exact offset
// up to and including its last frame; the next first frame is judged afresh.
bool hideBlockedSender(QSet<QString> const &blocklist, QSet<int> &blockedOffsets, QString const &text, int freq,
                       bool isNewLine, bool isLast);

// The label of a line: the offset, or "<offset>a" for a second message buffer's key.
QString offsetLabel(int freq);
// A new line as HTML: "hh:mm:ss - (label) - text" with the text escaped, line breaks as
// "<br/>" and double blanks kept.
QString receiveLineHtml(QDateTime const &date, int freq, QString const &text);
// A notice line as HTML: "<strong>hh:mm:ss - text</strong>", the text escaped.
QString noticeLineHtml(QDateTime const &date, QString const &text);
// The text of a message's last frame: the text without trailing blanks, a blank, the
// end-of-transmission mark and a blank.
QString closeLine(QString const &text, QString const &eot);
// Whether a received write of `text` at `date` repeats an acknowledgement or heartbeat reply
// already shown in a line stamped with the same second (`lineText` is that line's text).
bool repeatsShownReply(QString const &text, QString const &lineText, QDateTime const &date);

} // namespace qv::rx
