/*
 * Plays the rig program's end of a TCP connection. consume cuts length-tagged frames out of the
 * byte buffer, records them and passes them to handle, which reports or changes state_. Reading
 * commands get a reply that knobs_ can replace, split, delay or withhold, while setting commands
 * are only carried out or rejected. The accessors and handle share one mutex, so a test can look
 * at and change state and knobs while commands are served; tune takes no lock and relies on handle
 * holding it.
 */
#include "fake_commander.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpSocket>

namespace qvtest {

namespace {

// Reads "<label:N>" at pos; returns N or -1, and moves pos past the ">".
int read_tag(QString const &text, qsizetype &pos, QString const &label)
{
    // The two failure values differ for consume: -2 makes it wait for more bytes, -1 makes it
    // reject the text and empty the buffer. pos moves only on success.
    auto const head = QStringLiteral("<%1:").arg(label);
    if (!text.mid(pos).startsWith(head))
        return -1;
    auto const close = text.indexOf(QLatin1Char('>'), pos + head.size());
    if (close < 0)
        return -2; // incomplete
    bool ok = false;
    auto const n = text.mid(pos + head.size(), close - pos - head.size()).toInt(&ok);
    if (!ok || n < 0)
        return -1;
    pos = close + 1;
    return n;
}

// Splits a parameter text into (tag, value) pairs, checking every length; false if malformed.
bool split_parameters(QString const &params, QList<QPair<QString, QString>> &out)
{
    qsizetype pos = 0;
    static QRegularExpression const head{QStringLiteral("^<([^:<>]+):(\\d+)>")};
    while (pos < params.size()) {
        auto const m = head.match(params.mid(pos));
        if (!m.hasMatch())
            return false;
        auto const n = m.captured(2).toInt();
        auto const start = pos + m.capturedLength(0);
        // A length that runs past the end fails the whole text, though pairs found earlier stay in
        // out. "<xcvrfreq:10>14,074.000" passes because exactly 10 characters follow the tag.
        if (start + n > params.size())
            return false;
        out << qMakePair(m.captured(1), params.mid(start, n));
        pos = start + n;
    }
    return true;
}

// Turns "14,074.000" into 14074 * 1000 + 0 = 14074000 Hz. The pattern insists on grouping commas
// and exactly three decimals, so "14074.000" and "14,074.0" give nullopt, and the digits after the
// point can be added as whole Hz.
std::optional<quint64> parse_khz(QString text)
{
    text = text.trimmed();
    static QRegularExpression const form{QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d{3}$")};
    if (!form.match(text).hasMatch())
        return std::nullopt;
    text.remove(QLatin1Char(','));
    auto const dot = text.indexOf(QLatin1Char('.'));
    return text.left(dot).toULongLong() * 1000 + text.mid(dot + 1).toULongLong();
}

bool known_mode(QString const &m)
{
    static QStringList const names{"CW", "CW-R", "USB", "LSB", "RTTY", "RTTY-R", "DATA-U", "DATA-L", "AM", "FM"};
    return names.contains(m);
}

} // namespace

FakeCommander::FakeCommander() = default;

// Stops here and not in the base destructor, because by then state_ and knobs_ are destroyed and
// consume no longer dispatches to this class.
FakeCommander::~FakeCommander() { stop(); }

FakeCommander::State FakeCommander::state() const
{
    QMutexLocker lock{&mutex};
    return state_;
}

// Replaces tx and tx_commanded together. With default knobs, setting tx alone lasts only until the
// next CmdSendTx, which copies tx_commanded over it.
void FakeCommander::set_state(State const &s)
{
    QMutexLocker lock{&mutex};
    state_ = s;
}

void FakeCommander::set_knobs(Knobs const &k)
{
    QMutexLocker lock{&mutex};
    knobs_ = k;
}

FakeCommander::Knobs FakeCommander::knobs() const
{
    QMutexLocker lock{&mutex};
    return knobs_;
}

// Counts each well-formed CmdSendTx, also those whose reply is then withheld, replaced or cut off
// by a dropped connection.
int FakeCommander::status_requests() const
{
    QMutexLocker lock{&mutex};
    return status_requests_;
}

QString FakeCommander::khz_text(quint64 hz)
{
    auto const khz = hz / 1000;
    auto whole = QString::number(khz);
    // Working from the right keeps the remaining insert positions valid: "14074" gets its comma at
    // index 2, then i is -1 and the loop ends.
    for (auto i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return QStringLiteral("%1.%2").arg(whole).arg(hz % 1000, 3, 10, QLatin1Char('0'));
}

// The length counts characters before the UTF-8 conversion, so it equals the byte count only for
// ASCII values.
QByteArray FakeCommander::reply(QString const &tag, QString const &value)
{
    return QStringLiteral("<%1:%2>%3").arg(tag).arg(value.size()).arg(value).toUtf8();
}

// A step of 0 counts as 1 to avoid dividing by zero. With step 10, 14074006 becomes 14074000 when
// truncated and 14074010 when rounded to nearest.
quint64 FakeCommander::tune(quint64 hz) const
{
    auto const step = knobs_.tuning_step ? knobs_.tuning_step : 1;
    if (knobs_.rounding == Rounding::nearest)
        return (hz + step / 2) / step * step;
    return hz / step * step;
}

void FakeCommander::consume(QTcpSocket *socket, QByteArray &buffer)
{
    // Frames carry no terminator: "<command:N>" N chars "<parameters:M>" M chars.
    for (;;) {
        // Each pass decodes the buffer from its start. An incomplete frame returns with the buffer
        // untouched, so the next call parses it again with more bytes; the loop serves several
        // frames that arrived together.
        auto const text = QString::fromLocal8Bit(buffer);
        if (text.isEmpty())
            return;
        qsizetype pos = 0;
        auto const n = read_tag(text, pos, QStringLiteral("command"));
        if (n == -2)
            return;
        if (n < 0) {
            reject(text);
            buffer.clear();
            return;
        }
        if (pos + n > text.size())
            return;
        auto const name = text.mid(pos, n);
        pos += n;
        // "<parameters:" has 12 characters. Waiting for 13 keeps read_tag from seeing a
        // half-received header, which it would report as -1 and so get rejected.
        if (text.size() - pos < 13)
            return;
        auto const m = read_tag(text, pos, QStringLiteral("parameters"));
        if (m == -2)
            return;
        if (m < 0) {
            reject(text);
            buffer.clear();
            return;
        }
        if (pos + m > text.size())
            return;
        auto const params = text.mid(pos, m);
        pos += m;
        auto const frame = text.left(pos);
        // Lengths in the frame count characters but the buffer holds bytes, so the frame is
        // encoded again to find how much to remove.
        buffer.remove(0, frame.toLocal8Bit().size());
        record(frame);
        handle(socket, frame, name, params);
    }
}

void FakeCommander::handle(QTcpSocket *socket, QString const &frame, QString const &name, QString const &params)
{
    QList<QPair<QString, QString>> p;
    if (!split_parameters(params, p)) {
        reject(frame);
        return;
    }
    // The tag names in order of arrival. The comparisons below are order-sensitive, so the right
    // tags in another order are rejected.
    auto tags = [&p] {
        QStringList t;
        for (auto const &e : p)
            t << e.first;
        return t;
    }();

    QMutexLocker lock{&mutex};
    static QStringList const readers{"CmdGetFreq", "CmdGetTXFreq", "CmdSendSplit", "CmdSendMode", "CmdSendTx"};
    if (readers.contains(name)) {
        if (!p.isEmpty()) {
            lock.unlock();
            reject(frame);
            return;
        }
        QByteArray answer;
        if (name == "CmdGetFreq")
            answer = reply("CmdFreq", khz_text(state_.rx_frequency));
        else if (name == "CmdGetTXFreq")
            answer = reply("CmdTXFreq", khz_text(state_.tx_frequency));
        else if (name == "CmdSendSplit")
            answer = reply("CmdSplit", state_.split ? "ON" : "OFF");
        else if (name == "CmdSendMode")
            answer = reply("CmdMode", state_.mode);
        else {
            ++status_requests_;
            // With tx_follow_after at 2, the two status replies after CmdTX still say OFF and the
            // third says ON. At -1 the reported state stays as it is.
            if (knobs_.tx_follow_after >= 0) {
                if (follow_countdown > 0)
                    --follow_countdown;
                else
                    state_.tx = state_.tx_commanded;
            }
            answer = reply("CmdTX", state_.tx ? "ON" : "OFF");
        }
        // The callback runs with the mutex held, so it should work from its argument and not call
        // state() or knobs(), which lock the same mutex. A replaced status reply has already
        // advanced the countdown.
        if (knobs_.reply_override) {
            if (auto o = knobs_.reply_override(name))
                answer = *o;
        }
        if (knobs_.close_on_read) {
            lock.unlock();
            drop(socket);
            return;
        }
        if (knobs_.silent_replies != 0) {
            if (knobs_.silent_replies > 0)
                --knobs_.silent_replies;
            return;
        }
        if (answer.isEmpty())
            return;
        QList<QByteArray> pieces;
        // Clamping to the answer's size keeps pieces from being empty, and the last one takes the
        // remainder: "<CmdTX:2>ON" is 11 bytes and goes out as 3, 3 and 5 when three pieces are
        // asked for.
        auto const count = std::max(1, std::min<int>(knobs_.reply_pieces, answer.size()));
        auto const each = answer.size() / count;
        for (int i = 0; i < count; ++i)
            pieces << answer.mid(i * each, i + 1 == count ? -1 : each);
        auto const delay = knobs_.reply_delay_ms, gap = knobs_.piece_gap_ms;
        lock.unlock();
        send(socket, pieces, delay, count > 1 ? gap : 0);
        return;
    }

    bool ok = true;
    auto value = [&p](QString const &tag) {
        for (auto const &e : p)
            if (e.first == tag)
                return e.second;
        return QString{};
    };
    if (name == "CmdSetFreq" && tags == QStringList{"xcvrfreq"}) {
        if (auto f = parse_khz(value("xcvrfreq")))
            state_.rx_frequency = tune(*f);
        else
            ok = false;
    } else if (name == "CmdSetFreqMode" && tags == QStringList{"xcvrfreq", "xcvrmode", "preservesplitanddual"} &&
               value("preservesplitanddual") == "Y") {
        // Both values are checked before either is stored, so a bad mode leaves the frequency
        // unchanged too.
        auto f = parse_khz(value("xcvrfreq"));
        ok = f && known_mode(value("xcvrmode"));
        if (ok) {
            state_.rx_frequency = tune(*f);
            state_.mode = value("xcvrmode");
        }
    } else if (name == "CmdQSXSplit" &&
               (tags == QStringList{"xcvrfreq", "SuppressDual"} ||
                tags == QStringList{"xcvrfreq", "SuppressDual", "SuppressModeChange"}) &&
               value("SuppressDual") == "Y" && (tags.size() == 2 || value("SuppressModeChange") == "Y")) {
        if (auto f = parse_khz(value("xcvrfreq"))) {
            state_.tx_frequency = tune(*f);
            state_.split = true;
        } else {
            ok = false;
        }
    } else if (name == "CmdSplit" && tags == QStringList{"1"} && value("1") == "off") {
        state_.split = false;
    } else if (name == "CmdSetMode" && tags == QStringList{"1"} && known_mode(value("1"))) {
        state_.mode = value("1");
    } else if ((name == "CmdTX" || name == "CmdRX") && p.isEmpty()) {
        // Only the commanded state changes here; tx follows in later CmdSendTx requests, once the
        // countdown restarted here has run out.
        state_.tx_commanded = name == "CmdTX";
        follow_countdown = knobs_.tx_follow_after;
    } else {
        ok = false;
    }
    // Copied while the mutex is held and sent after it is released, for a command rejected just
    // above as well.
    auto const extra = knobs_.unsolicited_after_set;
    lock.unlock();
    if (!ok)
        reject(frame);
    if (!extra.isEmpty())
        send(socket, {extra});
}

} // namespace qvtest
