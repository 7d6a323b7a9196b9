// A loopback stand-in for the HRD rig-control server: answers its short text commands in the
// binary framing (size, two magic numbers, UTF-16 text) or the text framing ("\r"-terminated
// request, raw reply), and models the front panel as buttons and dropdowns with state.
#pragma once

#include "fake_tcp_server.h"

#include <QMap>
#include <QVector>

#include <functional>
#include <optional>

namespace qvtest {

class FakeHrd : public FakeTcpServer
{
public:
    enum class Framing {
        both,      // answers binary and text requests
        text_only, // binary requests get no answer
        bad_magic, // binary requests get a reply with both magic numbers wrong
    };

    struct Dropdown
    {
        QString name;
        QStringList items;
        int selected = 0;
    };

    struct Panel
    {
        QList<QPair<quint32, QString>> radios{{1, "IC-7300"}, {2, "FT-991"}};
        QString current_radio = QStringLiteral("IC-7300"); // answer to "get radio"
        QString vfo_count = QStringLiteral("2");
        QStringList buttons;         // names with spaces
        QMap<QString, bool> checked; // by name with spaces
        QList<Dropdown> dropdowns;
        QList<QPair<QString, QString>> sliders; // name, range text
        quint64 vfo_a = 14074000;
        quint64 vfo_b = 14076000;
        bool swapped = false; // "A / B" pressed an odd number of times
    };

    struct Knobs
    {
        Framing framing = Framing::both;
        quint64 tuning_step = 1;
        bool round_nearest = false;
        int binary_pieces = 1;     // each binary reply in this many writes
        int first_piece_bytes = 0; // >0: the first write carries only this many bytes
        int piece_gap_ms = 30;
        quint32 magic1 = 0x1234ABCD;
        quint32 magic2 = 0xABCD1234;
        std::optional<quint32> size_field; // overrides the size field of binary replies
        int silent_replies = 0;            // commands left unanswered; -1: all
        // Replaces the reply text (command as received, with its "[n] " prefix);
        // nullopt: normal answer.
        std::function<std::optional<QString>(QString const &command)> reply_override;
        // Replaces the whole reply bytes, framing included.
        std::function<std::optional<QByteArray>(QString const &command, bool binary)> raw_override;
    };

    FakeHrd();
    ~FakeHrd() override;

    // A panel like a two-VFO rig: VFO A/B, swap, split, TX buttons, a mode and a data dropdown.
    static Panel standard_panel();

    Panel panel() const;
    void set_panel(Panel const &);
    Knobs knobs() const;
    void set_knobs(Knobs const &);
    // Framing of each logged command: true for binary.
    QList<bool> binary_log() const;

    bool button(QString const &name) const;
    QString dropdown_text(QString const &name) const;

    static QByteArray binary_frame(QString const &text, quint32 magic1 = 0x1234ABCD, quint32 magic2 = 0xABCD1234,
                                   std::optional<quint32> size = {});

protected:
    void consume(QTcpSocket *socket, QByteArray &buffer) override;

private:
    QString answer(QString const &command);
    void reply(QTcpSocket *socket, QString const &command, bool binary);
    bool on_b() const;
    quint64 tune(quint64 hz) const;
    void press(QString const &name, bool on);

    Panel panel_;
    Knobs knobs_;
    QList<bool> binary_log_;
};

} // namespace qvtest
