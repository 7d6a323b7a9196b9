/*
 * Controls a rig through the Commander program over a TCP connection, using blocking requests on
 * the calling thread. Commands that only set something go through simple_command(), which reads no
 * answer; queries go through command_with_reply(), which first discards leftovers and then
 * collects one reply. do_start() must have connected the socket before any other command can
 * succeed, and do_stop() removes it. What the rig reports, or was told to do, is recorded through
 * the update functions, and failures are thrown as error.
 */
#include "DXLabSuiteCommanderTransceiver.h"

#include "DXLabSuiteCommanderText.h"
#include "DriftingDateTime.h"
#include "NetworkServerLookup.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QThread>

// Declared for this unit's own messages; everything it logs goes to the state machine's category.
Q_LOGGING_CATEGORY(dxlabsuitecommandertransceiver_zel, "dxlabsuitecommandertransceiver.zel", QtWarningMsg)

#define CAT_TRACE(FUNC) qCDebug(transceiverbase_zel).noquote() << "DXLabSuiteCommanderTransceiver::" FUNC ":"

namespace {
char const *const commander_name{"DX Lab Suite Commander"};

// Shared by all instances in the process and atomic, so set_timing() may change them while a
// transceiver on another thread reads them.
std::atomic<int> connect_ms{30000};
std::atomic<int> io_ms{30000};
std::atomic<int> settle_ms{2000};

QString const get_freq{commander_text::command(QStringLiteral("CmdGetFreq"))};
QString const get_tx_freq{commander_text::command(QStringLiteral("CmdGetTXFreq"))};
QString const send_split{commander_text::command(QStringLiteral("CmdSendSplit"))};
QString const send_mode{commander_text::command(QStringLiteral("CmdSendMode"))};
QString const send_tx{commander_text::command(QStringLiteral("CmdSendTx"))};
// The second 8 is the length of "<1:3>off"; both lengths must be kept in step with the text if it
// is edited.
QString const split_off{QStringLiteral("<command:8>CmdSplit<parameters:8><1:3>off")};

// The Commander name of a rig mode.
QString map_mode(Transceiver::MODE mode)
{
    switch (mode) {
    case Transceiver::CW:
        return QStringLiteral("CW");
    case Transceiver::CW_R:
        return QStringLiteral("CW-R");
    case Transceiver::USB:
        return QStringLiteral("USB");
    case Transceiver::LSB:
        return QStringLiteral("LSB");
    case Transceiver::FSK:
        return QStringLiteral("RTTY");
    case Transceiver::FSK_R:
        return QStringLiteral("RTTY-R");
    case Transceiver::DIG_U:
        return QStringLiteral("DATA-U");
    case Transceiver::DIG_L:
        return QStringLiteral("DATA-L");
    case Transceiver::AM:
        return QStringLiteral("AM");
    case Transceiver::FM:
    case Transceiver::DIG_FM:
        return QStringLiteral("FM");
    default:
        break;
    }
    return QStringLiteral("USB");
}

// The rig mode of a Commander mode name; nothing for a name it does not know.
std::optional<Transceiver::MODE> mode_from_name(QString const &name)
{
    static QList<QPair<QStringList, Transceiver::MODE>> const names{
        {{"CW"}, Transceiver::CW},
        {{"CW-R"}, Transceiver::CW_R},
        {{"USB"}, Transceiver::USB},
        {{"LSB"}, Transceiver::LSB},
        {{"RTTY"}, Transceiver::FSK},
        {{"RTTY-R"}, Transceiver::FSK_R},
        {{"PKT-R", "DATA-U", "Data-U", "DIGU"}, Transceiver::DIG_U},
        {{"PKT", "DATA-L", "Data-L", "DIGL"}, Transceiver::DIG_L},
        {{"AM"}, Transceiver::AM},
        {{"FM", "WBFM"}, Transceiver::FM},
    };
    for (auto const &entry : names) {
        if (entry.first.contains(name))
            return entry.second;
    }
    return std::nullopt;
}

// The drift-corrected clock in ms.
qint64 now_ms()
{
    return DriftingDateTime::systemMSecsSinceEpoch() + DriftingDateTimeSingleton::getSingleton()->drift();
}

QString set_frequency_command(QString const &frequency_text)
{
    return commander_text::command(QStringLiteral("CmdSetFreq"),
                                   commander_text::parameter(QStringLiteral("xcvrfreq"), frequency_text));
}

bool quiet_polls() { return !transceiverbase_zel().isDebugEnabled(); }
} // namespace

