/*
 * Plays a rig-control server that accepts commands either as binary frames or as text ended by a
 * carriage return. consume detects the form, logs and records the command and calls reply, which
 * gets the text from answer and sends it back in the same form. answer works on panel_, a model of
 * buttons, dropdowns, sliders and two VFOs, and knobs_ then decides how the reply is garbled,
 * split or withheld. One mutex guards panel, knobs and binary log; reply holds it while answer,
 * press, tune and on_b run, and those take no lock themselves.
 */
#include "fake_hrd.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtEndian>

namespace qvtest {

namespace {
// Names travel as single words in space-separated commands, so "VFO A" is matched as "VFO~A".
QString tilde(QString s) { return s.replace(QLatin1Char(' '), QLatin1Char('~')); }

// Buttons of which only one is on at a time.
QList<QStringList> const exclusive{{"VFO A", "VFO B"}, {"Main", "Sub"},       {"RX A", "RX B"},
                                   {"TX A", "TX B"},   {"TX main", "TX sub"}, {"TX - A", "TX - B"}};
} // namespace

FakeHrd::FakeHrd() { panel_ = standard_panel(); }

FakeHrd::~FakeHrd() { stop(); }

FakeHrd::Panel FakeHrd::standard_panel()
{
    // Buttons missing from checked count as off, so only "VFO A" starts on. The number closing
    // each dropdown is the selected index: Mode starts at 1, "USB", and Data at 0, "Off".
    Panel p;
    p.buttons = QStringList{"VFO A", "VFO B", "A / B", "Split", "TX", "TX Data"};
    p.checked = {{"VFO A", true}};
    p.dropdowns = {{"Mode", {"LSB", "USB", "CW", "CW-R", "DATA-U", "DATA-L", "FM", "AM"}, 1},
                   {"Data", {"Off", "D1", "D2"}, 0}};
    p.sliders = {{"AF gain", "0,255,1"}};
    return p;
}

FakeHrd::Panel FakeHrd::panel() const
{
    QMutexLocker lock{&mutex};
    return panel_;
}

void FakeHrd::set_panel(Panel const &p)
{
    QMutexLocker lock{&mutex};
    panel_ = p;
}

FakeHrd::Knobs FakeHrd::knobs() const
{
    QMutexLocker lock{&mutex};
    return knobs_;
}

void FakeHrd::set_knobs(Knobs const &k)
{
    QMutexLocker lock{&mutex};
    knobs_ = k;
}

// Holds one entry for each command passed to record, in the same order, true for a binary frame.
QList<bool> FakeHrd::binary_log() const
{
    QMutexLocker lock{&mutex};
    return binary_log_;
}

// Gives false for a name the panel doesn't have as well as for a button that is off.
bool FakeHrd::button(QString const &name) const
{
    QMutexLocker lock{&mutex};
    return panel_.checked.value(name);
}

QString FakeHrd::dropdown_text(QString const &name) const
{
    QMutexLocker lock{&mutex};
    for (auto const &d : panel_.dropdowns)
        if (d.name == name)
            return d.items.value(d.selected);
    return {};
}

// The size field counts the 16-byte header, two bytes per UTF-16 unit and a two-byte terminator,
// so "OK" gives 16 + 4 + 2 = 22. Passing size changes only that field, not the bytes that follow,
// which lets a test announce a wrong length.
QByteArray FakeHrd::binary_frame(QString const &text, quint32 magic1, quint32 magic2, std::optional<quint32> size)
{
    QByteArray frame(16, '\0');
    auto const n = text.size();
    qToLittleEndian<quint32>(size ? *size : quint32(2 * n + 18), frame.data());
    qToLittleEndian<quint32>(magic1, frame.data() + 4);
    qToLittleEndian<quint32>(magic2, frame.data() + 8);
    for (auto c : text) {
        char b[2];
        qToLittleEndian<quint16>(c.unicode(), b);
        frame.append(b, 2);
    }
    frame.append(2, '\0');
    return frame;
}

void FakeHrd::consume(QTcpSocket *socket, QByteArray &buffer)
{
    for (;;) {
        if (buffer.isEmpty())
            return;
        bool binary = false;
        QString command;
        // The second header word tells the two forms apart, so 8 bytes are needed to recognise a
        // binary frame. Anything else is handled as text.
        if (buffer.size() >= 8 && qFromLittleEndian<quint32>(buffer.constData() + 4) == 0x1234ABCD) {
            if (buffer.size() < 16)
                return;
            auto const size = qFromLittleEndian<quint32>(buffer.constData());
            // 18 is the size of a frame with empty text, and the lower bound also keeps size - 16
            // below from wrapping around. An odd size cannot hold whole two-byte units. With no
            // usable length the next frame's start is unknown, so the whole buffer goes.
            if (size < 18 || size > (1u << 20) || (size & 1)) {
                reject(QStringLiteral("bad binary size %1").arg(size));
                buffer.clear();
                return;
            }
            if (quint32(buffer.size()) < size)
                return;
            // The count includes the terminator: size 22 gives 3 units, "O", "K" and the zero that
            // ends the loop.
            auto const units = (size - 16) / 2;
            QString text;
            for (quint32 i = 0; i < units; ++i) {
                auto const u = qFromLittleEndian<quint16>(buffer.constData() + 16 + 2 * i);
                if (!u)
                    break;
                text += QChar(u);
            }
            // The size comparison catches a missing terminator or an early zero: "O" found in a
            // frame of 22 would need 20. A mismatch is reported, but the command is still logged
            // and answered.
            if (qFromLittleEndian<quint32>(buffer.constData() + 8) != 0xABCD1234 ||
                qFromLittleEndian<quint32>(buffer.constData() + 12) != 0 || size != 2 * text.size() + 18)
                reject(QStringLiteral("bad binary header for %1").arg(text));
            buffer.remove(0, size);
            command = text;
            binary = true;
        } else {
            auto const cr = buffer.indexOf('\r');
            if (cr < 0) {
                // Text without a carriage return is kept for the next call until it passes 4096
                // bytes; then its first 64 are reported and the buffer is emptied.
                if (buffer.size() > 4096) {
                    reject(QString::fromLocal8Bit(buffer.left(64)));
                    buffer.clear();
                }
                return;
            }
            command = QString::fromLocal8Bit(buffer.left(cr));
            buffer.remove(0, cr + 1);
        }
        {
            // The inner scope releases the mutex before reply locks it again.
            QMutexLocker lock{&mutex};
            binary_log_ << binary;
        }
        record(command);
        reply(socket, command, binary);
    }
}

void FakeHrd::reply(QTcpSocket *socket, QString const &command, bool binary)
{
    QMutexLocker lock{&mutex};
    // This and the text_only check come before answer, so a command left unanswered here doesn't
    // change the panel either, though it has been logged.
    if (knobs_.silent_replies != 0) {
        if (knobs_.silent_replies > 0)
            --knobs_.silent_replies;
        return;
    }
    if (binary && knobs_.framing == Framing::text_only)
        return;
    auto text = answer(command);
    // The command has already taken effect when its reply is replaced. The callback gets the
    // command as received, including any "[n] " prefix, and runs with the mutex held, so it must
    // not use the locking accessors.
    if (knobs_.reply_override) {
        if (auto o = knobs_.reply_override(command))
            text = *o;
    }
    QByteArray bytes;
    if (binary) {
        auto m1 = knobs_.magic1, m2 = knobs_.magic2;
        if (knobs_.framing == Framing::bad_magic)
            m1 = m2 = 0xDEADBEEF;
        bytes = binary_frame(text, m1, m2, knobs_.size_field);
    } else {
        bytes = text.toUtf8();
    }
    // Replaces the finished bytes, framing included, whereas reply_override changes only the text
    // inside. An empty array sends nothing.
    if (knobs_.raw_override) {
        if (auto o = knobs_.raw_override(command, binary))
            bytes = *o;
    }
    if (bytes.isEmpty())
        return;
    QList<QByteArray> pieces;
    qsizetype pos = 0;
    if (binary && knobs_.first_piece_bytes > 0 && knobs_.first_piece_bytes < bytes.size()) {
        pieces << bytes.left(knobs_.first_piece_bytes);
        pos = knobs_.first_piece_bytes;
    }
    // A 22-byte frame with first_piece_bytes 10 and binary_pieces 2 goes out as 10, 6 and 6. If
    // more pieces are asked for than bytes remain, each is one byte and the loop stops at the end.
    // Text replies stay whole.
    auto const count = binary ? std::max(1, knobs_.binary_pieces) : 1;
    auto const each = std::max<qsizetype>(1, (bytes.size() - pos) / count);
    for (int i = 0; i < count && pos < bytes.size(); ++i) {
        auto const len = i + 1 == count ? bytes.size() - pos : each;
        pieces << bytes.mid(pos, len);
        pos += len;
    }
    auto const gap = knobs_.piece_gap_ms;
    lock.unlock();
    send(socket, pieces, 0, pieces.size() > 1 ? gap : 0);
}

// Decides which VFO the single-frequency commands read and write. One of these signs is enough, so
// "VFO B" together with swapped still means B; the TX buttons have no influence.
bool FakeHrd::on_b() const
{
    auto const &c = panel_.checked;
    return c.value("VFO B") || c.value("Sub") || c.value("RX B") || panel_.swapped;
}

// A step of 0 counts as 1 to avoid dividing by zero. With step 100, 7074050 becomes 7074000, or
// 7074100 when rounding to nearest.
quint64 FakeHrd::tune(quint64 hz) const
{
    auto const step = knobs_.tuning_step ? knobs_.tuning_step : 1;
    if (knobs_.round_nearest)
        return (hz + step / 2) / step * step;
    return hz / step * step;
}

void FakeHrd::press(QString const &name, bool on)
{
    // Acts as a toggle: each press with 1 flips swapped, 0 does nothing, and its checked flag is
    // left alone.
    if (name == "A / B") {
        if (on)
            panel_.swapped = !panel_.swapped;
        return;
    }
    // Clears the split buttons under their possible names and never shows as checked itself.
    if (name == "Spl Off" || name == "Split Off" || name == "Spl_Off") {
        if (on)
            for (auto const &s : {"Split", "Spl On", "Spl_On", "Split On"})
                panel_.checked[s] = false;
        return;
    }
    // Switching a button on clears the others in its group, but switching it off turns none of
    // them on, so a whole group can be off.
    panel_.checked[name] = on;
    if (on)
        for (auto const &group : exclusive)
            if (group.contains(name))
                for (auto const &other : group)
                    if (other != name)
                        panel_.checked[other] = false;
}

// The server's answer to one command (mutex held).
QString FakeHrd::answer(QString const &received)
{
    // The number in a prefix such as "[1] get frequency" is dropped without being compared to the
    // current radio.
    static QRegularExpression const prefix{QStringLiteral("^\\[(\\d+)\\] (.*)$")};
    auto command = received;
    if (auto const m = prefix.match(received); m.hasMatch())
        command = m.captured(2);

    if (command == "get context")
        return QStringLiteral("[1] ");
    if (command == "get id")
        return QStringLiteral("Fake HRD server");
    if (command == "get version")
        return QStringLiteral("v1.0 test");
    if (command == "get radios") {
        QStringList parts;
        for (auto const &r : panel_.radios)
            parts << QStringLiteral("%1:%2").arg(r.first).arg(r.second);
        return parts.join(',');
    }
    if (command == "get radio")
        return panel_.current_radio;
    if (command == "get vfo-count")
        return panel_.vfo_count;
    if (command == "get buttons")
        return panel_.buttons.join(',');
    if (command == "get dropdowns") {
        QStringList names;
        for (auto const &d : panel_.dropdowns)
            names << d.name;
        return names.join(',');
    }
    if (command == "get sliders") {
        QStringList names;
        for (auto const &s : panel_.sliders)
            names << s.first;
        return names.join(',');
    }
    static QRegularExpression const braces{QStringLiteral("^get (dropdown-list|dropdown-text) \\{(.*)\\}$")};
    // Names inside braces keep their spaces, unlike the tilde form used elsewhere. For the
    // standard panel, dropdown-text of Mode gives "Mode: USB".
    if (auto const m = braces.match(command); m.hasMatch()) {
        for (auto const &d : panel_.dropdowns)
            if (d.name == m.captured(2))
                return m.captured(1) == "dropdown-list"
                           ? d.items.join(',')
                           : QStringLiteral("%1: %2").arg(d.name, d.items.value(d.selected));
        return QStringLiteral("Unknown dropdown");
    }
    if (command.startsWith("get slider-range ")) {
        // 17 is the length of "get slider-range ". The current radio's name must follow with its
        // spaces unchanged, then the slider's name with tildes.
        auto const rest = command.mid(17);
        auto const prefix_name = panel_.current_radio + ' ';
        if (rest.startsWith(prefix_name))
            for (auto const &s : panel_.sliders)
                if (tilde(s.first) == rest.mid(prefix_name.size()))
                    return s.second;
        return QStringLiteral("Unknown slider");
    }
    if (command == "get frequency")
        return QString::number(on_b() ? panel_.vfo_b : panel_.vfo_a);
    if (command == "get frequencies")
        return QStringLiteral("%1-%2").arg(panel_.vfo_a).arg(panel_.vfo_b);
    static QRegularExpression const set_f{QStringLiteral("^set frequency-hz (\\d+)$")};
    // Reads and writes pick the VFO through on_b alike, so a following "get frequency" returns the
    // value stored here, after rounding to the tuning step.
    if (auto const m = set_f.match(command); m.hasMatch()) {
        (on_b() ? panel_.vfo_b : panel_.vfo_a) = tune(m.captured(1).toULongLong());
        return QStringLiteral("OK");
    }
    static QRegularExpression const set_fs{QStringLiteral("^set frequencies-hz (\\d+) (\\d+)$")};
    // Addresses both VFOs directly, whatever on_b says.
    if (auto const m = set_fs.match(command); m.hasMatch()) {
        panel_.vfo_a = tune(m.captured(1).toULongLong());
        panel_.vfo_b = tune(m.captured(2).toULongLong());
        return QStringLiteral("OK");
    }
    if (command.startsWith("get button-select ")) {
        auto const name = command.mid(18);
        for (auto const &b : panel_.buttons)
            if (tilde(b) == name)
                return panel_.checked.value(b) ? QStringLiteral("1") : QStringLiteral("0");
        return QStringLiteral("Unknown button");
    }
    static QRegularExpression const set_b{QStringLiteral("^set button-select (\\S+) ([01])$")};
    // Only buttons listed in the panel can be pressed, even if press has a rule for the name.
    if (auto const m = set_b.match(command); m.hasMatch()) {
        for (auto const &b : panel_.buttons)
            if (tilde(b) == m.captured(1)) {
                press(b, m.captured(2) == "1");
                return QStringLiteral("OK");
            }
        return QStringLiteral("Unknown button");
    }
    static QRegularExpression const set_d{QStringLiteral("^set dropdown (\\S+) (\\S*) (\\d+)$")};
    if (auto const m = set_d.match(command); m.hasMatch()) {
        for (auto &d : panel_.dropdowns)
            if (tilde(d.name) == m.captured(1)) {
                auto const index = m.captured(3).toInt();
                // Index and item text must agree: "set dropdown Mode CW 2" works on the standard
                // panel, while "CW 1" is refused because item 1 is "USB".
                if (index < 0 || index >= d.items.size() || tilde(d.items[index]) != m.captured(2))
                    return QStringLiteral("Bad item");
                d.selected = index;
                return QStringLiteral("OK");
            }
        return QStringLiteral("Unknown dropdown");
    }
    // An unrecognised command gets an ordinary reply and is not passed to reject.
    return QStringLiteral("Unknown command");
}

} // namespace qvtest
