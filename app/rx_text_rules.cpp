/*
 * Ties audio offsets to lines of the receive text, hides blocked senders and formats the lines. A
 * message may drift by a few hertz between frames, so a line is bound under the exact offset and
 * two rounded ones, and a later frame looks under its own three keys. Block numbers and binding
 * times sit in two maps with the same keys, which have to be kept together. Bindings end by age,
 * by the end of a message or when their block is removed.
 */
#include "rx_text_rules.h"

#include "Radio.h"
#include "Varicode.h"
#include "buffer_rules.h"

#include <QList>

namespace qv::rx {

// Integer division rounds down: 1503 gives 1503, 1500 and 1510, while 1500 gives 1500 twice and
// 1510.
BindingKeys bindingKeys(int freq)
{
    const int f10 = (freq / 10) * 10;
    return {freq, f10, f10 + 10};
}

void RxBindings::age(QDateTime const &now)
{
    for (auto it = times.begin(); it != times.end();) {
        if (it.value().secsTo(now) >= kBindingLifeSeconds) {
            blocks.remove(it.key());
            it = times.erase(it);
        } else {
            ++it;
        }
    }
}

// Changes freq to the key that matched. After a line was bound at 1503, a frame at 1497 tries
// 1497, 1490 and 1500, finds the line under 1500 and leaves freq at 1500. Without a match freq is
// untouched and the result is -1.
int RxBindings::find(int &freq) const
{
    const BindingKeys k = bindingKeys(freq);
    if (auto it = blocks.constFind(freq); it != blocks.cend())
        return it.value();
    if (auto it = blocks.constFind(k.f10); it != blocks.cend()) {
        freq = k.f10;
        return it.value();
    }
    if (auto it = blocks.constFind(k.f10up); it != blocks.cend()) {
        freq = k.f10up;
        return it.value();
    }
    return -1;
}

void RxBindings::forgetKeys(int freq)
{
    const BindingKeys k = bindingKeys(freq);
    blocks.remove(freq);
    blocks.remove(k.f10);
    blocks.remove(k.f10up);
}

// Renews the time of each key, so the life of a binding counts from its latest frame.
void RxBindings::bind(int freq, BindingKeys const &keys, int block, QDateTime const &now)
{
    for (int key : {freq, keys.f10, keys.f10up}) {
        blocks.insert(key, block);
        times.insert(key, now);
    }
}

void RxBindings::unbindBlock(int block)
{
    for (auto it = blocks.begin(); it != blocks.end();) {
        if (it.value() == block) {
            times.remove(it.key());
            it = blocks.erase(it);
        } else {
            ++it;
        }
    }
}

// Blocks lastBlock - count + 1 to lastBlock are gone. With lastBlock 4 and count 2, bindings to 3
// and 4 are dropped, 7 becomes 5 and 2 stays.
void RxBindings::blocksRemoved(int lastBlock, int count)
{
    if (count <= 0)
        return;
    for (auto it = blocks.begin(); it != blocks.end();) {
        const int v = it.value();
        if (v > lastBlock) {
            it.value() = v - count;
            ++it;
        } else if (v > lastBlock - count) {
            times.remove(it.key());
            it = blocks.erase(it);
        } else {
            ++it;
        }
    }
}

QString lineSender(QString const &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return (colon < 0 ? text : text.left(colon)).trimmed().toUpper();
}

// Later frames carry no call, so the offset is remembered and they are hidden too. The last frame
// is hidden and frees the offset; a new line from another sender frees it and is shown. Blocklist
// entries must be in upper case to match.
bool hideBlockedSender(QSet<QString> const &blocklist, QSet<int> &blockedOffsets, QString const &text, int freq,
                       bool isNewLine, bool isLast)
{
    if (blocklist.isEmpty())
        return false;
    const QString call = lineSender(text);
    if (!call.isEmpty() && (blocklist.contains(call) || blocklist.contains(Radio::base_callsign(call)))) {
        blockedOffsets.insert(freq);
        return true;
    }
    if (!blockedOffsets.contains(freq))
        return false;
    if (isNewLine || isLast) {
        blockedOffsets.remove(freq);
        return !isNewLine;
    }
    return true;
}

QString offsetLabel(int freq)
{
    if (freq < kSecondBufferKey)
        return QString::number(freq);
    // The key kSecondBufferKey + 1500 is shown as "1500a".
    return QStringLiteral("%1a").arg(freq - kSecondBufferKey);
}

QString receiveLineHtml(QDateTime const &date, int freq, QString const &text)
{
    // Escaping must come first, or the tags and entities added below would be escaped as well.
    // Pairs of spaces are replaced because HTML would collapse them.
    QString body = text.toHtmlEscaped();
    body.replace(QStringLiteral("\n"), QStringLiteral("<br/>"));
    body.replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"));
    return QStringLiteral("%1 - (%2) - %3")
        .arg(date.time().toString(QStringLiteral("hh:mm:ss")), offsetLabel(freq), body);
}

QString noticeLineHtml(QDateTime const &date, QString const &text)
{
    return QStringLiteral("<strong>%1 - %2</strong>")
        .arg(date.time().toString(QStringLiteral("hh:mm:ss")), text.toHtmlEscaped());
}

// writeMessageTextToUI() looks for this end mark to tell that a line is closed.
QString closeLine(QString const &text, QString const &eot)
{
    return QStringLiteral("%1 %2 ").arg(Varicode::rstrip(text), eot);
}

bool repeatsShownReply(QString const &text, QString const &lineText, QDateTime const &date)
{
    if (!text.contains(QLatin1String(" ACK ")) && !text.contains(QLatin1String(" HEARTBEAT SNR ")))
        return false;
    // Relies on receiveLineHtml() putting the time first, in the same format.
    return lineText.trimmed().startsWith(date.time().toString(QStringLiteral("hh:mm:ss")));
}

} // namespace qv::rx