void DXLabSuiteCommanderTransceiver::register_transceivers(QMap<QString, RigParams::Capabilities> *registry, int id)
{
    (*registry)[commander_name] = RigParams::Capabilities{id, RigParams::network, true, false, false, false};
}

// A new value applies from the next wait that reads it; a wait already in progress keeps its old
// limit.
void DXLabSuiteCommanderTransceiver::set_timing(Timing const &t)
{
    connect_ms = t.connect_ms;
    io_ms = t.io_ms;
    settle_ms = t.settle_ms;
}

auto DXLabSuiteCommanderTransceiver::timing() -> Timing { return Timing{connect_ms, io_ms, settle_ms}; }

// Makes no connection; it only sets a provisional description from the given text, which
// connect_to_server() replaces with the looked-up address.
DXLabSuiteCommanderTransceiver::DXLabSuiteCommanderTransceiver(std::unique_ptr<TransceiverBase> ptt,
                                                               QString const &server, bool use_cat_ptt,
                                                               int poll_interval, QObject *parent)
    : PollingTransceiver{poll_interval, parent}, ptt_rig{std::move(ptt)}, cat_ptt{use_cat_ptt}, server_text{server}
{
    if (!server_text.trimmed().isEmpty())
        set_connection(tr("rig at %1").arg(server_text.trimmed()));
}

DXLabSuiteCommanderTransceiver::~DXLabSuiteCommanderTransceiver() = default;

void DXLabSuiteCommanderTransceiver::connect_to_server()
{
    // Localhost and port 52002 are the defaults handed to the lookup, which is asked for IPv4.
    auto const server = network_server_lookup(server_text, 52002u, QHostAddress{QHostAddress::LocalHost},
                                              QAbstractSocket::IPv4Protocol);
    set_connection(tr("rig at %1").arg(network_server_text(server)));
    // Created here and not in the constructor, so the socket belongs to the thread that runs
    // do_start(). If connecting fails it is kept until do_stop() or the destruction of its parent.
    if (!socket) {
        socket = new QTcpSocket{this};
    }
    socket->connectToHost(server.first, server.second);
    if (!socket->waitForConnected(connect_ms)) {
        CAT_TRACE("do_start") << "failed to connect" << socket->errorString();
        throw error{tr("Failed to connect to DX Lab Suite Commander\n") + socket->errorString()};
    }
    // Request and reply: a query after a command without an answer must not wait for the
    // peer's delayed acknowledgement (Nagle's algorithm).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Gives the other side settle_ms, two seconds by default, before the first command is sent.
    QThread::msleep(settle_ms);
}

// Connects, then finds out how coarsely the rig sets its frequency by tuning it to an odd value
// and reading that back. Returns 0 when no rounding was recognised, a negative code for truncation
// and a positive one for rounding; 1 stands for 10 Hz and 2 for 20 or 100 Hz.
int DXLabSuiteCommanderTransceiver::do_start()
{
    CAT_TRACE("do_start") << "starting";
    ptt_rig.start();
    connect_to_server();

    auto reply = command_with_reply(get_freq);
    if (!reply.startsWith("<CmdFreq:")) {
        CAT_TRACE("do_start") << "get frequency unexpected response" << reply;
        throw error{tr("DX Lab Suite Commander didn't respond correctly reading frequency: ") + reply};
    }
    auto const f = string_to_frequency(commander_text::reply_value(reply));

    int resolution{0};
    // A reading that is not a multiple of 10 Hz already shows finer steps, so the rig need not be
    // retuned and the result stays 0. A reading of zero skips the test as well.
    if (f && !(f % 10)) {
        // Tune off the 10 Hz grid and see how the rig rounds.
        auto const a = f / 100 * 100;
        // From 14,074,000 Hz the test value is 14,074,055. Reading back 14,074,000 means
        // truncation to 100 Hz, 14,074,040 to 20 Hz and 14,074,050 to 10 Hz, while 14,074,100
        // means rounding to 100 Hz.
        auto const test_frequency = a + 55;
        simple_command(set_frequency_command(frequency_to_string(test_frequency)));
        QThread::msleep(settle_ms);
        reply = command_with_reply(get_freq);
        if (reply.startsWith("<CmdFreq:")) {
            auto const read = string_to_frequency(commander_text::reply_value(reply));
            // Converted to signed before subtracting, because the reading may lie below the test
            // value.
            switch (static_cast<qint64>(read) - static_cast<qint64>(test_frequency)) {
            case -55:
                resolution = -2;
                break; // truncated to 100 Hz
            case -15:
                resolution = -2;
                break; // truncated to 20 Hz
            case -5:
                resolution = -1;
                break; // truncated to 10 Hz
            case 45:
                resolution = 2;
                break; // rounded to 100 Hz
            case 5:    // rounded to 10 or 20 Hz
            {
                // An ending of 55 rounds to 60 in steps of both 10 and 20 Hz. An ending of 51
                // separates them: it becomes 50 in steps of 10 and 60 in steps of 20.
                simple_command(set_frequency_command(frequency_to_string(a + 51)));
                QThread::msleep(settle_ms);
                reply = command_with_reply(get_freq);
                auto const second = string_to_frequency(commander_text::reply_value(reply));
                resolution = second == a + 60 ? 2 : 1;
            } break;
            default:
                resolution = 0;
                break;
            }
            // Puts the rig back on its original frequency, which must happen before poll() records
            // what the rig reports.
            simple_command(set_frequency_command(frequency_to_string(f)));
        }
    }
    // Fills in frequency, split and mode, so the state is already populated when start-up returns.
    poll();
    return resolution;
}

// Also works after a failed start, when there may be no socket. The pointer is cleared so that a
// later command fails in write_to_port() and does not touch a deleted object.
void DXLabSuiteCommanderTransceiver::do_stop()
{
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    ptt_rig.stop();
    CAT_TRACE("do_stop") << "stopped";
}

void DXLabSuiteCommanderTransceiver::do_frequency(Frequency f, MODE m, bool /*no_ignore*/)
{
    CAT_TRACE("do_frequency") << f << state();
    auto const text = frequency_to_string(f);
    // get_mode() asks the rig itself, so a mode changed at the front panel is noticed. Testing for
    // UNK first spares that query when the caller has no mode in mind. Frequency and mode then
    // travel in one command.
    if (UNK != m && m != get_mode()) {
        simple_command(commander_text::command(
            QStringLiteral("CmdSetFreqMode"),
            commander_text::parameter(QStringLiteral("xcvrfreq"), text) +
                commander_text::parameter(QStringLiteral("xcvrmode"), map_mode(m)) +
                commander_text::parameter(QStringLiteral("preservesplitanddual"), QStringLiteral("Y"))));
        update_mode(m);
    } else {
        simple_command(set_frequency_command(text));
    }
    // Recorded as requested, without reading it back; the next poll brings the value the rig
    // really took.
    update_rx_frequency(f);
}

// A tx of zero means split off; any other value switches split on with that transmit frequency.
// The new state is recorded without asking the rig.
void DXLabSuiteCommanderTransceiver::do_tx_frequency(Frequency tx, MODE m, bool /*no_ignore*/)
{
    CAT_TRACE("do_tx_frequency") << tx << state();
    if (tx) {
        auto parameters = commander_text::parameter(QStringLiteral("xcvrfreq"), frequency_to_string(tx)) +
                          commander_text::parameter(QStringLiteral("SuppressDual"), QStringLiteral("Y"));
        // Without a known mode, Commander is told to leave the mode alone.
        if (UNK == m) {
            parameters += commander_text::parameter(QStringLiteral("SuppressModeChange"), QStringLiteral("Y"));
        }
        simple_command(commander_text::command(QStringLiteral("CmdQSXSplit"), parameters));
    } else {
        simple_command(split_off);
    }
    update_split(tx);
    update_other_frequency(tx);
}

void DXLabSuiteCommanderTransceiver::do_mode(MODE m)
{
    CAT_TRACE("do_mode") << QMetaEnum::fromType<MODE>().valueToKey(m) << state();
    simple_command(commander_text::command(QStringLiteral("CmdSetMode"),
                                           commander_text::parameter(QStringLiteral("1"), map_mode(m))));
    update_mode(m);
}

// Without CAT keying the request goes to the separate PTT device and is taken as done. With it,
// the rig is asked for its transmit state, with 10 ms pauses, until it matches the request or more
// than 999 ms have passed.
void DXLabSuiteCommanderTransceiver::do_ptt(bool on)
{
    CAT_TRACE("do_ptt") << (on ? "true" : "false") << state();
    if (!cat_ptt) {
        ptt_rig.set_ptt(on);
        update_PTT(on);
        return;
    }

    simple_command(on ? QStringLiteral("<command:5>CmdTX<parameters:0>")
                      : QStringLiteral("<command:5>CmdRX<parameters:0>"));
    auto const start = now_ms();
    auto elapsed = [start] { return now_ms() - start; };
    // Starts as the opposite of the request, so if no query is made at all, the failure path
    // records that the rig did not switch.
    bool reported{!on};
    if (elapsed() <= 999) {
        for (;;) {
            auto const reply = command_with_reply(send_tx);
            if (!reply.startsWith("<CmdTX:")) {
                CAT_TRACE("do_ptt") << "get TX unexpected response" << reply;
                throw error{tr("DX Lab Suite Commander didn't respond correctly polling TX status: ") + reply};
            }
            auto const value = commander_text::reply_value(reply);
            if (value != "ON" && value != "OFF") {
                CAT_TRACE("do_ptt") << "unexpected TX state" << value;
                throw error{tr("DX Lab Suite Commander sent an unrecognised TX state: ") + value};
            }
            reported = value == "ON";
            if (reported == on) {
                update_PTT(reported);
                return;
            }
            QThread::msleep(10);
            // The limit is checked only between queries, so one slow reply can stretch the whole
            // call well beyond a second.
            if (elapsed() > 999)
                break;
        }
    }
    // Records the last state the rig reported, not the requested one, before the failure is
    // thrown.
    update_PTT(reported);
    CAT_TRACE("do_ptt") << "rig failed to respond to PTT: " << (on ? "true" : "false");
    throw error{tr("DX Lab Suite Commander rig did not respond to PTT: ") + (on ? "ON" : "OFF")};
}

// Reads frequency, split and mode in turn; the first bad reply throws, and whatever was updated
// before it stays updated.
void DXLabSuiteCommanderTransceiver::poll()
{
    bool const quiet{quiet_polls()};

    auto reply = command_with_reply(get_freq, quiet);
    if (!reply.startsWith("<CmdFreq:")) {
        CAT_TRACE("poll") << "get frequency unexpected response" << reply;
        throw error{tr("DX Lab Suite Commander didn't respond correctly polling frequency: ") + reply};
    }
    auto f = string_to_frequency(commander_text::reply_value(reply));
    if (f && !state().ptt) // while transmitting the reported frequency is ignored
    {
        update_rx_frequency(f);
    }

    // This is the split state known before the query below, so when split has just been switched
    // on at the rig, its transmit frequency is first read in the following poll.
    if (TransceiverState::on == state().split) {
        reply = command_with_reply(get_tx_freq, quiet);
        if (!reply.startsWith("<CmdTXFreq:")) {
            CAT_TRACE("poll") << "get tx frequency unexpected response" << reply;
            throw error{tr("DX Lab Suite Commander didn't respond correctly polling TX frequency: ") + reply};
        }
        f = string_to_frequency(commander_text::reply_value(reply));
        if (f && !state().ptt) {
            update_other_frequency(f);
        }
    }

    reply = command_with_reply(send_split, quiet);
    if (!reply.startsWith("<CmdSplit:")) {
        CAT_TRACE("poll") << "get split mode unexpected response" << reply;
        throw error{tr("DX Lab Suite Commander didn't respond correctly polling split status: ") + reply};
    }
    auto const split = commander_text::reply_value(reply);
    if (split == "ON") {
        update_split(true);
    } else if (split == "OFF") {
        update_split(false);
    } else {
        CAT_TRACE("poll") << "unexpected split state" << split;
        throw error{tr("DX Lab Suite Commander sent an unrecognised split state: ") + split};
    }

    // Called for its side effect: it records the mode, and the returned value is not needed here.
    get_mode(quiet);
}

// Queries the rig on every call and caches nothing. The state is updated only once the name has
// been recognised, so an unknown mode throws and leaves the old one in place.
auto DXLabSuiteCommanderTransceiver::get_mode(bool quiet) -> MODE
{
    auto const reply = command_with_reply(send_mode, quiet);
    if (!reply.startsWith("<CmdMode:")) {
        CAT_TRACE("get_mode") << "unexpected response" << reply;
        throw error{tr("DX Lab Suite Commander didn't respond correctly polling mode: ") + reply};
    }
    auto const name = commander_text::reply_value(reply);
    auto const mode = mode_from_name(name);
    if (!mode) {
        CAT_TRACE("get_mode") << "unexpected mode name" << name;
        throw error{tr("DX Lab Suite Commander sent an unrecognised mode: \"") + name + '"'};
    }
    update_mode(*mode);
    return *mode;
}

// True only if every byte was handed on. A missing socket, a write error or a wait longer than
// io_ms gives false, and part of the command may have been sent by then.
bool DXLabSuiteCommanderTransceiver::write_to_port(QString const &s)
{
    if (!socket)
        return false;
    auto const data = s.toLocal8Bit();
    qint64 total{0};
    while (total < data.size()) {
        auto const written = socket->write(data.constData() + total, data.size() - total);
        if (written < 0)
            break;
        if (!socket->waitForBytesWritten(io_ms))
            break;
        total += written;
    }
    return total == data.size();
}

// Does not read an answer. If Commander sends one, it stays in the socket until the next
// command_with_reply() throws it away.
void DXLabSuiteCommanderTransceiver::simple_command(QString const &cmd, bool quiet)
{
    if (!quiet) {
        CAT_TRACE("simple_command") << cmd;
    }
    if (!write_to_port(cmd)) {
        auto const reason = socket ? socket->errorString() : QString{};
        CAT_TRACE("simple_command") << "failed:" << reason;
        throw error{tr("DX Lab Suite Commander send command failed\n") + reason};
    }
}

QString DXLabSuiteCommanderTransceiver::command_with_reply(QString const &cmd, bool quiet)
{
    // Answers to earlier commands (the rig program may answer commands that we do not read) must
    // not pass for the reply to this one.
    if (socket) {
        auto stale = socket->readAll();
        // A zero timeout only picks up what has already arrived, and the cap of eight rounds keeps
        // a peer that sends without pause from holding the loop here.
        for (int i = 0; i < 8 && socket->waitForReadyRead(0); ++i) {
            stale += socket->readAll();
        }
        if (!stale.isEmpty()) {
            CAT_TRACE("command_with_reply") << "discarding:" << stale;
        }
    }
    // This also fails when there is no socket, which is why the reading below can use the pointer
    // without a test.
    if (!write_to_port(cmd)) {
        auto const reason = socket ? socket->errorString() : QString{};
        CAT_TRACE("command_with_reply") << "failed to send command:" << reason;
        throw error{tr("DX Lab Suite Commander failed to send command \"%1\": %2\n").arg(cmd).arg(reason)};
    }

    // Raw bytes are gathered and decoded afresh as a whole after each read, so a UTF-8 character
    // split between two reads still comes out right.
    QByteArray bytes;
    // Counts waits over the whole reply, not per fragment. With the default of 30 s each, a silent
    // peer is given up after 120 s, and a reply still incomplete after the fourth wait ends in the
    // same error.
    int waits{0};
    for (;;) {
        bool readable{false};
        while (!readable && waits < 4) {
            ++waits;
            readable = socket->waitForReadyRead(io_ms);
            // Only a timeout is worth another wait; any other error, such as a closed connection,
            // ends the attempt at once.
            if (!readable && QAbstractSocket::SocketTimeoutError != socket->error()) {
                CAT_TRACE("command_with_reply") << "failed to read reply:" << socket->errorString();
                throw error{tr("DX Lab Suite Commander send command \"%1\" read reply failed: %2\n")
                                .arg(cmd)
                                .arg(socket->errorString())};
            }
        }
        if (!readable) {
            CAT_TRACE("command_with_reply") << "retries exhausted";
            throw error{tr("DX Lab Suite Commander retries exhausted sending command \"%1\"").arg(cmd)};
        }
        bytes += socket->readAll();
        // A reply whose header gives its length is read until all of it has arrived.
        if (commander_text::reply_complete(QString::fromUtf8(bytes)))
            break;
    }
    if (!quiet) {
        CAT_TRACE("command_with_reply") << cmd << "->" << bytes;
    }
    return QString::fromUtf8(bytes);
}

QString DXLabSuiteCommanderTransceiver::frequency_to_string(Frequency f) const
{
    return commander_text::frequency_to_string(f);
}

// Turns unreadable text into an exception, so a returned zero means that the rig really reported
// zero, which callers treat as no usable frequency.
auto DXLabSuiteCommanderTransceiver::string_to_frequency(QString s) const -> Frequency
{
    auto const f = commander_text::string_to_frequency(std::move(s), group_locale);
    if (!f) {
        throw error{tr("DX Lab Suite Commander sent an unrecognized frequency")};
    }
    return *f;
}
